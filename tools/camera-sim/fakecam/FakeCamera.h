// A fake ONVIF camera for tests: one HTTP server on 127.0.0.1 answering the device, media, media2,
// events (pull point), PTZ, imaging, device-I/O and analytics services with SOAP 1.2 replies shaped
// like a real camera's, checking HTTP Digest and WS-Security UsernameToken digests against its own
// clock, recording every request, and misbehaving on cue as its scenario says.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam {

// Which authentication forms the camera accepts.
enum class AuthMode {
  None,    // every request is served without credentials
  Digest,  // HTTP Digest (RFC 2617, MD5, qop=auth) only; WS-Security headers are ignored
  Wsse,    // WS-Security UsernameToken PasswordDigest only
  Any,     // either a valid HTTP Digest answer or a valid UsernameToken
};

// Parses "none", "digest", "wsse", "any"; false for anything else.
bool ParseAuthMode(const std::string& text, AuthMode& mode);
const char* AuthModeName(AuthMode mode);

struct Options {
  std::string bindAddress = "127.0.0.1";  // loopback only: a test camera is never reachable from outside
  int port = 0;                           // 0: a free port chosen by the system
  std::string user = "admin";             // the one account the camera knows
  std::string password = "admin123";      // test fixture value; tests set their own
  AuthMode auth = AuthMode::Digest;       // what a factory camera with ONVIF users enabled does
  int64_t clockOffsetSeconds = 0;         // camera clock = host clock + this (skew of a real camera)
  // Accepted distance between a UsernameToken's Created and the camera clock. Cameras check the
  // token's age against their own clock with a few seconds of slack for network delay and the
  // one-second resolution of GetSystemDateAndTime; clients are expected to correct their clock by it.
  int wsseToleranceSeconds = 5;
  Scenario scenario;    // device identity and misbehaviour on cue
  std::string logPath;  // empty: no log file; else one JSON line per request
  int rtspPort = 554;   // port written into the default stream URIs
  // Stream URI of a profile (media1 and media2 GetStreamUri). Empty: DefaultStreamUri below.
  std::function<std::string(const std::string& profileToken, const std::string& streamPath)> streamUri;
  // PEM files of the certificate and key: when set, the camera serves HTTPS only (ONVIF over TLS).
  std::string tlsCertificatePath;
  std::string tlsKeyPath;
};

// "https://" when the camera serves TLS, else "http://".
std::string SchemeOf(const Options& options);

// rtsp://127.0.0.1:<rtspPort>/<streamPath>, the URI GetStreamUri returns unless Options::streamUri is set.
std::string DefaultStreamUri(const Options& options, const std::string& streamPath);

// One received request, as the camera saw it.
struct RequestRecord {
  int64_t sequence = 0;  // 1, 2, ... in arrival order
  std::string method;    // "POST", "GET"
  std::string path;      // "/onvif/device_service", "/onvif/events_service/sub/1"
  // By the request element's namespace: "device", "media", "media2", "events" (also PullMessages,
  // Renew, Unsubscribe), "ptz", "imaging", "deviceio", "analytics", or "" for an unknown one.
  std::string service;
  std::string soapAction;                      // action= of the Content-Type, or the SOAPAction header
  std::string operation;                       // local name of the Body's first element, e.g. "GetProfiles"
  std::map<std::string, std::string> headers;  // as received (Authorization included, for inspection)
  bool authorizationSent = false;              // an Authorization header was present
  std::string authorizationScheme;             // "Digest", "Basic" or "" (first word of Authorization)
  bool wsseSent = false;                       // the envelope carried a UsernameToken
  bool authenticated = false;                  // the request passed the camera's check
  int status = 0;         // HTTP status answered (0: no answer was given, -1: connection closed unanswered)
  std::string body;       // request body as received
  int openSessions = -1;  // a maker interface's open web sessions after the request (-1: it keeps none)
};

class FakeCameraServer;  // the HTTP side, private to the library

class FakeCamera {
 public:
  explicit FakeCamera(Options options = {});
  ~FakeCamera();  // stops when still running
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  // Binds and starts serving; false when the address cannot be bound. With the scenario's
  // refuse_tcp the camera reserves a free port but does not listen on it (connections are refused).
  bool Start();
  // Ends held requests (delays, never-answer, pull waits) and joins the server; bounded by about a second.
  void Stop();
  // The ONVIF HTTP port (valid after Start).
  int OnvifPort() const;
  // "http://127.0.0.1:<port>/onvif/device_service"
  std::string DeviceServiceUrl() const;
  // Every request received so far, in arrival order.
  std::vector<RequestRecord> RequestLog() const;
  // Requests whose operation local name equals operation.
  std::vector<RequestRecord> RequestsFor(const std::string& operation) const;
  // Waits (bounded) until at least count requests of operation were received.
  bool WaitForRequests(const std::string& operation, size_t count, std::chrono::milliseconds bound) const;
  void ClearRequestLog();
  // Queues a notification for every live pull-point subscription; a held PullMessages answers at once.
  void Notify(const Notification& notification);
  // Live pull-point subscriptions (created, not unsubscribed, not lapsed).
  int LiveSubscriptions() const;
  // Changes the password the camera checks from now on (a camera whose password was changed).
  void SetPassword(const std::string& password);
  // Current camera clock (host clock + offset, moved by SetSystemDateAndTime).
  std::chrono::system_clock::time_point CameraNow() const;
  const Options& GetOptions() const { return options_; }

 private:
  Options options_;
  std::unique_ptr<FakeCameraServer> server_;
};

}  // namespace fakecam
