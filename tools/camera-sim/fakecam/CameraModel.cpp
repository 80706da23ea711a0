/*
 * Holds what one simulated camera remembers between requests, filled once from its options and
 * then read and changed by the request handlers. Methods that touch changeable state hold mutex_
 * for the whole call and return copies, so a caller works on a snapshot and must write changes
 * back through a setter. The mutex is not recursive, so a method holding it must not call another
 * that locks. Sources, encoders and relays are known by position: their tokens are rebuilt from
 * the index, and a lookup compares those texts.
 */
#include "tools/camera-sim/fakecam/CameraModel.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace fakecam {

namespace {
// The RTSP path that serves an encoding ("H264" -> "h264").
std::string ToLowerText(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 may be,
  // hence the cast through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

CameraModel::CameraModel(const Options& options)
    : scenario_(options.scenario),
      clockOffset_(std::chrono::seconds(options.clockOffsetSeconds)),
      profiles_(options.scenario.profiles),
      relays_(static_cast<size_t>(std::max(0, options.scenario.relayOutputs)), false),
      imaging_(static_cast<size_t>(std::max(1, options.scenario.videoSources))),
      user_(options.user),
      password_(options.password) {
  // Even a scenario that asks for none gets one configuration, just as imaging_ gets at least one
  // source, so the modulo below never divides by zero.
  const int configs = std::max(1, options.scenario.videoSourceConfigs);
  for (int i = 0; i < configs; ++i) {
    SourceConfig config;
    config.token = "VideoSourceConfig_" + std::to_string(i + 1);
    // Configurations are dealt out over the sources in turn: with 2 sources and 3 configurations
    // they use VideoSource_1, VideoSource_2 and VideoSource_1 again.
    config.sourceToken = VideoSourceToken(static_cast<size_t>(i) % imaging_.size());
    config.hasRotate = options.scenario.rotation;
    sourceConfigs_.push_back(config);
  }
}

std::vector<CameraModel::SourceConfig> CameraModel::SourceConfigs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sourceConfigs_;
}

bool CameraModel::UpdateSourceConfig(const SourceConfig& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& config : sourceConfigs_) {
    if (config.token != values.token) continue;
    // Only the rotation fields are taken over; a different sourceToken in values is ignored, so a
    // configuration stays bound to its source.
    config.hasRotate = values.hasRotate;
    config.rotateMode = values.rotateMode;
    config.degree = values.degree;
    return true;
  }
  return false;
}

// The result is the index GetImaging and SetImaging expect. Check for -1 first: converted to
// size_t it becomes a huge index, and their at() throws std::out_of_range.
int CameraModel::SourceIndex(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < imaging_.size(); ++i)
    if (VideoSourceToken(i) == token) return static_cast<int>(i);
  return -1;
}

CameraModel::Imaging CameraModel::GetImaging(size_t source) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return imaging_.at(source);
}

void CameraModel::SetImaging(size_t source, const Imaging& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  imaging_.at(source) = values;
}

std::chrono::system_clock::time_point CameraModel::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::chrono::system_clock::now() + clockOffset_;
}

void CameraModel::SetClock(std::chrono::system_clock::time_point utc) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Storing the difference instead of the time keeps the camera clock running: a utc one hour
  // ahead of the host gives an offset of +1 h, which Now() adds to each later reading.
  clockOffset_ = utc - std::chrono::system_clock::now();
}

CameraModel::TimeSettings CameraModel::GetTimeSettings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return time_;
}

void CameraModel::SetTimeSettings(const TimeSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  time_ = settings;
}

std::vector<ProfileSpec> CameraModel::Profiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return profiles_;
}

bool CameraModel::UpdateEncoder(const std::string& encoderToken, const ProfileSpec& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < profiles_.size(); ++i) {
    if (EncoderToken(i) != encoderToken) continue;
    ProfileSpec& p = profiles_[i];
    // A stream served at the path of its codec follows the new codec, as a camera's does.
    if (p.streamPath == ToLowerText(p.encoding) && values.encoding != p.encoding &&
        (values.encoding == "H264" || values.encoding == "H265" || values.encoding == "MPEG4")) {
      // This must happen while p.encoding still holds the old codec. H264 at "h264" changed to
      // H265 moves to "h265", while a path that is not the lower-case codec name stays as it is.
      p.streamPath = ToLowerText(values.encoding);
    }
    p.encoding = values.encoding;
    p.width = values.width;
    p.height = values.height;
    p.frameRate = values.frameRate;
    p.bitrateKbps = values.bitrateKbps;
    p.govLength = values.govLength;
    p.quality = values.quality;
    p.constantBitRate = values.constantBitRate;
    return true;
  }
  return false;
}

std::vector<bool> CameraModel::RelayStates() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return relays_;
}

bool CameraModel::SetRelay(size_t index, bool active) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= relays_.size()) return false;
  relays_[index] = active;
  return true;
}

std::string CameraModel::User() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return user_;
}

std::string CameraModel::Password() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return password_;
}

void CameraModel::SetPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  password_ = password;
}

// Looks for an entry for this service first, such as "device/GetUsers", then for the bare
// operation name. Uses are counted per key, so a bare entry shares its count among all services.
// The fault argument is left untouched when the result is false.
bool CameraModel::TakeFault(const std::string& service, const std::string& operation, FaultSpec& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& key : {service + "/" + operation, operation}) {
    auto it = scenario_.faults.find(key);
    if (it == scenario_.faults.end()) continue;
    int& taken = faultsTaken_[key];
    // A limit of 0 or less means no limit. With times = 2 the first two calls get the fault and
    // the third gets false; a used-up service entry also ends the search, so the bare name is not
    // tried.
    if (it->second.times > 0 && taken >= it->second.times) return false;
    ++taken;
    fault = it->second;
    return true;
  }
  return false;
}

int64_t CameraModel::Reboots() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reboots_;
}

void CameraModel::CountReboot() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++reboots_;
}

std::string CameraModel::EncoderToken(size_t index) { return "VideoEncoderConfig_" + std::to_string(index + 1); }
std::string CameraModel::VideoSourceToken(size_t index) { return "VideoSource_" + std::to_string(index + 1); }
std::string CameraModel::RelayToken(size_t index) { return "RelayOutput_" + std::to_string(index + 1); }
std::string CameraModel::DigitalInputToken(size_t index) { return "DigitalInput_" + std::to_string(index + 1); }

}  // namespace fakecam
