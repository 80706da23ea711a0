// The fake camera's mutable state behind one lock: its clock (host clock + offset, moved by
// SetSystemDateAndTime), time zone, encoder settings, relay states, the password it checks and the
// counters of faults that fire a limited number of times.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam {

struct Options;

class CameraModel {
 public:
  explicit CameraModel(const Options& options);

  const Scenario& GetScenario() const { return scenario_; }
  // Camera clock now (UTC).
  std::chrono::system_clock::time_point Now() const;
  // Sets the camera clock to utc (a manual SetSystemDateAndTime).
  void SetClock(std::chrono::system_clock::time_point utc);
  struct TimeSettings {
    bool manual = true;  // DateTimeType Manual (else NTP)
    bool daylightSavings = false;
    std::string timeZone = "UTC0";  // POSIX TZ text as last set
  };
  TimeSettings GetTimeSettings() const;
  void SetTimeSettings(const TimeSettings& settings);

  // Profiles with their current encoder settings (snapshot).
  std::vector<ProfileSpec> Profiles() const;
  // Applies an encoder change to the profile whose encoder token is token; false when unknown.
  bool UpdateEncoder(const std::string& encoderToken, const ProfileSpec& values);

  // A video source configuration as the camera keeps it.
  struct SourceConfig {
    std::string token;        // VideoSourceConfig_<i+1>
    std::string sourceToken;  // VideoSource_<n>
    bool hasRotate = false;   // the configuration carries a Rotate element
    std::string rotateMode = "OFF";
    int degree = -1;  // -1: no Degree element
  };
  std::vector<SourceConfig> SourceConfigs() const;
  // Replaces the rotation of the configuration with this token; false when unknown.
  bool UpdateSourceConfig(const SourceConfig& values);

  // The basic imaging values of one video source.
  struct Imaging {
    float brightness = 50, colorSaturation = 50, contrast = 50, sharpness = 50;
  };
  // Index of a video source token ("VideoSource_<i+1>"), or -1.
  int SourceIndex(const std::string& token) const;
  Imaging GetImaging(size_t source) const;
  void SetImaging(size_t source, const Imaging& values);

  std::vector<bool> RelayStates() const;
  // Sets relay index (0-based) active or not; false when there is no such relay.
  bool SetRelay(size_t index, bool active);

  std::string User() const;
  std::string Password() const;
  void SetPassword(const std::string& password);

  // The scenario fault for service/operation, counting it; false when none applies (any more).
  bool TakeFault(const std::string& service, const std::string& operation, FaultSpec& fault);

  int64_t Reboots() const;
  void CountReboot();

  // Tokens shared by every profile's configurations.
  static constexpr const char* kVideoSourceToken = "VideoSource_1";
  static constexpr const char* kVideoSourceConfigToken = "VideoSourceConfig_1";
  static constexpr const char* kAudioSourceToken = "AudioSource_1";
  static constexpr const char* kAudioSourceConfigToken = "AudioSourceConfig_1";
  static constexpr const char* kAudioEncoderToken = "AudioEncoderConfig_1";
  static constexpr const char* kAudioOutputToken = "AudioOutput_1";
  static constexpr const char* kAudioOutputConfigToken = "AudioOutputConfig_1";
  static constexpr const char* kAudioDecoderToken = "AudioDecoderConfig_1";
  static constexpr const char* kPtzConfigToken = "PTZConfig_1";
  static constexpr const char* kPtzNodeToken = "PTZNode_1";
  static constexpr const char* kAnalyticsConfigToken = "VideoAnalyticsConfig_1";
  // Encoder configuration token of the profile at index i: "VideoEncoderConfig_<i+1>".
  static std::string EncoderToken(size_t index);
  static std::string RelayToken(size_t index);         // "RelayOutput_<i+1>"
  static std::string VideoSourceToken(size_t index);   // "VideoSource_<i+1>"
  static std::string DigitalInputToken(size_t index);  // "DigitalInput_<i+1>"

 private:
  Scenario scenario_;
  mutable std::mutex mutex_;
  std::chrono::system_clock::duration clockOffset_;
  TimeSettings time_;
  std::vector<ProfileSpec> profiles_;
  std::vector<bool> relays_;
  std::vector<SourceConfig> sourceConfigs_;
  std::vector<Imaging> imaging_;
  std::string user_;
  std::string password_;
  std::map<std::string, int> faultsTaken_;
  int64_t reboots_ = 0;
};

}  // namespace fakecam
