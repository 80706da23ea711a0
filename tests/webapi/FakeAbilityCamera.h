#pragma once
// An Ability camera for the tests: the camera's CGI programs (fakecam's Ability web interface, the
// one camera-sim serves) on one port that speaks HTTPS with the test certificate when it has HTTPS,
// and plain HTTP on the same port. Every request is recorded; every wait is bounded.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"
#include "tools/camera-sim/fakecam/AbilityWebInterface.h"

namespace webapi_test {

struct AbilityRequest {
  bool secure = false;    // arrived over TLS
  std::string method;     // "GET", "POST"
  std::string target;     // path and query
  std::string sessionId;  // the "Sessionid" header, "<absent>" without one
};

class FakeAbilityCamera {
 public:
  static constexpr const char* kUser = "admin";
  static constexpr const char* kPassword = "ability-pw";
  static constexpr const char* kSession = "ab12";

  // https: TLS clients get the test certificate; plain clients are served either way.
  FakeAbilityCamera(bool https, std::map<std::string, std::string> parameters);
  ~FakeAbilityCamera();
  FakeAbilityCamera(const FakeAbilityCamera&) = delete;
  FakeAbilityCamera& operator=(const FakeAbilityCamera&) = delete;

  int Port() const { return server_.Port(); }
  std::vector<AbilityRequest> Requests() const;
  std::map<std::string, std::string> Parameters() const;
  // The login's session text as the camera writes it (after "SessionID=").
  void SetSessionText(const std::string& text);
  // The certificate a client must trust to stay on HTTPS.
  static std::string CertificateFile();

 private:
  void Serve(int connection);
  std::string Answer(const AbilityRequest& request);

  bool https_;
  void* tls_ = nullptr;  // SSL_CTX
  fakecam::AbilityWebInterface camera_;
  mutable std::mutex mutex_;
  std::vector<AbilityRequest> requests_;
  LoopbackServer server_;  // last: its thread ends before the state above goes
};

}  // namespace webapi_test
