/*
 * Answers one-off camera queries for the host, using a fresh login for each query that goes
 * through OneOffLogin. The record that login returns lives only for the call: its context carries
 * the further requests, and the answers are copied into memory the host passed in. Its media2InUse
 * flag decides which of the two profile lists is read. GetProfileImageInfo only packs its
 * arguments for GetProfileAndImage, which fills the imaging part of each entry through
 * GetImagingInfo. The class has no data members, so nothing carries over between calls.
 */
#include "app/OnvifSetInfoMain.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/DeviceController.h"
#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"
#include "webapi/LapiDeviceRequest.h"

namespace {

constexpr size_t kModelNameBytes = 64;  // the model name field the host reads
constexpr size_t kTokenChars = 63;      // profile token and maker-model texts of ProfileImageInfo

// A fresh, unlisted record logged in once; empty when the login failed.
std::unique_ptr<ONVIF_DEVICE_INDEX> OneOffLogin(const OneOffInfo& camera) {
  auto record = std::make_unique<ONVIF_DEVICE_INDEX>();
  if (GetDeviceController().GetOneOffDevice(*record, camera) == 0) return nullptr;
  return record;
}

void RemoveAll(std::string& text, const std::string& word) {
  // An empty word would be found at every position and erase nothing, so the loop would never end.
  // The maker text passed in below can be empty.
  if (word.empty()) return;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

// A value group of the imaging block: flag, value, range maximum, range minimum.
void PutGroup(ImagingGroup& group, const std::optional<float>& value, const onvif::FloatRange& range) {
  // A setting the camera did not report leaves the whole group untouched, present included, so the
  // flag keeps whatever the caller put there.
  if (!value) return;
  group.present = 1;
  group.value = *value;
  group.max = range.max;
  group.min = range.min;
}

// The result is the position of mode in names, ignoring case: with {"ON", "OFF", "AUTO"}, "auto"
// gives 2. A missing or unlisted mode gives 0, the same as the first name, so the order of each
// list is part of the host's record format.
uint8_t ModeByte(const std::optional<std::string>& mode, std::initializer_list<const char*> names) {
  uint8_t index = 0;
  for (const char* name : names) {
    if (mode && EqualsNoCase(*mode, name)) return index;
    ++index;
  }
  return 0;
}

}  // namespace

OnvifSetInfoMain& GetOnvifSetInfoMain() {
  static OnvifSetInfoMain queries;
  return queries;
}

const char* OnvifSetInfoMain::GetCodecName(int encoding) {
  switch (encoding) {
    case 0: return "JPEG";
    case 1: return "MPEG4";
    case 2: return "H264";
    case 3: return "H265";
    default: return "UNKNOWN";
  }
}

int32_t OnvifSetInfoMain::EnableSubStream(const OneOffInfo& camera, int32_t value) {
  // The leading :: picks the free function; without it the call would find this method again and
  // recurse.
  return ::EnableSubStream(camera, value);
}

// Returns 1 when the name was written; otherwise 0, with output untouched. The copy is told that
// the field has 64 bytes, whatever the caller allocated, so output must be at least that large.
int32_t OnvifSetInfoMain::GetModelName(int32_t, int32_t, void* output, const OneOffInfo* camera) {
  if (output == nullptr || camera == nullptr) return 0;
  auto record = OneOffLogin(*camera);
  if (!record) return 0;
  const std::string& model = record->context.deviceInfo.model;
  if (model.empty()) return 0;
  CopyFixedText(static_cast<char*>(output), kModelNameBytes, model, kModelNameBytes - 1);
  return 1;
}

bool OnvifSetInfoMain::OnvifSetInfo_GetProfile(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride,
                                               char* output, int32_t& count) {
  if (record == nullptr) {
    platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::p_dev_index is nullptr\n");
    return false;
  }
  auto& ctx = record->context;
  // An empty list from the login counts as a failure without a further request; otherwise the list
  // is read anew before the names are copied.
  if (ctx.profiles.empty() || !onvif::GetProfiles(ctx)) {
    platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::OnvifSetInfo_GetProfile failed\n");
    return false;
  }
  count = 0;
  if (output == nullptr) return true;
  for (const auto& profile : ctx.profiles) {
    if (count >= capacity) break;
    // Slot n starts n * stride bytes into output: with a stride of 64 the third name starts at
    // byte 128. Casting count first makes the product a size_t, so it does not overflow 32 bits.
    CopyFixedText(output + static_cast<size_t>(count) * stride, static_cast<size_t>(stride), profile.name,
                  static_cast<size_t>(stride) - 1);
    ++count;
  }
  return true;
}

// Unlike the media1 variant this one does not test output for null; both callers have refused that
// before they log in. count is set only once the profiles have been read.
bool OnvifSetInfoMain::OnvifSetInfo_GetProfile2(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride,
                                                char* output, int32_t& count) {
  if (record == nullptr) {
    platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::p_dev_index is nullptr\n");
    return false;
  }
  auto& ctx = record->context;
  if (!onvif::tr2_GetProfiles(ctx)) {
    platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::OnvifSetInfo_GetProfile2 failed\n");
    return false;
  }
  count = 0;
  for (const auto& profile : ctx.media2Profiles) {
    if (count >= capacity) break;
    CopyFixedText(output + static_cast<size_t>(count) * stride, static_cast<size_t>(stride), profile.name,
                  static_cast<size_t>(stride) - 1);
    ++count;
  }
  return true;
}

int32_t OnvifSetInfoMain::OnvifGetProfileName(int32_t capacity, int32_t stride, void* output,
                                              const OneOffInfo* camera) {
  platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::OnvifGetProfileName\n");
  // A stride of 0 must stop here: the copies take stride - 1 as a size_t limit, which for -1 would
  // become the largest possible value.
  if (capacity <= 0 || stride <= 0 || output == nullptr || camera == nullptr) return 0;
  auto record = OneOffLogin(*camera);
  if (!record) return 0;
  int32_t count = 0;
  char* slots = static_cast<char*>(output);
  const bool ok = record->media2InUse ? OnvifSetInfo_GetProfile2(record.get(), capacity, stride, slots, count)
                                      : OnvifSetInfo_GetProfile(record.get(), capacity, stride, slots, count);
  return ok ? count : 0;
}

int32_t OnvifSetInfoMain::GetProfileSpecificName(int32_t capacity, int32_t stride, void* output,
                                                 const OneOffInfo* camera) {
  platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::GetProfileSpecificName\n");
  if (capacity <= 0 || stride <= 0 || output == nullptr || camera == nullptr) return 0;
  auto record = OneOffLogin(*camera);
  if (!record) return 0;
  int32_t count = 0;
  if (record->media2InUse) {
    return OnvifSetInfo_GetProfile2(record.get(), capacity, stride, static_cast<char*>(output), count) ? count : 0;
  }
  // With media1 the names go nowhere: the copy is handed no output and counts none.
  return OnvifSetInfo_GetProfile(record.get(), 0, stride, nullptr, count) ? count : 0;
}

int32_t OnvifSetInfoMain::GetVideoSourceNum(const OneOffInfo* camera) {
  if (camera == nullptr) return 0;
  auto record = OneOffLogin(*camera);
  if (!record) return 0;
  // Zero can mean no sources as well as a null camera or a failed login.
  return ::GetVideoSourceNum(*record);
}

// output must point to an array of kProfileImageEntries records, because no size is passed along
// and up to that many are written.
int32_t OnvifSetInfoMain::GetProfileImageInfo(int32_t a, int32_t b, void* output, const OneOffInfo* camera) {
  ProfileImageQuery query{};
  query.camera = camera;
  query.entries = static_cast<ProfileImageInfo*>(output);
  query.request = a;
  query.second = b;
  return GetProfileAndImage(query);
}

bool OnvifSetInfoMain::GetImagingInfo(ONVIF_DEVICE_INDEX& record, ImagingBlock& block, int profileIndex) {
  auto& ctx = record.context;
  // The imaging settings belong to the video sources (the sensors), of which a camera may have fewer
  // than source configurations.
  if (ctx.videoSources.empty()) onvif::GetVideoSources(ctx);
  // Profile 0 reads the first sensor and every later profile the second: profiles 0, 1, 2 use
  // sources 0, 1, 1. On a camera with one sensor only profile 0 gets imaging values.
  const size_t sourceIndex = profileIndex == 0 ? 0 : 1;
  if (sourceIndex >= ctx.videoSources.size()) return false;
  const std::string source = ctx.videoSources[sourceIndex].token;
  onvif::ImagingSettings settings;
  // Settings and options are both fetched before the block is written, so a failed request leaves
  // it as it was.
  if (!onvif::GetImagingSettings(ctx, source, settings)) return false;
  onvif::ImagingOptions options;
  if (!onvif::GetImagingOptions(ctx, source, options)) return false;

  if (settings.backlightMode) {
    block.backlight.present = 1;
    // Anything but OFF counts as on. The range is filled even when the camera reports no level,
    // and value then keeps its old content.
    block.backlight.mode = EqualsNoCase(*settings.backlightMode, "OFF") ? 0 : 1;
    if (settings.backlightLevel) block.backlight.value = *settings.backlightLevel;
    block.backlight.max = options.backlightLevel.max;
    block.backlight.min = options.backlightLevel.min;
  }
  PutGroup(block.brightness, settings.brightness, options.brightness);
  PutGroup(block.saturation, settings.colorSaturation, options.colorSaturation);
  PutGroup(block.contrast, settings.contrast, options.contrast);
  if (settings.exposureMode) {
    auto& exposure = block.exposure;
    exposure.present = 1;
    exposure.mode = ModeByte(settings.exposureMode, {"AUTO", "MANUAL"});
    exposure.priority = ModeByte(settings.exposurePriority, {"LowNoise", "FrameRate"});
    exposure.time = settings.exposureTime.value_or(0);
    exposure.maxTime = settings.maxExposureTime.value_or(0);
    exposure.minTime = settings.minExposureTime.value_or(0);
    if (settings.exposureWindow) {
      const auto& w = *settings.exposureWindow;
      // The camera gives a corner and a size, the host wants edges: x 10 with width 100 becomes
      // left 10, right 110.
      exposure.windowTop = w.y;
      exposure.windowBottom = w.y + w.height;
      exposure.windowLeft = w.x;
      exposure.windowRight = w.x + w.width;
    }
    exposure.gain = settings.gain.value_or(0);
    exposure.maxGain = settings.maxGain.value_or(0);
    exposure.minGain = settings.minGain.value_or(0);
    exposure.iris = settings.iris.value_or(0);
    exposure.maxIris = settings.maxIris.value_or(0);
    exposure.minIris = settings.minIris.value_or(0);
  }
  if (settings.irCutFilter) {
    block.irCut.present = 1;
    // ON comes first here but second in the wdr list below, so the two lists cannot be merged.
    block.irCut.mode = ModeByte(settings.irCutFilter, {"ON", "OFF", "AUTO"});
  }
  PutGroup(block.sharpness, settings.sharpness, options.sharpness);
  if (settings.wdrMode) {
    block.wdr.present = 1;
    block.wdr.mode = ModeByte(settings.wdrMode, {"OFF", "ON"});
    block.wdr.value = settings.wdrLevel.value_or(0);
    block.wdr.max = options.wdrLevel.max;
    block.wdr.min = options.wdrLevel.min;
  }
  if (settings.whiteBalanceMode) {
    auto& balance = block.whiteBalance;
    balance.present = 1;
    balance.mode = ModeByte(settings.whiteBalanceMode, {"AUTO", "MANUAL"});
    balance.crGain = settings.crGain.value_or(0);
    // ONVIF names these gains Cr and Cb in the settings but Yr and Yb in the options, hence the
    // differing field names.
    balance.crGainMax = options.yrGain.max;
    balance.crGainMin = options.yrGain.min;
    balance.cbGain = settings.cbGain.value_or(0);
    balance.cbGainMax = options.ybGain.max;
    balance.cbGainMin = options.ybGain.min;
  }
  return true;
}

// Returns the number of profiles in the list, not the number of entries filled, and 0 on failure.
// With null entries it only counts, but still logs in first.
int32_t OnvifSetInfoMain::GetProfileAndImage(ProfileImageQuery& query) {
  platform::OutputDebugString("[ONVIF_64] OnvifSetInfoMain::GetProfileAndImage\n");
  if (query.camera == nullptr) return 0;
  auto record = OneOffLogin(*query.camera);
  if (!record) return 0;
  if (query.request == 0) return 0;
  auto& ctx = record->context;
  if (!onvif::GetDeviceInformation(ctx)) return 0;

  // Tokens of the profile list in use; media2 profiles and media1 profiles carry the same fields here.
  std::vector<std::string> tokens;
  if (record->media2InUse) {
    for (const auto& p : ctx.media2Profiles) tokens.push_back(p.token);
  } else {
    for (const auto& p : ctx.profiles) tokens.push_back(p.token);
  }
  const auto length = static_cast<int32_t>(tokens.size());
  if (query.entries == nullptr) return length;

  // The result is ignored on purpose of the loop: a profile without imaging data does not keep the
  // others from being filled.
  for (int i = 0; i < length && i < kProfileImageEntries; ++i) GetImagingInfo(*record, query.entries[i].imaging, i);

  std::string maker = ctx.deviceInfo.manufacturer;
  if (maker.find("Tarnovale") != std::string::npos) maker = "Tarnovale";
  RemoveAll(maker, "Corporation");
  std::string model = ctx.deviceInfo.model;
  // The maker must be in its final form before it is cut out of the model: "AcmeCorporation" and
  // "AcmeX1" become "Acme" and "X1", joined as "Acme_X1".
  RemoveAll(model, maker);
  const std::string makerModel = maker + "_" + model;

  const auto& encoders = ctx.videoEncoderConfigs;
  // Tokens and encoder configurations are paired by position, so the loop ends with the shorter
  // list or the last host entry.
  for (size_t j = 0; j < tokens.size() && j < encoders.size() && j < static_cast<size_t>(kProfileImageEntries); ++j) {
    ProfileImageInfo& entry = query.entries[j];
    CopyFixedText(entry.token, sizeof entry.token, tokens[j], kTokenChars);
    entry.width = encoders[j].width;
    entry.height = encoders[j].height;
    CopyFixedText(entry.codec, sizeof entry.codec, GetCodecName(static_cast<int>(encoders[j].encoding)),
                  sizeof entry.codec - 1);
    CopyFixedText(entry.makerModel, sizeof entry.makerModel, makerModel, kTokenChars);
  }
  return length;
}
