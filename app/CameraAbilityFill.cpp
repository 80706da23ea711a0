// Filling the capability record after a successful login, and the queries that decide its fields.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/DeviceController.h"
#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/Logger.h"
#include "core/ModelList.h"
#include "core/OnvifDeviceOps.h"
#include "httpauth/DigestAuth.h"
#include "httpauth/HttpEncoding.h"
#include "platform/DebugOutput.h"
#include "platform/PrivateProfile.h"
#include "webapi/CurlExchange.h"
#include "webapi/ReplyHeaders.h"

namespace {

// Maker brand tags and their model codes.
struct MakerModel {
  const char* tag;
  int32_t modelCode;
};
constexpr MakerModel kMakerModels[] = {
    {"tarnovale_2", 202}, {"uniview", 202},     {"tarnovale_4", 204}, {"tarnovale_6", 206},
    {"tarnovale_7", 207}, {"tarnovale_8", 208}, {"tarnovale_9", 209},
};
constexpr int32_t kOtherBrandModelCode = 730;
constexpr int32_t kOtherBrandFirmwareNumber = 0x20000;

// Flag words of the record. Only the brand, PTZ and thermal bits carry a meaning of ours; the
// constant bits are what the host expects to find set.
constexpr uint32_t kMakerBrandExtraBits = 0x4 | 0x200 | 0x400;  // flags2604 bits 2, 9, 10
constexpr uint32_t kConstantExtraBits = 0x40 | 0x80;            // flags2604 bits 6, 7
constexpr uint32_t kMakerBrandFeatureBit = 0x4;                 // flags2592 bit 2
constexpr uint32_t kPtzServiceFeatureBit = 1u << 25;            // flags2592 bit 25
constexpr uint32_t kConstantFeatureBit = 1u << 27;              // flags2592 bit 27
constexpr uint8_t kMakerBrandKindBit = 0x4;                     // flags2609 bit 2
constexpr uint8_t kThermalKindBit = 0x80;                       // flags2609 bit 7
// What the host reads for an audio camera: the audio words of the record, as one block.
constexpr uint8_t kAudioBytes[5] = {1, 7, 1, 0, 18};
constexpr int kTextFieldChars = 31;  // model and manufacturer texts of the record

// The fish-eye parameter query reads at most this much of the reply.
constexpr uint32_t kFishEyeReplyLimit = 10000;
// Bound of the fish-eye parameter query (connect, and the whole request with its login).
constexpr int32_t kFishEyeTimeoutMs = 10000;
constexpr std::string_view kFishEyeAgent = "TnvGetFishEyeSettings";
// The statuses the query tells apart.
constexpr int kHttpOk = 200;
constexpr int kHttpUnauthorized = 401;

// The Authorization line answering a 401's challenges: Digest when the camera offers one that can be
// answered, else Basic when it offers Basic; empty when it offers neither.
std::string AnswerChallenges(const std::string& headerBlock, std::string_view method, std::string_view uri,
                             const std::string& user, const std::string& password) {
  const std::vector<std::string> offers = webapi::FindHeaderValues(headerBlock, "WWW-Authenticate");
  webapi::DigestOffer digest;
  if (webapi::ChooseDigestOffer(offers.data(), offers.size(), digest))
    return "Authorization: " + webapi::DigestAnswer(digest, method, uri, user, password, 1);
  for (std::string_view offer : offers)
    if (webapi::SameFieldName(offer.substr(0, offer.find(' ')), "Basic"))
      return webapi::BuildBasicAuthorization(user, password);
  return {};
}

// GETs url into reply (at most kFishEyeReplyLimit bytes), first without credentials, then once
// more with the answer to the camera's challenge; the status of the last reply.
int FishEyeGet(const std::string& url, const std::string& user, const std::string& password, std::string& reply) {
  webapi::HttpSettings settings;
  settings.connectTimeoutMs = kFishEyeTimeoutMs;
  settings.totalTimeoutMs = kFishEyeTimeoutMs;
  webapi::CurlExchange exchange(kFishEyeAgent, settings, url, "GET", nullptr, 0);
  auto buffer = std::make_unique<char[]>(kFishEyeReplyLimit + 1);
  uint32_t size = kFishEyeReplyLimit + 1;
  webapi::ReplyBodySink sink(buffer, size, settings.maxReplyBytes);
  sink.KeepCapacity();
  sink.SkipStatus(kHttpUnauthorized);  // a challenge's body is of no use
  exchange.Send({}, sink);
  if (sink.Status() == kHttpUnauthorized) {
    const std::string answer = AnswerChallenges(sink.HeaderBlock(), "GET", exchange.Object(), user, password);
    if (answer.empty()) return sink.Status();
    webapi::RequestHeaderLines headers;
    headers.Add(answer);
    sink.Reset();
    sink.SkipStatus(0);
    exchange.Send(headers, sink);
  }
  sink.Finish();
  reply.assign(buffer.get(), size);
  return sink.Status();
}

// The steps of FillCameraAbility, in the order the record is filled.

// Hardware addresses, up to the first empty text.
void FillHardwareAddresses(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  OnvifGetNetworkInterfaces(record);
  for (int i = 0; i < kCameraAbilityMacCount; ++i) {
    if (record.hardwareAddressTexts[i][0] == '\0') break;
    ParseMacAddress(ability.mac[i], record.hardwareAddressTexts[i]);
  }
  std::memcpy(record.hardwareAddresses, ability.mac, sizeof record.hardwareAddresses);
}

// Firmware number and model code by brand tag, with the maker brands' flags.
void FillBrand(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  auto& ctx = record.context;
  onvif::GetDeviceInformation(ctx);
  ability.firmwareNumber = FirmwareNumber(ctx.deviceInfo.firmwareVersion);
  const std::string& tag = record.BrandTag();
  ability.modelCode = kOtherBrandModelCode;
  bool makerBrand = false;
  for (const auto& maker : kMakerModels) {
    if (EqualsNoCase(tag, maker.tag)) {
      ability.modelCode = maker.modelCode;
      makerBrand = true;
    }
  }
  if (makerBrand) {
    ability.flags2604 |= kMakerBrandExtraBits;
    ability.flags2592 |= kMakerBrandFeatureBit;
    ability.flags2609 |= kMakerBrandKindBit;
  } else {
    ability.firmwareNumber = kOtherBrandFirmwareNumber;
  }
}

// Channel count: one for recorders streaming a chosen profile and for other brands.
void FillChannelCount(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  const std::string& model = record.context.deviceInfo.model;
  if (ToLower(model).find("plxr") != std::string::npos && !record.profileToken.empty()) {
    ability.channelCount = 1;
  } else if (ability.modelCode == kOtherBrandModelCode) {
    ability.channelCount = 1;
  } else {
    ability.channelCount = static_cast<uint16_t>(GetVideoSourceNum(record));
  }
  // The record has room for 42 channel entries; the count never promises more.
  ability.channelCount = std::min<uint16_t>(ability.channelCount, kCameraAbilityChannels);
}

// Constant words, the model and maker texts, the always-set and PTZ flags, the channel entries.
void FillTextsAndChannels(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  const auto& ctx = record.context;
  ability.word10 = ability.word12 = ability.relayOutputs = 0;
  ability.word22 = ability.word24 = ability.word2532 = 0;
  ability.word2534 = 0xFFFF;

  const std::string& model = ctx.deviceInfo.model;
  CopyFixedText(ability.model, sizeof ability.model, model, kTextFieldChars);
  const std::string& manufacturer = ctx.deviceInfo.manufacturer;
  std::memset(ability.manufacturer, 0, sizeof ability.manufacturer);
  std::memcpy(ability.manufacturer, manufacturer.data(), std::min(manufacturer.size(), sizeof ability.manufacturer));
  ability.flags2592 |= kConstantFeatureBit;
  if (ctx.capabilities.hasPtz) ability.flags2592 |= kPtzServiceFeatureBit;
  ability.flags2604 |= kConstantExtraBits;
  if (!manufacturer.empty() && manufacturer.size() < sizeof ability.manufacturer) {
    CopyFixedText(ability.manufacturer, sizeof ability.manufacturer, ToUpper(manufacturer), kTextFieldChars);
  }
  for (int i = 0; i < ability.channelCount && i < kCameraAbilityChannels; ++i) {
    ability.channels[i].index = i;
    CopyFixedText(ability.channels[i].name, sizeof ability.channels[i].name, model, kTextFieldChars);
  }
}

// Relay outputs and their names.
void FillRelayOutputs(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  IODetailSetting detail{};
  if (!DeviceController::GetIOAbility(record, detail)) return;
  ability.relayOutputs = detail.outputCount;
  for (int i = 0; i < detail.outputCount && i < kCameraAbilityNameSlots; ++i) {
    ability.word12 = 16;
    std::memcpy(ability.nameSlots[i], detail.outputNames[i], sizeof ability.nameSlots[i]);
  }
}

// Audio (never for the Ability brand), then the PTZ node refresh and its constant word.
void FillAudioAndPtz(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  ability.audio = CheckAudioSupport(record) ? 1 : 0;
  if (IsBrand(record.context.deviceInfo.manufacturer, "ability")) ability.audio = 0;
  record.audio = ability.audio != 0 ? 1 : 0;
  if (record.audio) std::memcpy(ability.audioBytes, kAudioBytes, sizeof kAudioBytes);
  ability.word2524 = 1;
  onvif::GetNodes(record.context);  // refreshes the context's list only
  ability.word2568 = 255;
}

// Fish-eye dewarping (in hardware or by the host) and the thermal flag.
void FillLensAndSensor(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  const std::string& model = record.context.deviceInfo.model;
  if (model.find("PWK") != std::string::npos) {
    if (EqualsNoCase(record.BrandTag(), "tarnovale_4")) {
      const bool hardware = DeviceController::IsFishEyeHWDewarp(record);
      record.hardwareDewarp = hardware ? 1 : 0;
      ability.fishEyeDewarp = hardware ? 0 : 1;
    } else {
      ability.fishEyeDewarp = 1;
    }
  }
  if (DeviceController::IsThermalModel(model)) ability.flags2609 |= kThermalKindBit;
}

}  // namespace

int32_t DeviceController::FillCameraAbility(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  try {
    FillHardwareAddresses(record, ability);
    FillBrand(record, ability);
    FillChannelCount(record, ability);
    FillTextsAndChannels(record, ability);
    FillRelayOutputs(record, ability);
    FillAudioAndPtz(record, ability);
    FillLensAndSensor(record, ability);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int32_t DeviceController::FillCameraAbilityExtra(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  std::memset(ability.capabilityWords, 0, sizeof ability.capabilityWords);
  ability.capabilityWords[0] = 1;
  ability.capabilityWords[9] = ability.audio;
  ability.capabilityWords[14] = ability.audio;
  int32_t ptz = 0;
  if (onvif::GetNodes(record.context)) ptz = GetVideoSourceNum(record) > 1 ? 0xFFFF : 1;
  ability.capabilityWords[7] = ptz;
  ability.capabilityWords[11] = ptz;
  return 1;
}

bool DeviceController::GetIOAbility(ONVIF_DEVICE_INDEX& record, IODetailSetting& detail) {
  auto& ctx = record.context;
  if (!onvif::GetDeviceInformation(ctx)) return false;
  if (ctx.deviceInfo.manufacturer == "Grandstream") {
    detail.inputCount = 0;
    detail.outputCount = 0;
    return false;
  }
  detail.inputCount = 16;
  detail.outputCount = 0;
  detail.word4 = -1;
  detail.word8 = 0;
  detail.endWord = 0;
  // The relay queries run when the camera announces a device I/O service or relay outputs.
  const bool gate = ctx.capabilities.deviceIO.present || ctx.capabilities.relayOutputCount > 0;
  if (gate && OnvifGetRelayOutputs(record)) {
    GetLogger().Logf(1, "[ONVIV_64] GetRelayOutputs sucessed\n");
    if (OnvifGetDigitalInputs(record)) {
      detail.inputCount = static_cast<uint16_t>(record.inputCount);
      for (int i = 0; i < record.inputCount && i < kIODetailNames; ++i) {
        std::snprintf(detail.inputNames[i], sizeof detail.inputNames[i], "Input %d", i + 1);
      }
      GetLogger().Logf(1, "[ONVIF_64] IO: GetDigitalInputs sucessed\n");
    } else {
      GetLogger().Logf(3, "[ONVIF_64] IO: GetDigitalInputs fail\n");
    }
    const int outputs = static_cast<int>(record.relayOutputs.size());
    detail.outputCount = static_cast<uint16_t>(outputs);
    record.relayOutputCount = std::min(outputs, kMaxRelayOutputs);
    return true;
  }
  detail.inputCount = 0;
  GetLogger().Logf(3, "[ONVIF_64] IO: GetRelayOutputs fail\n");
  record.inputCount = 0;
  record.relayOutputCount = 0;
  return false;
}

bool DeviceController::IsFishEyeHWDewarp(ONVIF_DEVICE_INDEX& record) {
  const auto& ctx = record.context;
  const std::string& host = ctx.deviceService.host;
  // The user name is a path segment of the URL: percent-encoded so it cannot change the path.
  const std::string url = "http://" + host + ":" + std::to_string(ctx.deviceService.port) + "/cgi-bin/" +
                          webapi::UrlEncode(ctx.userName) + "/param.cgi?action=list";
  std::string reply;
  int status = 0;
  try {
    status = FishEyeGet(url, ctx.userName, ctx.password, reply);
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] IsFishEyeHWDewarp error\n");
    return false;
  }
  if (status != kHttpOk) return false;
  const size_t found = reply.find("Correction=front");
  GetLogger().Logf(1, "[ONVIF_64] <FishEye> IP(%s) iFind(%d) \n", host.c_str(),
                   found == std::string::npos ? -1 : static_cast<int>(found));
  return found != std::string::npos;
}

bool DeviceController::IsThermalModel(const std::string& model) {
  // Every listed entry counts, gaps included.
  return IsListedModel({"THERMAL_CAM", false}, model);
}
