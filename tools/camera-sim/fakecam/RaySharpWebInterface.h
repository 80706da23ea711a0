// A RaySharp camera's JSON interface: POST "/API/..." requests. The login answers an HTTP Digest
// challenge and opens a session (a CSRF token in "X-csrftoken" and a cookie); every later request
// must carry both, else it is challenged again. Its session table has a fixed size: once it is full
// a login is refused until a session is closed by "/API/Web/Logout" (sessions never lapse here). It
// keeps channel CH1's main and sub stream, their ranges, the image control (rotation, mirroring),
// the daylight-saving switch and the clock; a write outside the ranges answers "result":"failed"
// and changes nothing. Every reply tells how many sessions are open after it.
#pragma once

#include <json/json.h>

#include <deque>
#include <mutex>
#include <string>

#include "tools/camera-sim/fakecam/DigestAuthenticator.h"
#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace fakecam {

class RaySharpWebInterface : public MakerWebInterface {
 public:
  RaySharpWebInterface();
  const char* Name() const override { return "raysharp"; }
  bool Serves(const std::string& path) const override;
  WebReply Handle(const WebRequest& request, const WebAccount& account) override;

  // The channel object of the main (0) or sub (1) stream.
  Json::Value Stream(int index) const;
  Json::Value Image() const;
  Json::Value DateTime() const;  // the last date-and-time write's data ("null" before one)
  int OpenSessions() const;

 private:
  struct Session {
    std::string token, cookie;
  };
  WebReply Exchange(const WebRequest& request, const WebAccount& account);
  WebReply Login(const WebRequest& request, const WebAccount& account);
  bool InSession(const WebRequest& request) const;
  WebReply Answer(const std::string& path, const std::string& body);
  WebReply SetStream(int index, const Json::Value& body);
  WebReply SetImage(const Json::Value& body);
  Json::Value Range(int index) const;

  mutable std::mutex mutex_;
  DigestAuthenticator digest_;
  std::deque<Session> sessions_;
  Json::Value streams_[2];
  Json::Value image_;
  bool dst_ = false;
  Json::Value dateTime_;
};

}  // namespace fakecam
