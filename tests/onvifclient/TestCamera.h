// A small ONVIF camera for the client library's tests: cpp-httplib on 127.0.0.1 with a free port,
// HTTP Digest / Basic / WS-Security checking, a clock offset, and scripted misbehaviour.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace onvif::test {

enum class CameraAuth { None, Digest, Basic, WsSecurity };

struct CameraRequest {
  std::string path, operation, authorization;
  bool usernameToken = false;
};

class TestCamera {
 public:
  struct Options {
    CameraAuth auth = CameraAuth::Digest;
    std::string user = "admin";
    std::string password = "secret";
    long long clockOffsetSeconds = 0;       // camera clock minus real UTC
    std::string replyOverride;              // when set, every answer is this text (status 200)
    std::size_t oversizeBytes = 0;          // when set, every answer is this many bytes of XML
    std::chrono::milliseconds pullHold{0};  // PullMessages waits this long (or until Release)
  };
  explicit TestCamera(Options options);
  ~TestCamera();

  int Port() const { return port_; }
  std::vector<CameraRequest> Requests() const;
  void ReleaseHeldRequests();         // ends every held PullMessages at once
  std::size_t UploadedBytes() const;  // size of the last accepted firmware upload

 private:
  std::string Handle(const std::string& path, const std::string& body, const std::string& authorization, int& status,
                     std::string& challenge);
  bool Authorized(const std::string& body, const std::string& authorization) const;

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<CameraRequest> requests_;
  std::size_t uploadedBytes_ = 0;
};

// A TCP port that accepts connections (in the kernel backlog) and never answers.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace onvif::test
