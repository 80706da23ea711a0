/*
 * Builds the capability text from a camera's encoder configuration and options and copies it into
 * the caller's buffer. BuildOnvifCapabilityText fetches the ONVIF lists the record does not hold
 * yet, wraps them in configuration and options objects and passes these to WriteCapabilityText.
 * That function makes no camera calls; it takes sizes, rates and bitrates from the options first
 * and falls back to the configuration or fixed defaults. The text is built again on each call, so
 * a caller can ask once for the size and again with a buffer.
 */
#include "video/StreamCapabilityText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/OnvifDeviceOps.h"

namespace {

// Codec names of the keys and of the codec list, in list order.
constexpr std::array<const char*, 3> kCodecs = {"H265", "H264", "MJPEG"};
constexpr const char* kCodecList = "H265,H264,MJPEG";
constexpr const char* kRatio = "16_9";      // the only aspect ratio the text names
constexpr const char* kGopRange = "1,120";  // GOP range offered for every stream
constexpr const char* kRateControls = "VBR,CBR,SmartStreaming";
// Bitrate bounds in kbit/s when neither options nor configuration give one.
constexpr int kDefaultBitrateMin = 16;
constexpr int kDefaultBitrateMax = 2048;

std::string Resolution(const std::pair<int, int>& r) {
  return std::to_string(r.first) + "x" + std::to_string(r.second);
}

// The format must return a std::string, because the separator is a plain C string and could not be
// joined to another one with +. A comma is written only once the output holds something, so an
// empty list gives an empty value.
template <typename List, typename Format>
std::string Joined(const List& list, Format format) {
  std::string out;
  for (const auto& item : list) out += (out.empty() ? "" : ",") + format(item);
  return out;
}

void Line(std::string& out, const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; }

}  // namespace

std::string WriteCapabilityText(const IVideoEncoderConfig& config, const IVideoEncoderConfigOptions* options) {
  ResolutionList resolutions = options != nullptr ? options->GetResolutions() : ResolutionList{};
  if (resolutions.empty()) resolutions = config.GetResolutions();
  // Largest picture area first: 1920x1080 (2073600) comes before 1280x720 (921600). The product is
  // taken in long long so that large sides cannot overflow int, and sizes of equal area keep their
  // incoming order.
  std::stable_sort(resolutions.begin(), resolutions.end(), [](const auto& a, const auto& b) {
    return static_cast<long long>(a.first) * a.second > static_cast<long long>(b.first) * b.second;
  });

  std::vector<int> rates = options != nullptr ? options->GetFrameRates() : std::vector<int>{};
  if (rates.empty()) rates = {config.GetFrameRateLimit()};
  std::sort(rates.begin(), rates.end(), std::greater<>());
  // unique drops only neighbouring equals, so the sort must come first: 25,30,25 becomes 30,25.
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());

  int bitrateMin = kDefaultBitrateMin;
  int bitrateMax = kDefaultBitrateMax;
  if (options != nullptr) {
    // Each bound is replaced on its own, and a 0 keeps the default: a range of (0, 8192) is
    // written as "16,8192". The configuration's limit is looked at only when there are no options.
    const auto [min, max] = options->GetBitrateRange();
    if (min > 0) bitrateMin = min;
    if (max > 0) bitrateMax = max;
  } else if (config.GetBitrateLimit() > 0) {
    bitrateMax = config.GetBitrateLimit();
  }

  const std::string all = Joined(resolutions, Resolution);
  const std::string fps = Joined(rates, [](int rate) { return std::to_string(rate); });
  const std::string bitrate = std::to_string(bitrateMin) + "," + std::to_string(bitrateMax);
  // One stream is written per resolution: three sizes give StreamTotal=3 and the prefixes Stream00
  // to Stream02. With no sizes the text is just the nCam and StreamTotal lines.
  const size_t streams = resolutions.size();

  std::string out;
  Line(out, "nCam", "1");
  Line(out, "StreamTotal", std::to_string(streams));
  for (size_t k = 0; k < streams; ++k) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Stream%02zu", k);
    const std::string p = prefix;
    Line(out, p + ".CodecType", kCodecList);
    Line(out, p + ".ResolutionType", all);
    for (const auto& r : resolutions) Line(out, p + "." + Resolution(r), Resolution(r));
    for (const char* codec : kCodecs) Line(out, p + "." + codec + ".Resolution", all);
    for (const char* codec : kCodecs) {
      Line(out, p + "." + codec + ".Resolution.Ratio", kRatio);
      Line(out, p + "." + codec + ".Resolution.Ratio." + kRatio, all);
    }
    for (const auto& r : resolutions) Line(out, p + ".All." + Resolution(r) + ".FPS", fps);
    Line(out, p + ".GOP", kGopRange);
    for (const char* codec : kCodecs) Line(out, p + ".RateControl." + codec, kRateControls);
    // These keys begin with the rate mode instead of the stream prefix, for example
    // VBR.H265.1920x1080.Bitrate=16,2048.
    for (const char* mode : {"VBR", "CBR"}) {
      for (const char* codec : kCodecs) {
        for (const auto& r : resolutions)
          Line(out, std::string(mode) + "." + codec + "." + Resolution(r) + ".Bitrate", bitrate);
      }
    }
  }
  return out;
}

bool BuildOnvifCapabilityText(ONVIF_DEVICE_INDEX& record, ProfileInfoBuffer* buffer) {
  if (buffer == nullptr) return false;
  auto& ctx = record.context;
  // Failures up to the building of the text return before neededSize is written, so the caller's
  // value there stays as it was.
  if (ctx.profiles.empty() && !onvif::GetProfiles(ctx)) return false;
  if (!onvif::GetVideoSources(ctx)) return false;

  std::unique_ptr<IVideoEncoderConfig> config;
  std::unique_ptr<IVideoEncoderConfigOptions> options;
  if (record.media2InUse) {
    if (ctx.media2VideoEncoderConfigs.empty() && !OnvifGetVideoEncoderConfigurations2(record)) return false;
    config = CreateVideoEncoderConfig(kMediaVersion2, &ctx.media2VideoEncoderConfigs);
    // The result is not checked because options are optional: if the list stays empty, the options
    // pointer stays null and WriteCapabilityText works from the configuration alone.
    if (ctx.media2EncoderOptions.empty()) OnvifGetVideoEncoderConfigurationOptions2(record);
    if (!ctx.media2EncoderOptions.empty())
      options = CreateVideoEncoderConfigOptions(kMediaVersion2, &ctx.media2EncoderOptions);
  } else {
    if (ctx.videoEncoderConfigs.empty() && !onvif::GetVideoEncoderConfigurations(ctx)) return false;
    // Media1 configurations make no configuration object: a media1-only camera gets no text.
    config = CreateVideoEncoderConfig(kMediaVersion1, &ctx.videoEncoderConfigs);
  }
  if (!config) return false;

  const std::string text = WriteCapabilityText(*config, options.get());
  // The size counts the ending zero and is stored before the fit test, so a call with a null or
  // short buffer still learns it. A text of 500 characters needs 501 bytes; a buffer of 500 is
  // refused and left untouched.
  buffer->neededSize = static_cast<uint32_t>(text.size() + 1);
  if (buffer->buffer == nullptr || buffer->bufferSize < buffer->neededSize) return false;
  std::memcpy(buffer->buffer, text.c_str(), text.size() + 1);
  return true;
}
