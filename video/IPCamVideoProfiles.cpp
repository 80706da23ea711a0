// The video object's profile commands: profile lists, and one stream's summary read or written
// through the stream settings.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <vector>

#include "core/DeviceTexts.h"
#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"
#include "video/IPCamVideo.h"

namespace {

// Lists the device's media profiles for the host, and reads or writes one stream's size, rate and
// codec through the video object's stream settings. The list methods copy from whichever of two
// profile lists in the shared device context media2InUse selects; GetOnvifProfile settles that
// flag when no profiles are loaded yet, before it reads either list. The summary getters go
// through ReadStreamSummary, which fetches the whole settings block and picks one stream.
// SetCameraRes goes the other way, building a settings block and passing it to SetVSSettings.
constexpr size_t kUriChars = 127;     // stream URI field of OnvifProfileInfo, with its ending zero
constexpr uint16_t kDefaultGop = 60;  // GOP of a stream summary that gives none

// Fills the encoder part of an entry that ProfileEntry has started. A govLength of -1 means no GOP
// length applies or none was given. An encoding outside the switch leaves codec and govLength as
// they were, which is zero for a fresh entry.
void FillProfileCodecInfo(OnvifProfileInfo& info, const onvif::VideoEncoderConfig& config) {
  info.quality = static_cast<int32_t>(config.quality);
  const char* name = nullptr;
  switch (config.encoding) {
    case onvif::VideoEncoding::Jpeg:
      name = "JPEG";
      info.govLength = -1;
      break;
    case onvif::VideoEncoding::Mpeg4:
      name = "MPEG4";
      info.govLength = config.hasMpeg4 ? config.govLength : -1;
      break;
    case onvif::VideoEncoding::H264:
      name = "H264";
      info.govLength = config.hasH264 ? config.govLength : -1;
      break;
    case onvif::VideoEncoding::H265:
      name = "H265";
      info.govLength = config.hasH264 ? config.govLength : -1;
      break;
    default: break;
  }
  if (name != nullptr) CopyFixedText(info.codec, sizeof info.codec, name, sizeof info.codec - 1);
  info.width = config.width;
  info.height = config.height;
  info.frameRateLimit = config.frameRateLimit;
  info.bitrateLimit = config.bitrateLimit;
  info.encodingInterval = config.encodingInterval;
}

}  // namespace

// Turns the one-based number in a token into a zero-based index: "media_profile2_1" captures 2 and
// gives 1. The search accepts the pattern anywhere in the token, and -1 means no usable number.
int32_t IPCamVideo::CameraIndexOfToken(const std::string& token) {
  // Static, so the pattern is compiled on the first call only and not again for each profile in a
  // list.
  static const std::regex pattern("media_profile(\\d+)_\\d+");
  std::smatch match;
  if (!std::regex_search(token, match, pattern)) return -1;
  int32_t n = 0;
  const std::string digits = match[1].str();
  // from_chars reports an out-of-range number through its error code instead of throwing, so
  // "media_profile2147483648_1" ends as -1 and the listing goes on.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return -1;  // too large for an int
  return n - 1;
}

namespace {

// A template so that elements of either profile list fit. The entry starts zeroed, so whatever the
// caller does not fill in reaches the host as zero.
template <typename Profile>
OnvifProfileInfo ProfileEntry(const Profile& profile) {
  OnvifProfileInfo info{};
  CopyFixedText(info.token, sizeof info.token, profile.token, sizeof info.token - 1);
  CopyFixedText(info.streamUri, sizeof info.streamUri, profile.streamUri, kUriChars);
  return info;
}

// Inverse of LongCodec: the four pairs must stay in step, or a codec read from one stream cannot
// be written back. Zero means no short code exists.
uint8_t ShortCodec(int32_t codec) {
  switch (codec) {
    case kVSCodecH265: return kShortCodecH265;
    case kVSCodecH264: return kShortCodecH264;
    case kVSCodecJpegAdapter: return kShortCodecJpeg;
    case kVSCodecMpeg4: return kShortCodecMpeg4;
    default: return 0;
  }
}

int32_t LongCodec(uint8_t code) {
  switch (code) {
    case kShortCodecH265: return kVSCodecH265;
    case kShortCodecH264: return kVSCodecH264;
    case kShortCodecJpeg: return kVSCodecJpegAdapter;
    case kShortCodecMpeg4: return kVSCodecMpeg4;
    default: return 0;
  }
}

}  // namespace

// On success the host receives a calloc array, to be released with free, or null when there are no
// slots. Any earlier pointer in result is overwritten without being freed. On failure result is
// left untouched.
bool IPCamVideo::GetOnvifProfile(OnvifProfileList* result) {
  if (record_ == nullptr || result == nullptr) return false;
  auto& ctx = record_->context;
  // The flag is stored in the record, so later calls, GetOnvifProfile2 included, follow the same
  // choice while profiles stay loaded.
  if (ctx.profiles.empty()) record_->media2InUse = GetMediaInfo(*record_) ? 1 : 0;
  if (!onvif::GetVideoEncoderConfigurations(ctx)) return false;

  std::vector<OnvifProfileInfo> entries;
  if (record_->media2InUse) {
    // Camera indexes below are positions in this list, so it must be loaded before the loop. If it
    // stays empty, the profiles keep index -1.
    if (ctx.media2VideoSourceConfigs.empty()) onvif::tr2_GetVideoSourceConfigurations(ctx);
    for (const auto& profile : ctx.media2Profiles) {
      if (profile.token.empty()) continue;
      if (entries.size() >= static_cast<size_t>(kMaxOnvifProfiles)) break;
      OnvifProfileInfo info = ProfileEntry(profile);
      info.cameraIndex = -1;
      // The profile.videoSource test guards the dereference in the body, so a profile without a
      // source keeps -1. Otherwise the first configuration with the same token wins: a match on
      // the third gives 2.
      for (size_t i = 0; profile.videoSource && i < ctx.media2VideoSourceConfigs.size(); ++i) {
        if (ctx.media2VideoSourceConfigs[i].token == profile.videoSource->token) {
          info.cameraIndex = static_cast<int32_t>(i);
          break;
        }
      }
      platform::DebugPrintf("[ONVIF_64] GetOnvifProfile: token=%s iCam=%d\n", profile.token.c_str(), info.cameraIndex);
      entries.push_back(info);
    }
  } else {
    for (const auto& profile : ctx.profiles) {
      if (profile.token.empty()) continue;
      if (entries.size() >= static_cast<size_t>(kMaxOnvifProfiles)) break;
      OnvifProfileInfo info = ProfileEntry(profile);
      info.cameraIndex = CameraIndexOfToken(profile.token);
      entries.push_back(info);
    }
  }

  size_t count = entries.size();
  // For these models the count follows video sources, not profiles. With 4 sources and 3 profiles
  // the host gets 4 entries, the last one zero; with 2 sources and 8 profiles all 8 are copied but
  // the count says 2.
  if (ctx.deviceInfo.model.find("PLXR") != std::string::npos) {
    if (record_->media2InUse) {
      count = ctx.media2VideoSourceConfigs.size();
    } else {
      if (ctx.videoSourceConfigs.empty()) onvif::GetVideoSourceConfigurations(ctx);
      count = ctx.videoSourceConfigs.size();
    }
  }
  // The host reads count entries: the array has at least that many (the ones past the filled
  // profiles zero), so it never reads past what was allocated.
  const size_t slots = std::max(count, entries.size());
  OnvifProfileInfo* array = nullptr;
  if (slots > 0) {
    array = static_cast<OnvifProfileInfo*>(std::calloc(slots, sizeof(OnvifProfileInfo)));
    if (array == nullptr) return false;
    // A raw byte copy, so OnvifProfileInfo must stay trivially copyable; a std::string member
    // would break it.
    std::memcpy(array, entries.data(), entries.size() * sizeof(OnvifProfileInfo));
  }
  result->count = static_cast<int32_t>(count);
  result->entries = array;
  return true;
}

// Entries go into the array inside result, so there is nothing to free. Profiles are not loaded
// here: with an empty list the call succeeds with a count of 0.
bool IPCamVideo::GetOnvifProfile2(OnvifProfileList2* result) {
  if (record_ == nullptr || result == nullptr) return false;
  auto& ctx = record_->context;
  if (!onvif::GetVideoEncoderConfigurations(ctx)) return false;
  const auto& configs = ctx.videoEncoderConfigs;
  int32_t count = 0;
  // Pairs profiles and encoder configurations by position, not by token, and stops at the shorter
  // list: 5 profiles and 3 configurations give 3 entries.
  auto fill = [&](const auto& profiles) {
    for (size_t i = 0; i < configs.size() && i < profiles.size() && count < kMaxOnvifProfiles; ++i) {
      OnvifProfileInfo info = ProfileEntry(profiles[i]);
      FillProfileCodecInfo(info, configs[i]);
      result->entries[count++] = info;
    }
  };
  if (record_->media2InUse)
    fill(ctx.media2Profiles);
  else
    fill(ctx.profiles);
  result->count = count;
  return true;
}

bool IPCamVideo::SetOnvifProfile() {
  if (record_ != nullptr) OnvifGetVideoEncoderConfigurationOptions(*record_, nullptr);
  return false;
}

bool IPCamVideo::GetOnvifProfileList() { return false; }

// Stream numbers start at 0. Each call reads the full settings, and stream is written only on
// success.
bool IPCamVideo::ReadStreamSummary(int32_t number, VSStreamBlock& stream) {
  VSSettingsGet settings{};
  if (!GetVSSettings(&settings)) return false;
  // Both upper limits matter: streamCount says how many blocks were filled, kVSMaxStreams how many
  // may be indexed. With a streamCount of 2, number 2 is refused.
  if (number < 0 || number >= settings.streamCount || number >= kVSMaxStreams) return false;
  stream = settings.Stream(number);
  return true;
}

// The caller sets info->stream beforehand to choose the stream. Only rateControl 1 reads the rc1
// fields; any other value is reported as constant rate from the rc2 fields.
bool IPCamVideo::GetCamRes(CamResInfo* info) {
  VSStreamBlock stream{};
  if (info == nullptr || !ReadStreamSummary(info->stream, stream)) return false;
  info->zero3 = 0;
  info->zero24 = 0;
  info->quality = 0;
  if (stream.rateControl == 1) {
    info->rateMode = kRateModeVariable;
    info->bitrate = static_cast<uint16_t>(stream.rc1Bitrate);
    info->frameRate = static_cast<uint16_t>(stream.rc1FrameRate);
    info->constantBitrate = 0;
  } else {
    info->rateMode = kRateModeConstant;
    info->constantBitrate = static_cast<uint16_t>(stream.rc2Bitrate);
    info->frameRate = static_cast<uint16_t>(stream.rc2FrameRate);
    info->bitrate = 0;
  }
  // Needs the frame rate chosen above, so it must follow the branch: a stream gop of 2 at 25
  // frames gives 50. The cast keeps only the low 16 bits.
  info->gop = static_cast<uint16_t>(stream.gop * info->frameRate);
  info->width = static_cast<uint16_t>(stream.width);
  info->height = static_cast<uint16_t>(stream.height);
  info->codec = ShortCodec(stream.codec);
  return true;
}

bool IPCamVideo::GetCamRes2(CamResInfo2* info) {
  VSStreamBlock stream{};
  if (info == nullptr || !ReadStreamSummary(info->stream, stream)) return false;
  info->streamEcho = info->stream;
  info->zero11 = 0;
  info->zero32 = 0;
  info->quality = 0;
  // Unlike GetCamRes, this counts rateControl 3 as variable too, and reports the stream's quality
  // in that mode.
  if (stream.rateControl == 1 || stream.rateControl == 3) {
    info->rateMode = kRateModeVariable;
    info->bitrate = static_cast<uint16_t>(stream.rc1Bitrate);
    info->frameRate = static_cast<uint16_t>(stream.rc1FrameRate);
    info->quality = stream.quality;
  } else {
    info->rateMode = kRateModeConstant;
    info->constantBitrate = static_cast<uint16_t>(stream.rc2Bitrate);
    info->frameRate = static_cast<uint16_t>(stream.rc2FrameRate);
  }
  // The stream's gop is passed on as it stands, without the frame rate factor GetCamRes applies.
  info->gop = static_cast<uint16_t>(stream.gop);
  info->width = static_cast<uint16_t>(stream.width);
  info->height = static_cast<uint16_t>(stream.height);
  info->codec = ShortCodec(stream.codec);
  return true;
}

bool IPCamVideo::SetCameraRes(const CamResInfo* info) {
  constexpr int32_t kMaxSummaryStream = 2;  // streams a summary can change
  if (info == nullptr || info->stream < 0 || info->stream > kMaxSummaryStream) return false;
  VSSettingsSet settings{};
  settings.selector = info->selector;
  // The count must reach the chosen index: stream 2 gives a count of 3, with blocks 0 and 1 left
  // zeroed.
  settings.streamCount = info->stream + 1;
  VSStreamBlock& stream = settings.Stream(info->stream);
  if (info->rateMode == kRateModeConstant) {
    stream.rateControl = 2;
    stream.rc2Bitrate = info->bitrate;
    stream.rc2FrameRate = info->frameRate;
  } else if (info->rateMode == kRateModeVariable) {
    stream.rateControl = 1;
    stream.rc1Bitrate = info->bitrate;
    stream.rc1FrameRate = info->frameRate;
    stream.quality = info->quality;
  } else {
    // Any other rate mode sends rateControl 0 and leaves the bitrate and frame rate fields zero.
    stream.rateControl = 0;
  }
  platform::DebugPrintf("[ONVIF_64] SetCameraRes: quality=%d\n", stream.quality);
  stream.gop = info->gop != 0 ? info->gop : kDefaultGop;
  stream.width = info->width;
  stream.height = info->height;
  // A short code without a counterpart is sent as codec 0; it does not stop the write.
  stream.codec = LongCodec(info->codec);
  return SetVSSettings(&settings);
}
