#include "video/VideoEncoderConfig.h"

#include <algorithm>

namespace {

// Configuration values the capability text falls back to without a configuration.
constexpr const char* kUnknownEncoding = "Unknown";
constexpr int kDefaultFrameRateLimit = 30;
constexpr int kDefaultBitrateLimit = 4096;
// Resolutions of one options node that are looked at.
constexpr size_t kMaxNodeResolutions = 32;
// The first listed frame rate an int cannot hold (2^31): from here on, and for a NaN, the camera
// names no frame rate.
constexpr float kFirstUnheldFrameRate = 2147483648.0f;

}  // namespace

Media2EncoderConfig::Media2EncoderConfig(std::vector<onvif::VideoEncoderConfig> configs)
    : configs_(std::move(configs)) {}

ResolutionList Media2EncoderConfig::GetResolutions() const {
  ResolutionList out;
  for (const auto& config : configs_) {
    // Entries without a usable size are left out, but equal sizes of several configurations are
    // kept.
    if (config.width > 0 && config.height > 0) out.emplace_back(config.width, config.height);
  }
  return out;
}

std::string Media2EncoderConfig::GetEncoding() const {
  return configs_.empty() ? kUnknownEncoding : configs_.front().encodingText;
}

int Media2EncoderConfig::GetFrameRateLimit() const {
  return configs_.empty() ? kDefaultFrameRateLimit : configs_.front().frameRateLimit;
}

int Media2EncoderConfig::GetBitrateLimit() const {
  // The default stands in only for an empty list. A limit of 0 in the first record is returned as
  // 0, which WriteCapabilityText tests for itself.
  return configs_.empty() ? kDefaultBitrateLimit : configs_.front().bitrateLimit;
}

Media2EncoderConfigOptions::Media2EncoderConfigOptions(const std::vector<onvif::VideoEncoderOptions>& options) {
  for (const auto& node : options) {
    const size_t looked = std::min(node.resolutions.size(), kMaxNodeResolutions);
    for (size_t i = 0; i < looked; ++i) {
      const auto& r = node.resolutions[i];
      if (r.width > 0 && r.height > 0) resolutions_.emplace_back(r.width, r.height);
    }
    // A bound of 0 counts as not given.
    if (node.bitrate.min > 0 && (bitrate_.first == 0 || node.bitrate.min < bitrate_.first))
      bitrate_.first = node.bitrate.min;
    bitrate_.second = std::max(bitrate_.second, node.bitrate.max);
    const auto qualityMin = static_cast<float>(node.quality.min);
    if (qualityMin > 0 && (quality_.first == 0 || qualityMin < quality_.first)) quality_.first = qualityMin;
    quality_.second = std::max(quality_.second, static_cast<float>(node.quality.max));
    for (float rate : node.frameRatesSupported)
      if (rate >= 1.0f && rate < kFirstUnheldFrameRate) frameRates_.push_back(static_cast<int>(rate));
    if (node.govLength.min != 0 || node.govLength.max != 0)
      govLength_ = std::to_string(node.govLength.min) + "," + std::to_string(node.govLength.max);
    if (!node.profiles.empty()) {
      profiles_.clear();
      for (const auto& profile : node.profiles) profiles_ += (profiles_.empty() ? "" : ",") + profile;
    }
    constantBitRate_ = constantBitRate_ || node.constantBitRateSupported;
  }
  std::sort(resolutions_.begin(), resolutions_.end());
  resolutions_.erase(std::unique(resolutions_.begin(), resolutions_.end()), resolutions_.end());
  std::sort(frameRates_.begin(), frameRates_.end(), std::greater<>());
  frameRates_.erase(std::unique(frameRates_.begin(), frameRates_.end()), frameRates_.end());
}

std::unique_ptr<IVideoEncoderConfig> CreateVideoEncoderConfig(int version,
                                                              const std::vector<onvif::VideoEncoderConfig>* list) {
  if (list == nullptr || version != kMediaVersion2) return nullptr;
  return std::make_unique<Media2EncoderConfig>(*list);
}

std::unique_ptr<IVideoEncoderConfigOptions> CreateVideoEncoderConfigOptions(
    int version, const std::vector<onvif::VideoEncoderOptions>* list) {
  if (list == nullptr) return nullptr;
  if (version == kMediaVersion2) return std::make_unique<Media2EncoderConfigOptions>(*list);
  // This object is not null but answers with empty values, so a reader must treat empty lists and
  // zero bounds as not given.
  if (version == kMediaVersion1) return std::make_unique<Media1EncoderConfigOptions>();
  return nullptr;
}
