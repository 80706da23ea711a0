// Filling the capability record after a successful login, and the queries that decide its fields.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "core/BrandTags.h"
#include "app/DeviceController.h"
#include "core/DeviceTexts.h"
#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"
#include "platform/PrivateProfile.h"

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

constexpr uint32_t kFlag2604MakerBits = 0x4 | 0x200 | 0x400;
constexpr uint32_t kFlag2604Always = 0x40 | 0x80;
constexpr uint32_t kFlag2592Maker = 0x4;
constexpr uint32_t kFlag2592Ptz = 1u << 25;
constexpr uint32_t kFlag2592Always = 1u << 27;
constexpr uint8_t kFlag2609Maker = 0x4;
constexpr uint8_t kFlag2609Thermal = 0x80;
constexpr uint8_t kAudioBytes[5] = {1, 7, 1, 0, 18};
constexpr int kTextFieldChars = 31;  // model and manufacturer texts of the record

// The fish-eye parameter query reads at most this much of the reply.
constexpr size_t kFishEyeReplyLimit = 10000;
// Bound of the fish-eye parameter query (connect and whole request).
constexpr long kFishEyeTimeoutSeconds = 10;
// Thermal model names are read with this buffer.
constexpr uint32_t kThermalNameSize = 64;

size_t CollectReply(char* data, size_t size, size_t count, void* target) {
  auto* reply = static_cast<std::string*>(target);
  const size_t bytes = size * count;
  const size_t room = kFishEyeReplyLimit > reply->size() ? kFishEyeReplyLimit - reply->size() : 0;
  reply->append(data, std::min(bytes, room));
  return bytes;
}

}  // namespace

int32_t DeviceController::FillCameraAbility(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) {
  try {
    auto& ctx = record.context;
    // 1. Hardware addresses, up to the first empty text.
    OnvifGetNetworkInterfaces(record);
    for (int i = 0; i < kCameraAbilityMacCount; ++i) {
      if (record.hardwareAddressTexts[i][0] == '\0') break;
      ParseMacAddress(ability.mac[i], record.hardwareAddressTexts[i]);
    }
    std::memcpy(record.hardwareAddresses, ability.mac, sizeof record.hardwareAddresses);

    // 2. Firmware number.
    onvif::GetDeviceInformation(ctx);
    ability.firmwareNumber = FirmwareNumber(ctx.deviceInfo.firmwareVersion);

    // 3. Model code by brand tag.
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
      ability.flags2604 |= kFlag2604MakerBits;
      ability.flags2592 |= kFlag2592Maker;
      ability.flags2609 |= kFlag2609Maker;
    } else {
      ability.firmwareNumber = kOtherBrandFirmwareNumber;
    }

    // 4. Channel count.
    const std::string& model = ctx.deviceInfo.model;
    if (ToLower(model).find("plxr") != std::string::npos && !record.profileToken.empty()) {
      ability.channelCount = 1;
    } else if (ability.modelCode == kOtherBrandModelCode) {
      ability.channelCount = 1;
    } else {
      ability.channelCount = static_cast<uint16_t>(GetVideoSourceNum(record));
    }
    // The record has room for 42 channel entries; the count never promises more.
    ability.channelCount = std::min<uint16_t>(ability.channelCount, kCameraAbilityChannels);

    // 5. Constant words.
    ability.word10 = ability.word12 = ability.relayOutputs = 0;
    ability.word22 = ability.word24 = ability.word2532 = 0;
    ability.word2534 = 0xFFFF;

    // 6, 7. Texts and flags.
    CopyFixedText(ability.model, sizeof ability.model, model, kTextFieldChars);
    const std::string& manufacturer = ctx.deviceInfo.manufacturer;
    std::memset(ability.manufacturer, 0, sizeof ability.manufacturer);
    std::memcpy(ability.manufacturer, manufacturer.data(), std::min(manufacturer.size(), sizeof ability.manufacturer));
    ability.flags2592 |= kFlag2592Always;
    if (ctx.capabilities.hasPtz) ability.flags2592 |= kFlag2592Ptz;
    ability.flags2604 |= kFlag2604Always;
    if (!manufacturer.empty() && manufacturer.size() < sizeof ability.manufacturer) {
      CopyFixedText(ability.manufacturer, sizeof ability.manufacturer, ToUpper(manufacturer), kTextFieldChars);
    }

    // 8. Channel entries (the record has room for 42).
    for (int i = 0; i < ability.channelCount && i < kCameraAbilityChannels; ++i) {
      ability.channels[i].index = i;
      CopyFixedText(ability.channels[i].name, sizeof ability.channels[i].name, model, kTextFieldChars);
    }

    // 9. Relay outputs.
    IODetailSetting detail{};
    if (GetIOAbility(record, detail)) {
      ability.relayOutputs = detail.outputCount;
      for (int i = 0; i < detail.outputCount && i < kCameraAbilityNameSlots; ++i) {
        ability.word12 = 16;
        std::memcpy(ability.nameSlots[i], detail.outputNames[i], sizeof ability.nameSlots[i]);
      }
    }

    // 10. Audio.
    ability.audio = CheckAudioSupport(record) ? 1 : 0;
    if (IsBrand(manufacturer, "ability")) ability.audio = 0;
    record.audio = ability.audio != 0 ? 1 : 0;
    if (record.audio) std::memcpy(ability.audioBytes, kAudioBytes, sizeof kAudioBytes);
    ability.word2524 = 1;

    // 11. PTZ nodes (refreshes the context's list only).
    onvif::GetNodes(ctx);
    ability.word2568 = 255;

    // 12. Fish-eye.
    if (model.find("PWK") != std::string::npos) {
      if (EqualsNoCase(tag, "tarnovale_4")) {
        const bool hardware = IsFishEyeHWDewarp(record);
        record.hardwareDewarp = hardware ? 1 : 0;
        ability.fishEyeDewarp = hardware ? 0 : 1;
      } else {
        ability.fishEyeDewarp = 1;
      }
    }

    // 13. Thermal.
    if (IsThermalModel(model)) ability.flags2609 |= kFlag2609Thermal;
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
  const int port = ctx.deviceService.port;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    platform::OutputDebugString("[ONVIF_64] IsFishEyeHWDewarp error\n");
    return false;
  }
  char* escapedUser = curl_easy_escape(curl, ctx.userName.c_str(), static_cast<int>(ctx.userName.size()));
  const std::string url = "http://" + host + ":" + std::to_string(port) + "/cgi-bin/" +
                          (escapedUser != nullptr ? escapedUser : "") + "/param.cgi?action=list";
  curl_free(escapedUser);
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "TnvGetFishEyeSettings");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST | CURLAUTH_BASIC);
  curl_easy_setopt(curl, CURLOPT_USERNAME, ctx.userName.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, ctx.password.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kFishEyeTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kFishEyeTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) {
    platform::OutputDebugString("[ONVIF_64] IsFishEyeHWDewarp error\n");
    return false;
  }
  if (status != 200) return false;
  const size_t found = reply.find("Correction=front");
  GetLogger().Logf(1, "[ONVIF_64] <FishEye> IP(%s) iFind(%d) \n", host.c_str(),
                   found == std::string::npos ? -1 : static_cast<int>(found));
  return found != std::string::npos;
}

bool DeviceController::IsThermalModel(const std::string& model) {
  const char* file = "TnvVistrelList.ini";
  const uint32_t count = platform::GetPrivateProfileInt("THERMAL_CAM", "Num", 0, file);
  for (uint32_t n = 1; n <= count; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "PD%u", n);
    char name[kThermalNameSize] = {};
    platform::GetPrivateProfileString("THERMAL_CAM", key, "NONE", name, sizeof name, file);
    if (model == name) return true;
  }
  return false;
}
