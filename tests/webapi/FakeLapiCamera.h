#pragma once
// A LAPI camera for the tests: the LAPI resources of the fake camera behind HTTP Digest, over the
// recording server, so that every request can be inspected exactly as it arrived.

#include <map>
#include <string>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"
#include "tools/camera-sim/fakecam/LapiResources.h"

namespace webapi_test {

// The LAPI resources of channel 0 (and the stream details of channel 1) the tests serve.
inline constexpr const char* kPatrols = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols";
inline constexpr const char* kPtzCaps = "/LAPI/V1.0/Channels/0/PTZ/Capabilities";
inline constexpr const char* kWorking = "/LAPI/V1.0/Channels/0/Smart/WorkingStatus";
inline constexpr const char* kRule = "/LAPI/V1.0/Channels/0/Smart/ObjTrack/Rule";
inline constexpr const char* kDetail = "/LAPI/V1.0/Channels/0/Media/Video/Streams/DetailInfos";
inline constexpr const char* kDetail1 = "/LAPI/V1.0/Channels/1/Media/Video/Streams/DetailInfos";
inline constexpr const char* kEnhance = "/LAPI/V1.0/Channels/0/Image/Enhance";
inline constexpr const char* kCaps = "/LAPI/V1.0/Channels/0/Media/Video/Capabilities";
inline constexpr const char* kMode = "/LAPI/V1.0/Channels/0/Media/Video/Mode";
inline constexpr const char* kInterfaces = "/LAPI/V1.0/Channels/0/Network/Interfaces";

class FakeLapiCamera {
 public:
  static constexpr const char* kUser = "admin";
  static constexpr const char* kPassword = "lapi-secret";
  static constexpr const char* kRealm = "LAPI camera";
  static constexpr const char* kNonce = "a1b2c3d4e5f60718";

  explicit FakeLapiCamera(std::map<std::string, std::string> documents);

  int Port() const { return server_.Port(); }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  fakecam::LapiResources& Resources() { return resources_; }
  // The requests that passed the Digest check (method and path), in order.
  std::vector<std::string> Answered() const;

 private:
  fakecam::LapiResources resources_;
  RecordingHttpServer server_;
};

// "GET /path" of a recorded request line.
std::string MethodAndPath(const RecordedRequest& request);

}  // namespace webapi_test
