#pragma once
// A LAPI camera for the tests: the LAPI resources of the fake camera behind HTTP Digest, over the
// recording server, so that every request can be inspected exactly as it arrived.

#include <map>
#include <string>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"
#include "tools/camera-sim/fakecam/LapiResources.h"

namespace webapi_test {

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
