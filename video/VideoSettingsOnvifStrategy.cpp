#include "video/VideoSettingsOnvifStrategy.h"

#include <algorithm>
#include <cstring>

#include "core/BrandTags.h"
#include "core/OnvifDeviceOps.h"

namespace {

// Rate-control values of a stream block.
constexpr int32_t kRateNone = 0;
constexpr int32_t kRateVariable = 1;
constexpr int32_t kRateConstant = 2;

struct EncodingOfCodec {
  int32_t codec;
  onvif::VideoEncoding encoding;
};
// Host codec values and the encoding each stands for when setting.
constexpr EncodingOfCodec kEncodings[] = {
    {kVSCodecJpegAdapter, onvif::VideoEncoding::Jpeg}, {kVSCodecJpeg, onvif::VideoEncoding::Jpeg},
    {kVSCodecH264, onvif::VideoEncoding::H264},        {kVSCodecH264Alt, onvif::VideoEncoding::H264},
    {kVSCodecH265, onvif::VideoEncoding::H265},        {kVSCodecH265Alt, onvif::VideoEncoding::H265},
};

// A host field of 0 means "as the camera has it".
void Keep(int& field, int32_t value) {
  if (value != 0) field = value;
}

// Stream count the host asked for, bounded by the blocks the record holds.
int StreamCount(int32_t count) { return std::clamp<int32_t>(count, 0, kVSMaxStreams); }

// The camera clock, the profile list (when empty) and the encoder configurations, media1 or media2.
bool Prepare(ONVIF_DEVICE_INDEX& record, bool media2) {
  auto& ctx = record.context;
  // The clock request comes first, and its failure ends the call before anything else is asked. A
  // profile list already in the context is reused, but the encoder configurations are requested on
  // every call, so a write starts from the camera's current values.
  if (!onvif::GetSystemDateAndTime(ctx)) return false;
  if (media2) {
    if (ctx.media2Profiles.empty() && !onvif::tr2_GetProfiles(ctx)) return false;
    return onvif::tr2_GetVideoEncoderConfigurations(ctx);
  }
  if (ctx.profiles.empty() && !onvif::GetProfiles(ctx)) return false;
  return onvif::GetVideoEncoderConfigurations(ctx);
}

bool SetStreams(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings, bool media2) {
  if (!Prepare(record, media2)) return false;
  auto& ctx = record.context;
  const auto& configs = media2 ? ctx.media2VideoEncoderConfigs : ctx.videoEncoderConfigs;
  const size_t profileCount = media2 ? ctx.media2Profiles.size() : ctx.profiles.size();
  const int count = StreamCount(settings.streamCount);
  bool result = true;
  for (int k = 0; k < count && static_cast<size_t>(k) < configs.size() && profileCount >= static_cast<size_t>(count);
       ++k) {
    const VSStreamBlock& stream = settings.Stream(k);
    onvif::VideoEncoderConfig config = configs[static_cast<size_t>(k)];
    ApplyStreamSettings(stream, media2, config);
    if (stream.width == 0 || stream.height == 0) continue;
    const bool sent = media2 ? onvif::tr2_SetVideoEncoderConfiguration(ctx, config)
                             : onvif::SetVideoEncoderConfiguration(ctx, {config, false});
    if (!sent) return false;
  }
  return result;
}

}  // namespace

void ApplyStreamSettings(const VSStreamBlock& stream, bool media2, onvif::VideoEncoderConfig& config) {
  // What the camera's configuration reads as: a quality or GOP the host hands back as it read it
  // leaves the camera's own value alone (a quality between two host levels among them).
  VSStreamBlock asRead{};
  ReadStreamSettings(config, media2, asRead);
  const bool qualityChanged = stream.quality != 0 && stream.quality != ToHostQuality(config.quality);
  for (const auto& entry : kEncodings) {
    if (entry.codec == stream.codec) {
      config.encoding = entry.encoding;
      config.encodingText = onvif::VideoEncodingText(entry.encoding);
    }
  }
  if (stream.width >= 1 && stream.height >= 1) {
    config.width = stream.width;
    config.height = stream.height;
  }
  switch (stream.rateControl) {
    case kRateVariable:
      Keep(config.bitrateLimit, stream.rc1Bitrate);
      Keep(config.frameRateLimit, stream.rc1FrameRate);
      config.constantBitRate = false;
      if (qualityChanged) config.quality = static_cast<float>(ToOnvifQuality(stream.quality));
      break;
    case kRateConstant:
    case kRateNone:
      // The constant-bitrate pair; a stream without rate control is written the same way.
      Keep(config.bitrateLimit, stream.rc2Bitrate);
      Keep(config.frameRateLimit, stream.rc2FrameRate);
      config.constantBitRate = true;
      if (qualityChanged) config.quality = static_cast<float>(ToOnvifQuality(stream.quality));
      break;
    default:  // smart stream and above: the frame rate alone
      Keep(config.frameRateLimit, stream.rc1FrameRate);
      break;
  }
  config.hasRateControl = true;
  // The GOP is the H.264 or H.265 GovLength; 0 keeps the camera's.
  const bool govLengthCodec =
      config.encoding == onvif::VideoEncoding::H264 || config.encoding == onvif::VideoEncoding::H265;
  if (govLengthCodec && stream.gop != 0 && stream.gop != asRead.gop) config.govLength = stream.gop;
}

void ReadStreamSettings(const onvif::VideoEncoderConfig& config, bool media2, VSStreamBlock& stream) {
  stream.width = config.width;
  stream.height = config.height;
  if (media2) {
    const std::string& text = config.encodingText;
    stream.codec = EqualsNoCase(text, "H264")                    ? kVSCodecH264
                   : EqualsNoCase(text, "H265")                  ? kVSCodecH265
                   : EqualsAnyNoCase(text, {"MP4V-ES", "MPEG4"}) ? kVSCodecMpeg4
                   : EqualsNoCase(text, "JPEG")                  ? kVSCodecJpeg
                                                                 : 0;
    stream.gop = config.govLength > 0 ? config.govLength : 1;
  } else {
    switch (config.encoding) {
      case onvif::VideoEncoding::Jpeg:
        stream.codec = kVSCodecJpeg;
        stream.gop = 1;
        break;
      case onvif::VideoEncoding::Mpeg4:
        if (config.hasMpeg4) {
          stream.codec = kVSCodecMpeg4;
          stream.gop = config.govLength;
        }
        break;
      case onvif::VideoEncoding::H264:
      case onvif::VideoEncoding::H265:
        if (config.hasH264) {
          stream.codec = config.encoding == onvif::VideoEncoding::H264 ? kVSCodecH264 : kVSCodecH265;
          stream.gop = config.govLength;
        }
        break;
      default: break;
    }
  }
  if (!config.hasRateControl) {
    stream.rateControl = kRateNone;
  } else if (config.constantBitRate) {
    // Constant only when the camera says ConstantBitRate="true"; "false" is variable.
    stream.rateControl = kRateConstant;
    stream.rc2Bitrate = config.bitrateLimit;
    stream.rc2FrameRate = config.frameRateLimit;
  } else {
    stream.rateControl = kRateVariable;
    stream.rc1Bitrate = config.bitrateLimit;
    stream.rc1FrameRate = config.frameRateLimit;
    stream.quality = ToHostQuality(config.quality);
  }
}

bool VideoSettingsMedia1Strategy::SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
  return SetStreams(record, settings, false);
}

bool VideoSettingsMedia2Strategy::SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
  return SetStreams(record, settings, true);
}

bool VideoSettingsMedia1Strategy::GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) {
  if (!Prepare(record, false)) return false;
  // Cleared only after Prepare succeeded, so a failed read leaves the host's record as it was.
  std::memset(&settings, 0, sizeof settings);
  const auto& ctx = record.context;
  int k = 0;
  for (const auto& profile : ctx.profiles) {
    // The first profile without an encoder ends the list, so later profiles are not reported even
    // if they have one.
    if (k >= kVSMaxStreams || !profile.videoEncoder) break;
    // The configuration as just read, when the profile's own copy is older.
    const onvif::VideoEncoderConfig* config = &*profile.videoEncoder;
    // Matching is by token; a profile whose token is not among the fresh configurations keeps its
    // own copy.
    for (const auto& fresh : ctx.videoEncoderConfigs) {
      if (fresh.token == config->token) config = &fresh;
    }
    ReadStreamSettings(*config, false, settings.Stream(k));
    ++k;
  }
  settings.streamCount = k;
  return true;
}

bool VideoSettingsMedia2Strategy::GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) {
  if (!Prepare(record, true)) return false;
  std::memset(&settings, 0, sizeof settings);
  int k = 0;
  // Goes through configurations, not profiles, so stream k here is the same configuration k that
  // SetStreams writes for media2.
  for (const auto& config : record.context.media2VideoEncoderConfigs) {
    if (k >= kVSMaxStreams) break;
    ReadStreamSettings(config, true, settings.Stream(k));
    ++k;
  }
  settings.streamCount = k;
  return true;
}
