// The stream capability text's view of a camera's video encoder configurations and their options,
// over the ONVIF data held in the device record.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "onvifclient/OnvifRecords.h"

using ResolutionList = std::vector<std::pair<int, int>>;  // (width, height)

class IVideoEncoderConfig {
 public:
  virtual ~IVideoEncoderConfig() = default;
  virtual ResolutionList GetResolutions() const = 0;  // every configuration's size, list order
  virtual std::string GetEncoding() const = 0;        // the first configuration's Encoding
  virtual int GetFrameRateLimit() const = 0;          // the first configuration's FrameRateLimit
  virtual int GetBitrateLimit() const = 0;            // the first configuration's BitrateLimit
};

// Over the media2 video encoder configuration list.
class Media2EncoderConfig final : public IVideoEncoderConfig {
 public:
  explicit Media2EncoderConfig(std::vector<onvif::VideoEncoderConfig> configs);
  ResolutionList GetResolutions() const override;
  std::string GetEncoding() const override;
  int GetFrameRateLimit() const override;
  int GetBitrateLimit() const override;

 private:
  std::vector<onvif::VideoEncoderConfig> configs_;
};

class IVideoEncoderConfigOptions {
 public:
  virtual ~IVideoEncoderConfigOptions() = default;
  virtual ResolutionList GetResolutions() const = 0;            // sorted, no duplicates
  virtual std::pair<int, int> GetBitrateRange() const = 0;      // (min, max)
  virtual std::pair<float, float> GetQualityRange() const = 0;  // (min, max)
  virtual std::vector<int> GetFrameRates() const = 0;           // larger first, no duplicates
  virtual std::string GetGovLengthRange() const = 0;            // "min,max" of the last node with one
  virtual std::string GetProfiles() const = 0;                  // ProfilesSupported of the last node with one
  virtual bool IsConstantBitRateSupported() const = 0;
};

// All nodes of the media2 video encoder configuration options, aggregated once when made.
class Media2EncoderConfigOptions final : public IVideoEncoderConfigOptions {
 public:
  explicit Media2EncoderConfigOptions(const std::vector<onvif::VideoEncoderOptions>& options);
  ResolutionList GetResolutions() const override { return resolutions_; }
  std::pair<int, int> GetBitrateRange() const override { return bitrate_; }
  std::pair<float, float> GetQualityRange() const override { return quality_; }
  std::vector<int> GetFrameRates() const override { return frameRates_; }
  std::string GetGovLengthRange() const override { return govLength_; }
  std::string GetProfiles() const override { return profiles_; }
  bool IsConstantBitRateSupported() const override { return constantBitRate_; }

 private:
  ResolutionList resolutions_;
  std::pair<int, int> bitrate_{0, 0};
  std::pair<float, float> quality_{0, 0};
  std::vector<int> frameRates_;
  std::string govLength_;
  std::string profiles_;
  bool constantBitRate_ = false;
};

// Media1 options carry nothing the capability text uses: every answer is empty.
class Media1EncoderConfigOptions final : public IVideoEncoderConfigOptions {
 public:
  ResolutionList GetResolutions() const override { return {}; }
  std::pair<int, int> GetBitrateRange() const override { return {0, 0}; }
  std::pair<float, float> GetQualityRange() const override { return {0, 0}; }
  std::vector<int> GetFrameRates() const override { return {}; }
  std::string GetGovLengthRange() const override { return {}; }
  std::string GetProfiles() const override { return {}; }
  bool IsConstantBitRateSupported() const override { return false; }
};

constexpr int kMediaVersion1 = 1;
constexpr int kMediaVersion2 = 2;

// Version 2 gives a Media2EncoderConfig; another version or no list gives none.
std::unique_ptr<IVideoEncoderConfig> CreateVideoEncoderConfig(int version,
                                                              const std::vector<onvif::VideoEncoderConfig>* list);
// Version 2 gives the media2 options, 1 the empty media1 ones; no list or another version gives none.
std::unique_ptr<IVideoEncoderConfigOptions> CreateVideoEncoderConfigOptions(
    int version, const std::vector<onvif::VideoEncoderOptions>* list);
