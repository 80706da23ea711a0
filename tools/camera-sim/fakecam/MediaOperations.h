// Media (trt, media1) operations of the fake camera, and the profile helpers media2 shares.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam {

class OperationTable;
struct OperationContext;

class MediaOperations {
 public:
  // Adds every media1 operation to the table.
  static void Register(OperationTable& table);

  // Index of the profile with this token, or -1.
  static int ProfileIndex(const std::vector<ProfileSpec>& profiles, const std::string& token);
  // Index of the profile whose encoder configuration has this token, or -1.
  static int EncoderIndex(const std::vector<ProfileSpec>& profiles, const std::string& token);
  // Resolutions an encoder offers: the standard sizes up to the profile's original size.
  static std::vector<std::pair<int, int>> Resolutions(const OperationContext& context, size_t profileIndex);
  // Stream URI of a profile (Options::streamUri, else the default rtsp://127.0.0.1:<rtsp port>/<path>).
  static std::string StreamUri(const OperationContext& context, const ProfileSpec& profile);
  // tt: configuration bodies shared by media1 and media2 (without the enclosing element).
  static std::string VideoSourceConfigurationBody();
  // One kept video source configuration, as element (with its token) of the given name.
  static std::string VideoSourceConfigurationXml(const std::string& element, const CameraModel::SourceConfig& config);
  static std::string AudioSourceConfigurationBody();
  static std::string AudioEncoderConfigurationBody();
  static std::string AnalyticsConfigurationBody();
  static std::string PtzConfigurationBody();
  static std::string MulticastBody();
};

}  // namespace fakecam
