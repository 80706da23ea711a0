// The video object's image attributes, orientation, fish-eye parameters and ONVIF rotation.
#include <charconv>
#include <cstring>
#include <memory>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "httpauth/HttpEncoding.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "video/IPCamVideo.h"
#include "webapi/AbilityCGI.h"
#include "webapi/AbilitySensor.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/CGIAdapter.h"
#include "webapi/MilesightCGI.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/TVTCGI.h"
#include "webapi/UniviewAPI.h"

namespace {

constexpr uint64_t kAttributeCacheMs = 5000;  // attribute reads answer repeats from the cache this long
constexpr float kByteSpan = 255.0f;           // a host attribute byte spans 0..255
constexpr int kSignedCentre = 128;            // signed attribute bytes are centred on 0
// Attribute bytes GetCameraAttribute answers when the host asks for the defaults.
constexpr uint8_t kDefaultAttributes[6] = {0, 128, 0, 0, 0, 8};
// Host attribute byte positions.
constexpr int kByteBrightness = 1, kByteContrast = 2, kByteSaturation = 4, kByteSharpness = 5;

// The position is the host's orientation index. The web and LAPI code tables below use the same
// positions, so entries must be reordered in all three together.
constexpr const char* kOrientationNames[kAttrListNames] = {"Normal",    "HORIZONTAL",    "VERTICAL",
                                                           "Rotate180", "RotateRight90", "RotateLeft90"};
// The position is the illumination mode that is read from and written to the camera, 0 to 2.
constexpr const char* kIlluminationNames[] = {"smart", "white light", "Infrared  light"};
// Orientation codes of the web interfaces by host index.
constexpr int32_t kWebOrientationCodes[kAttrListNames] = {0, 5, 4, 2, 1, 3};
// The LAPI command of each host index and the "ImageRotation" value that command writes. A read
// maps the camera's value back through the same table, so an orientation reads back as written.
struct LapiOrientation {
  int32_t command;
  int32_t rotation;
};
// The rotation values must stay distinct, because OrientationIndexOfLapiRotation answers the first
// entry that matches.
constexpr LapiOrientation kLapiOrientations[kAttrListNames] = {
    {LAPI_CMD_SET_IMAGE_RT_NORMAL, 0},     {LAPI_CMD_SET_IMAGE_RT_VERTICAL, 1},
    {LAPI_CMD_SET_IMAGE_RT_HORIZONTAL, 2}, {LAPI_CMD_SET_IMAGE_RT_VERHORIZONTAL, 3},
    {LAPI_CMD_SET_IMAGE_RT_RIGHT90, 4},    {LAPI_CMD_SET_IMAGE_RT_LEFT90, 5},
};
// The orientation and rotation commands address the camera's first channel.
constexpr int32_t kLapiOrientationChannel = 0;
// What a rotation read holds before the camera answers: no orientation.
constexpr int32_t kLapiRotationUnread = -1;
// Must equal the number of illumination names: it is both the count copied to the host and the
// upper bound a set request is checked against.
constexpr int32_t kIlluminationModes = 3;

// The fish-eye parameter list: agent name of the request and the part of the reply that is read.
constexpr std::string_view kFishEyeAgent = "TnvGetFishEyeSettings";
constexpr uint32_t kFishEyeReplyBytes = 9999;
constexpr float kRadiusPerDiameter = 0.5f;

struct FishEyeType {
  const char* tag;  // upper-case brand tag
  int32_t type;
};
// Two tags may share a type, as TARNOVALE_6 and TARNOVALE_10 do. A tag that is not listed keeps
// type 0, which GetFishEyeSetting answers with false unless the tag has a source of its own.
constexpr FishEyeType kFishEyeTypes[] = {
    {"TARNOVALE_2", kFishEyeTypeTarnovale2}, {"TARNOVALE_4", kFishEyeTypeTarnovale4},
    {"TARNOVALE_6", kFishEyeTypeTarnovale6}, {"TARNOVALE_10", kFishEyeTypeTarnovale6},
    {"TARNOVALE_7", kFishEyeTypeTarnovale7}, {"MERIDOVAN_1", kFishEyeTypeMeridovan1},
    {"TARNOVALE_9", kFishEyeTypeTarnovale9},
};

// The Ability web interface's sensor code of each attribute id; -1 for ids it has no sensor for.
int AbilitySensorCode(int32_t id) {
  switch (id) {
    case kAttrBrightness: return 0;
    case kAttrContrast: return 1;
    case kAttrSaturation: return 2;  // the camera's colour desaturation
    case kAttrSharpness: return 3;
    case kAttrGamma: return 4;
    // Callers also use the sign as a test, taking a code of 0 or more to mean that the id is a
    // sensor.
    default: return -1;
  }
}

void FillNames(CameraAttributeExtra& record, const char* const* names, size_t count) {
  // Stops at the shorter of the given list and the record's name array. With three names the later
  // entries of the record keep what they held. The copy limit leaves room for the end of the text.
  for (size_t i = 0; i < count && i < static_cast<size_t>(kAttrListNames); ++i)
    CopyFixedText(record.names[i], kAttrNameSize, names[i], kAttrNameSize - 1);
}

// The field of an imaging record that an attribute id stands for, or nullptr for an id without
// one. The options (ranges) and the settings (values) name the four fields alike.
template <class Imaging>
auto FieldOf(Imaging& imaging, int32_t id) -> decltype(&imaging.brightness) {
  // The result is a pointer to a range for the options and to an optional value for the settings,
  // const when the argument is const. Gamma and orientation have no field here and give nullptr.
  switch (id) {
    case kAttrBrightness: return &imaging.brightness;
    case kAttrSaturation: return &imaging.colorSaturation;
    case kAttrContrast: return &imaging.contrast;
    case kAttrSharpness: return &imaging.sharpness;
    default: return nullptr;
  }
}

// The value of key: the text after the "=" that follows its first occurrence, up to the line end.
std::optional<std::string> ParameterValue(const std::string& reply, const std::string& key) {
  // For "a.View=Full" followed by a line end, the equals sign is at 6 and the line end at 11, so
  // the 4 characters from position 7 are returned. A last line without a line end runs to the end
  // of the reply.
  const size_t at = reply.find(key);
  if (at == std::string::npos) return std::nullopt;
  const size_t equals = reply.find('=', at + key.size());
  if (equals == std::string::npos) return std::nullopt;
  size_t end = reply.find_first_of("\r\n", equals + 1);
  if (end == std::string::npos) end = reply.size();
  return reply.substr(equals + 1, end - equals - 1);
}

// The whole value must be a number: "640" passes, while "640px", " 640" and a number too large for
// 32 bits fail. The out value may be changed even on failure, as with "640px", so it counts only
// when the answer is true.
bool ParameterNumber(const std::string& reply, const std::string& key, int32_t& out) {
  const auto text = ParameterValue(reply, key);
  if (!text || text->empty()) return false;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), out);
  return error == std::errc() && end == text->data() + text->size();
}

}  // namespace

// Maps the byte's place within 0..255 onto the range. With a range of 0..100, an unsigned 51 gives
// 20. A signed -128 becomes 0 and gives the minimum, and a signed 127 becomes 255 and gives the
// maximum. Signed bytes must arrive sign-extended.
float IPCamVideo::AttributeToRange(int byteValue, bool isSigned, float minimum, float maximum) {
  const float position = static_cast<float>(isSigned ? byteValue + kSignedCentre : byteValue);
  return position / kByteSpan * (maximum - minimum) + minimum;
}

bool IPCamVideo::RefreshImagingSettings() {
  auto& ctx = record_->context;
  // The sources are asked for only while none are known, and the first one stands for the camera.
  if (ctx.videoSources.empty()) onvif::GetVideoSources(ctx);
  // The test for an empty list comes first because front() needs an element. The flag is kept for
  // LoadImagingAttribute, which must not read settings that were never filled.
  imagingSettingsValid_ =
      !ctx.videoSources.empty() && onvif::GetImagingSettings(ctx, ctx.videoSources.front().token, imagingSettings_);
  return imagingSettingsValid_;
}

bool IPCamVideo::SetCameraAttribute(uint64_t packed, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] SetCameraAttribute\n");
  if (record_ == nullptr) return false;
  RefreshImagingSettings();
  OnvifGetImagingOptions(*record_);
  uint8_t bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(packed >> (8 * i));
  for (int i : {kByteBrightness, kByteContrast, kByteSaturation, kByteSharpness}) lastAttributes_[i] = bytes[i];
  const auto& options = record_->imagingOptions;
  auto value = [](const onvif::FloatRange& range, int byteValue, bool isSigned) {
    return AttributeToRange(byteValue, isSigned, range.min, range.max);
  };
  onvif::SetImagingSettingsRequest request;
  const auto& ctx = record_->context;
  if (!ctx.videoSources.empty()) request.videoSourceToken = ctx.videoSources.front().token;
  request.settings.brightness = value(options.brightness, bytes[kByteBrightness], false);
  request.settings.contrast = value(options.contrast, static_cast<int8_t>(bytes[kByteContrast]), true);
  request.settings.colorSaturation = value(options.colorSaturation, static_cast<int8_t>(bytes[kByteSaturation]), true);
  request.settings.sharpness = value(options.sharpness, bytes[kByteSharpness], false);
  return AfterAttributeWrite(OnvifSetImagingSettings(*record_, request));
}

// The host's array must have room for six bytes. A request for the defaults is answered from the
// fixed table without asking the camera.
bool IPCamVideo::GetCameraAttribute(uint8_t* attributes, int32_t defaults, int64_t) {
  platform::OutputDebugString("[ONVIF_64] GetCameraAttribute VIDEO_ATTRIBUTE\n");
  if (record_ == nullptr || attributes == nullptr) return false;
  if (defaults != 0) {
    std::memcpy(attributes, kDefaultAttributes, sizeof kDefaultAttributes);
    return true;
  }
  if (!RefreshImagingSettings()) return false;
  const std::pair<int, const std::optional<float>*> fields[] = {{kByteBrightness, &imagingSettings_.brightness},
                                                                {kByteContrast, &imagingSettings_.contrast},
                                                                {kByteSaturation, &imagingSettings_.colorSaturation},
                                                                {kByteSharpness, &imagingSettings_.sharpness}};
  for (const auto& [at, value] : fields) {
    // A value the camera did not report leaves the host's byte as it was.
    if (!*value) continue;
    // Goes through int because converting a float outside 0..255 straight to uint8_t is undefined.
    // By way of int, -1 becomes 255.
    attributes[at] = static_cast<uint8_t>(static_cast<int>(**value));
    lastAttributes_[at] = attributes[at];
  }
  return true;
}

// The pointer leads into the object's own cache, so writing through it changes later answers. The
// load loops use it unchecked because each id they pass has a slot; illumination has none.
CameraAttributeExtra* IPCamVideo::CachedAttribute(int32_t id) {
  switch (id) {
    case kAttrBrightness: return &attributes_[kSlotBrightness];
    case kAttrSaturation: return &attributes_[kSlotSaturation];
    case kAttrContrast: return &attributes_[kSlotContrast];
    case kAttrSharpness: return &attributes_[kSlotSharpness];
    case kAttrOrientation: return &attributes_[kSlotOrientation];
    case kAttrGamma: return &attributes_[kSlotGamma];
    default: return nullptr;
  }
}

// Needs RefreshImagingSettings to have succeeded and the imaging options to be in the record.
// Nothing is asked from the camera here.
bool IPCamVideo::LoadImagingAttribute(int32_t id, CameraAttributeExtra& cached) {
  if (!imagingSettingsValid_) return false;
  const onvif::FloatRange* range = FieldOf(record_->imagingOptions, id);
  // A range of 0..0 is an option the camera does not offer.
  if (range == nullptr || (range->min == 0 && range->max == 0)) {
    cached.state = kAttrStateUnsupported;
    return false;
  }
  cached.kind = kAttrKindRange;
  cached.id = id;
  cached.range.minimum = static_cast<int32_t>(range->min);
  cached.range.maximum = static_cast<int32_t>(range->max);
  const std::optional<float>* value = FieldOf(imagingSettings_, id);
  // The host gets the current value as a byte, cut to a whole number first: 50.7 gives 50. A value
  // the camera did not report gives 0.
  cached.range.current = (value != nullptr && *value) ? (static_cast<int32_t>(**value) & 0xFF) : 0;
  // ONVIF options carry no default, so the middle of the range stands in: 0..100 gives 50, and
  // 0..255 gives 127.
  cached.range.defaultValue = (cached.range.minimum + cached.range.maximum) / 2;
  cached.state = kAttrStateValid;
  return true;
}

bool IPCamVideo::LoadImagingAttributes() {
  if (record_->context.videoSources.empty()) onvif::GetVideoSources(record_->context);
  for (int32_t id : {kAttrBrightness, kAttrSaturation, kAttrSharpness, kAttrContrast}) {
    // The first attribute that is not offered ends the pass with false, and the ids after it keep
    // the records they had.
    if (!LoadImagingAttribute(id, *CachedAttribute(id))) return false;
  }
  return true;
}

// Only offers the list of names and sets the index to 0; the camera is not asked for its present
// orientation. For a tag that contains none of these names just the id is written, so the record
// keeps its earlier kind and state.
void IPCamVideo::FillOrientationNamesByTag() {
  CameraAttributeExtra& orientation = attributes_[kSlotOrientation];
  orientation.id = kAttrOrientation;
  const std::string tag = ToLower(record_->BrandTag());
  for (const char* maker : {"tarnovale_7", "tarnovale_6", "tarnovale_10", "tarnovale_8", "tarnovale_9"}) {
    if (tag.find(maker) == std::string::npos) continue;
    orientation.channel = 0;
    orientation.kind = kAttrKindList;
    FillNames(orientation, kOrientationNames, kAttrListNames);
    orientation.listIndex = 0;
    orientation.listZero = 0;
    orientation.state = kAttrStateValid;
    return;
  }
}

bool IPCamVideo::AfterAttributeWrite(bool written) {
  if (written) attributesStamped_ = false;
  return written;
}

bool IPCamVideo::AttributeCacheFresh() const {
  // The flag tells a cache that was never stamped from one stamped at tick 0. With a stamp of
  // 10000, tick 14999 is still fresh and 15000 is not.
  return attributesStamped_ && platform::GetTickCount64() - attributesStamp_ < kAttributeCacheMs;
}

// The record goes both ways: its id says what is wanted, and the answer overwrites it. A fresh
// cache answers without a full read. Otherwise the sources, settings and options are read over
// ONVIF, the cache is filled, and the entry is copied out.
bool IPCamVideo::GetCameraAttributeExtra(CameraAttributeExtra* attribute) {
  if (attribute == nullptr) return false;
  // Kept in a local because copying a cache entry over the host's record replaces the id as well.
  const int32_t id = attribute->id;
  if (record_ != nullptr && AttributeCacheFresh()) {
    // A brightness maximum of 0 means that no ranges have been loaded yet. They are then filled
    // from the settings and options already at hand.
    if (attributes_[kSlotBrightness].range.maximum == 0 && !LoadImagingAttributes()) return false;
    if (id == kAttrOrientation) {
      // Filling the names marks the record valid for the listed brands, which would hide an
      // orientation read that failed.
      if (attributes_[kSlotOrientation].state != kAttrStateUnsupported) FillOrientationNamesByTag();
      // An orientation that could not be read is answered with its not-supported state.
      *attribute = attributes_[kSlotOrientation];
      return attribute->state != kAttrStateUnsupported;
    }
    // The ids are compared as numbers, so their order matters. An id inside the span without a
    // cache slot leaves the host's record unchanged and still answers true.
    if (id >= kAttrSharpness && id <= kAttrSaturation) {
      if (const CameraAttributeExtra* cached = CachedAttribute(id)) *attribute = *cached;
      return true;
    }
  }
  attributesStamp_ = platform::GetTickCount64();
  attributesStamped_ = true;
  if (record_ == nullptr) {
    platform::OutputDebugString("[ONVIF_64] GetCameraAttributeExtra: cant find device\n");
    return false;
  }
  auto& ctx = record_->context;
  // A camera that does not answer this first request ends the call before the other reads are
  // tried.
  if (!onvif::GetSystemDateAndTime(ctx)) return false;
  if (ctx.videoSources.empty() && !onvif::GetVideoSources(ctx)) return false;
  // The result is not tested here because orientation and illumination can do without it. The four
  // range attributes check imagingSettingsValid_ when they are loaded.
  RefreshImagingSettings();
  if (!OnvifGetImagingOptions(*record_)) return false;

  const std::string& tag = record_->BrandTag();
  switch (id) {
    case kAttrSharpness:
    case kAttrContrast:
    case kAttrBrightness:
    case kAttrSaturation:
      if (!LoadImagingAttributes()) return false;
      break;
    case kAttrGamma:
      platform::OutputDebugString("[ONVIF_64] GetCameraAttributeExtra: SEN_GAMMA\n");
      // The request itself succeeds, and the state tells the host that gamma is not offered on
      // this path.
      attribute->state = kAttrStateUnsupported;
      break;
    case kAttrOrientation:
      // Uniview cameras are asked for their real rotation, which goes into the cache and is copied
      // out after the switch. Other brands get the list of names by tag.
      if (CGIMakerOfBrand(tag) == CGIMaker::Uniview) {
        platform::OutputDebugString("[ONVIF_64] GetCameraAttributeExtra: SEN_IMAGE_ORIENTATION\n");
        if (!GetOrientationUniview()) {
          // The host gets the orientation record with its not-supported state.
          *attribute = attributes_[kSlotOrientation];
          return false;
        }
        break;
      }
      FillOrientationNamesByTag();
      *attribute = attributes_[kSlotOrientation];
      return true;
    case kAttrIllumination: {
      TVTCGI tvt;
      ConnectTVTByHost(tvt);
      int32_t mode = 0;
      const auto channel = static_cast<int32_t>(record_->CameraNumber());
      // Illumination has no cache slot, so the answer goes straight into the host's record. It is
      // filled only after the camera has answered, so a failure leaves it untouched.
      if (!tvt.GetIllumination(TVTCGI::kIlluminationKind, &mode, channel)) return false;
      attribute->channel = channel;
      attribute->state = kAttrStateValid;
      attribute->id = kAttrIllumination;
      attribute->kind = kAttrKindList;
      attribute->listIndex = mode;
      FillNames(*attribute, kIlluminationNames, kIlluminationModes);
      return true;
    }
    default:
      platform::OutputDebugString("[ONVIF_64] GetCameraAttributeExtra: incomplete\n");
      LoadImagingAttributes();
      attributes_[kSlotOrientation].state = kAttrStateUnsupported;
      *attribute = attributes_[kSlotOrientation];
      return false;
  }
  platform::OutputDebugString("[ONVIF_64] GetCameraAttributeExtra Sucess\n");
  // Gamma is left out so that a cache entry does not overwrite the unsupported state that was just
  // set.
  if (id != kAttrGamma) {
    if (const CameraAttributeExtra* cached = CachedAttribute(id)) *attribute = *cached;
  }
  return true;
}

bool IPCamVideo::SetCameraAttributeExtra(CameraAttributeExtra* attribute) {
  if (record_ == nullptr || attribute == nullptr) return false;
  auto& ctx = record_->context;
  if (record_->media2InUse && !onvif::tr2_GetVideoSourceConfigurations(ctx)) return false;
  if (!onvif::GetVideoSourceConfigurations(ctx) || !RefreshImagingSettings()) return false;
  onvif::SetImagingSettingsRequest request;
  if (!ctx.videoSourceConfigs.empty()) request.videoSourceToken = ctx.videoSourceConfigs.front().sourceToken;
  request.settings = imagingSettings_;
  if (attribute->kind == kAttrKindRange) {
    if (std::optional<float>* field = FieldOf(request.settings, attribute->id))
      *field = static_cast<float>(attribute->range.current);
  }
  if (attribute->id == kAttrIllumination) {
    if (attribute->listIndex < 0 || attribute->listIndex >= kIlluminationModes) return false;
    TVTCGI tvt;
    ConnectTVTByHost(tvt);
    const int32_t mode = attribute->listIndex;
    return tvt.SetIllumination(TVTCGI::kIlluminationKind, &mode, static_cast<int32_t>(record_->CameraNumber()));
  }
  if (attribute->id == kAttrOrientation) {
    switch (CGIMakerOfBrand(record_->BrandTag())) {
      case CGIMaker::Uniview: return AfterAttributeWrite(SetOrientationUniview(attribute->listIndex));
      case CGIMaker::TVT: return AfterAttributeWrite(SetOrientationTVT(attribute->listIndex));
      case CGIMaker::Milesight: return AfterAttributeWrite(SetOrientationMilesight(attribute->listIndex));
      case CGIMaker::RaySharp: return AfterAttributeWrite(SetOrientationRaySharp(attribute->listIndex));
      default: break;
    }
  }
  return AfterAttributeWrite(OnvifSetImagingSettings(*record_, request));
}

// All five sensor values into their cache records, each a range as the web interface reports it.
bool IPCamVideo::LoadAbilitySensors() {
  for (int32_t id : {kAttrBrightness, kAttrSaturation, kAttrSharpness, kAttrContrast, kAttrGamma}) {
    int value = 0, minimum = 0, maximum = 0;
    if (!AbilityGetSensorSetting(record_->connectInfo, AbilitySensorCode(id), &value, &minimum, &maximum)) {
      platform::DebugPrintf("[ONVIF_64] GetCameraAttributeExtraAbility: sensor %d not read\n", id);
      return false;
    }
    CameraAttributeExtra& cached = *CachedAttribute(id);
    cached.kind = kAttrKindRange;
    cached.id = id;
    cached.range.minimum = minimum;
    cached.range.maximum = maximum;
    cached.range.current = value;
    cached.range.defaultValue = (minimum + maximum) / 2;
    cached.state = kAttrStateValid;
  }
  return true;
}

bool IPCamVideo::GetCameraAttributeExtraAbility(CameraAttributeExtra* attribute) {
  if (attribute == nullptr || record_ == nullptr) return false;
  const int32_t id = attribute->id;
  // Brightness is the first sensor loaded, so a maximum of 0 shows that no sensor has been read
  // yet and the camera has to be asked even within the cache time.
  if (AttributeCacheFresh() && attributes_[kSlotBrightness].range.maximum != 0) {
    if (id >= kAttrSharpness && id <= kAttrSaturation) {
      if (const CameraAttributeExtra* cached = CachedAttribute(id)) *attribute = *cached;
      return true;
    }
    if (id == kAttrOrientation) {
      FillOrientationNamesByTag();
      *attribute = attributes_[kSlotOrientation];
      return true;
    }
  }
  attributesStamp_ = platform::GetTickCount64();
  attributesStamped_ = true;
  if (!LoadAbilitySensors()) return false;
  // An id that is neither orientation nor a sensor leaves the host's record as it came and answers
  // true.
  if (id == kAttrOrientation) {
    FillOrientationNamesByTag();
    *attribute = attributes_[kSlotOrientation];
  } else if (AbilitySensorCode(id) >= 0) {
    *attribute = *CachedAttribute(id);
  }
  return true;
}

bool IPCamVideo::SetCameraAttributeExtraAbility(CameraAttributeExtra* attribute) {
  if (attribute == nullptr || record_ == nullptr) return false;
  const int32_t id = attribute->id;
  const int32_t code = AbilitySensorCode(id);
  if (attribute->kind == kAttrKindRange && code >= 0)
    return AfterAttributeWrite(AbilitySetSensorSetting(record_->connectInfo, code, attribute->range.current));
  if (id == kAttrOrientation) return AfterAttributeWrite(SetOrientationAbility(attribute->listIndex));
  return true;
}

int32_t IPCamVideo::OrientationCode(CGIMaker maker, int32_t index) {
  // An index outside the list counts as 0, the normal orientation. For the web makers index 3
  // gives code 2, and index -1 gives code 0.
  const bool known = index >= 0 && index < kAttrListNames;
  if (maker == CGIMaker::Uniview) return known ? kLapiOrientations[index].command : kLapiOrientations[0].command;
  return known ? kWebOrientationCodes[index] : kWebOrientationCodes[0];
}

int32_t IPCamVideo::OrientationIndexOfLapiRotation(int32_t rotation) {
  // A rotation of 4 gives index 4, "RotateRight90". The unread value -1 matches no entry and so
  // gives -1.
  for (int32_t index = 0; index < kAttrListNames; ++index) {
    if (kLapiOrientations[index].rotation == rotation) return index;
  }
  return -1;
}

// One LAPI command aimed at the connect record's host, ONVIF port and credentials. The record's
// texts are copied with their ends made sure, since the host filled them.
bool IPCamVideo::RunLapiOrientationCommand(int32_t command, int32_t& result) const {
  ConnectInfo info = record_->connectInfo;
  info.host[sizeof info.host - 1] = '\0';
  info.user[sizeof info.user - 1] = '\0';
  info.password[sizeof info.password - 1] = '\0';
  LapiRequest request;
  InitLapiRequestFromConnectInfo(request, &info);
  // Set after the init call, so that what it fills in cannot replace the command, channel and
  // starting result.
  request.commandId = command;
  request.number = kLapiOrientationChannel;
  // If the command reports success without writing a result, the value still reads as no
  // orientation instead of as rotation 0, which is the normal one.
  request.result = kLapiRotationUnread;
  const bool ok = ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
  result = request.result;
  return ok;
}

// The rotation status into the orientation cache; a camera that does not answer, or answers a
// rotation no orientation writes, leaves it not supported.
bool IPCamVideo::GetOrientationUniview() {
  CameraAttributeExtra& orientation = attributes_[kSlotOrientation];
  orientation.id = kAttrOrientation;
  int32_t rotation = kLapiRotationUnread;
  const bool read = RunLapiOrientationCommand(LAPI_CMD_GET_IMAGE_ROTATE_STATUS, rotation);
  // The rotation counts only if the command succeeded. A failed command and an unknown rotation
  // both end up as -1 and share the branch below.
  const int32_t index = read ? OrientationIndexOfLapiRotation(rotation) : -1;
  if (index < 0) {
    if (read)
      platform::DebugPrintf("[ONVIF_64] GetCameraAttributeExtra: image rotation %d is no orientation\n", rotation);
    // The state stays in the cache, so repeated reads within the cache time get the same answer
    // without asking the camera again.
    orientation.state = kAttrStateUnsupported;
    return false;
  }
  orientation.channel = 0;
  orientation.kind = kAttrKindList;
  FillNames(orientation, kOrientationNames, kAttrListNames);
  orientation.listIndex = index;
  orientation.listZero = 0;
  orientation.state = kAttrStateValid;
  return true;
}

// The command's answer: whether the camera took its image settings back with the new rotation.
bool IPCamVideo::SetOrientationUniview(int32_t index) {
  // A set command is judged by its return value alone, but the shared helper needs somewhere to
  // put the result. A bad index is turned into the normal orientation by OrientationCode.
  int32_t unused = 0;
  return RunLapiOrientationCommand(OrientationCode(CGIMaker::Uniview, index), unused);
}

// The illumination requests go to the connect record's host on the ONVIF port.
void IPCamVideo::ConnectTVTByHost(TVTCGI& tvt) const {
  const ConnectInfo& info = record_->connectInfo;
  // strnlen stops at the size of the field, so a host text that fills it without a terminating
  // null is not read past its end.
  tvt.SetConnection(std::string(info.host, strnlen(info.host, sizeof info.host)), info.onvifPort,
                    record_->context.userName, record_->context.password);
}

// Each maker's image-orientation request is an operation of its own adapter class, made afresh for
// the request and aimed at the ONVIF host and the maker's port (Ability: the web port); a maker
// without an orientation request has its code worked out and answers false.
bool IPCamVideo::SetOrientationByWeb(CGIMaker maker, int32_t index) {
  // Worked out before the switch so that the log line of the default branch can name it too.
  const int32_t code = OrientationCode(maker, index);
  const auto& ctx = record_->context;
  const int port = CGIMakerUsesWebPort(maker) ? record_->connectInfo.webPort : record_->connectInfo.onvifPort;
  switch (maker) {
    case CGIMaker::TVT: {
      TVTCGI adapter;
      // The host is that of the ONVIF device service here, whereas ConnectTVTByHost takes the one
      // in the connect record.
      adapter.SetConnection(ctx.deviceService.host, port, ctx.userName, ctx.password);
      return adapter.SetImageOrientation(code);
    }
    case CGIMaker::Milesight: {
      MilesightCGI adapter;
      adapter.SetConnection(ctx.deviceService.host, port, ctx.userName, ctx.password);
      return adapter.SetImageOrientation(code);
    }
    case CGIMaker::RaySharp: {
      // A RaySharp camera of its own is channel 1 of its web interface.
      RaySharpCGI adapter;
      adapter.SetConnection(ctx.deviceService.host, port, ctx.userName, ctx.password);
      return adapter.SetImageOrientation(code, 0);
    }
    case CGIMaker::Ability: {
      AbilityCGI adapter;
      adapter.SetConnection(ctx.deviceService.host, port, ctx.userName, ctx.password);
      return adapter.SetImageOrientation(code);
    }
    default:
      platform::DebugPrintf("[ONVIF_64] SetOrientation %s: code %d, the web interface is not available\n",
                            CGIMakerName(maker), code);
      return false;
  }
}

// These four only fix the maker. The code table, the port and the adapter class all follow from it
// in SetOrientationByWeb.
bool IPCamVideo::SetOrientationTVT(int32_t index) { return SetOrientationByWeb(CGIMaker::TVT, index); }
bool IPCamVideo::SetOrientationMilesight(int32_t index) { return SetOrientationByWeb(CGIMaker::Milesight, index); }
bool IPCamVideo::SetOrientationAbility(int32_t index) { return SetOrientationByWeb(CGIMaker::Ability, index); }
bool IPCamVideo::SetOrientationRaySharp(int32_t index) { return SetOrientationByWeb(CGIMaker::RaySharp, index); }

// The list is read in two steps: the value of View names the group that holds the numbers. With
// "Full" as the view, the width is looked up as "root.Fisheye.F0.View.Full.Width". Location only
// has to be present. The lens may be partly written on failure, so it counts only when the answer
// is true.
bool IPCamVideo::ParseFishEyeParameters(const std::string& reply, FishEyeLens& lens) {
  const auto view = ParameterValue(reply, "root.Fisheye.F0.View");
  if (!ParameterValue(reply, "root.Fisheye.F0.Location") || !view || view->empty()) return false;
  const std::string prefix = "root.Fisheye.F0.View." + *view;
  int32_t diameter = 0;
  if (!ParameterNumber(reply, prefix + ".Width", lens.width) ||
      !ParameterNumber(reply, prefix + ".Height", lens.height) ||
      !ParameterNumber(reply, prefix + ".CenterX", lens.centerX) ||
      !ParameterNumber(reply, prefix + ".CenterY", lens.centerY) ||
      !ParameterNumber(reply, prefix + ".Diameter", diameter))
    return false;
  // The camera gives a diameter and the host wants a radius. The half is cut to a whole number, so
  // 1921 gives 960.
  lens.radius = static_cast<int32_t>(static_cast<float>(diameter) * kRadiusPerDiameter);
  return true;
}

bool IPCamVideo::TnvGetFishEyeSettings(const FishEyeQuery& query, FishEyeLens& lens) {
  // The user name is a path segment of the URL: percent-encoded so it cannot change the path.
  const std::string object = "/cgi-bin/" + webapi::UrlEncode(query.user) + "/param.cgi?action=list";
  // Port 0 leaves the port out of the URL, so the default port of http applies.
  const std::string url = "http://" + query.host + (query.port != 0 ? ":" + std::to_string(query.port) : "") + object;
  // No header of its own and no credentials until the camera asks: one Digest answer to a 401.
  static const webapi::AdapterHttpProfile kProfile = [] {
    // Built once, on the first call, and shared by all later ones. It must therefore hold nothing
    // that belongs to a single query.
    webapi::AdapterHttpProfile profile = webapi::ProfileOf(webapi::AdapterKind::TVT);
    profile.agentName = kFishEyeAgent;
    profile.fixedLines = {};
    profile.stepCount = 0;
    profile.digest = webapi::DigestPolicy::BodyOnlyOn200;
    return profile;
  }();
  webapi::AdapterHttpClient client(kProfile);
  // One byte more than the size passed on, so the buffer has room beyond the longest reply.
  auto reply = std::make_unique<char[]>(kFishEyeReplyBytes + 1);
  uint32_t size = kFishEyeReplyBytes;
  std::string headers;
  if (!client.SendHttpRequest(url, "GET", query.user, query.password, nullptr, 0, reply, size, {}, headers))
    return false;
  // The size is taken as the length received and capped at the limit that was asked for, so the
  // text never reaches past the buffer.
  return ParseFishEyeParameters(std::string(reply.get(), std::min(size, kFishEyeReplyBytes)), lens);
}

bool IPCamVideo::GetFishEyeSetting(const FishEyeQuery& query, FishEyeInfo& result) {
  FishEyeLens lens{};
  bool ok = false;
  int32_t type = 0;
  const std::string tag = record_ != nullptr ? ToUpper(record_->BrandTag()) : std::string();
  for (const auto& known : kFishEyeTypes) {
    if (tag == known.tag) type = known.type;
  }
  if (tag == "TARNOVALE_2") {
    if (const auto received = record_->fishEye.Load()) {
      std::memcpy(&lens, &*received, sizeof lens);
      ok = true;
    }
  } else if (tag == "TARNOVALE_4") {
    ok = TnvGetFishEyeSettings(query, lens);
  } else {
    ok = type != 0;
  }
  lens.type = type;
  if (!ok) {
    GetLogger().Logf(0, "[ONVIF_64] CMD_VS_GET_FISH_EYES_SETTING FAIL!!\n");
    return false;
  }
  std::memcpy(&result, &lens, sizeof result);
  GetLogger().Logf(0, "[ONVIF_64] CMD_VS_GET_FISH_EYES_SETTING FEType(%d) Succeeded\n", type);
  return true;
}

bool IPCamVideo::GetOnvifRotate(int32_t*) {
  if (record_ == nullptr) return false;
  auto& ctx = record_->context;
  return record_->media2InUse ? onvif::tr2_GetVideoSourceConfigurations(ctx) : onvif::GetVideoSourceConfigurations(ctx);
}

bool IPCamVideo::SetOnvifRotate(const int32_t* degree) {
  if (record_ == nullptr) return false;
  auto& ctx = record_->context;
  if (!record_->media2InUse) return onvif::GetVideoSourceConfigurations(ctx);
  if (!onvif::tr2_GetVideoSourceConfigurations(ctx) || ctx.media2VideoSourceConfigs.empty()) return false;
  // Changed on a copy, so the context keeps what the camera last reported if the camera turns the
  // change down.
  onvif::VideoSourceConfig config = ctx.media2VideoSourceConfigs.front();
  // A source configuration without a rotation part gives nothing to switch, so the request is not
  // sent.
  if (!config.rotate) return false;
  if (degree != nullptr) {
    config.rotate->mode = "ON";
    config.rotate->degree = *degree;
  } else {
    config.rotate->mode = "OFF";
    // The angle is removed along with switching off, so the request does not carry an old degree.
    config.rotate->degree.reset();
  }
  return onvif::tr2_SetVideoSourceConfiguration(ctx, config);
}
