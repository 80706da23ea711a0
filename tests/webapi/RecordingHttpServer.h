#pragma once
// A small HTTP server for the web-API tests: records every request exactly as it arrived and answers
// from a script. Binds 127.0.0.1 on a free port; every wait is bounded.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webapi_test {

struct RecordedRequest {
  std::string requestLine;               // "GET /x HTTP/1.0", without its line end
  std::vector<std::string> headerLines;  // each header line as sent, without its line end
  std::string body;                      // exactly Content-Length bytes when one was sent

  // Value of the first header with this field name (case ignored), or "<absent>".
  std::string Header(const std::string& name) const;
  // Number of header lines with this field name.
  int CountHeader(const std::string& name) const;
};

struct ScriptedReply {
  std::string bytes;      // sent as they stand
  bool silent = false;    // send nothing and keep the connection open until the client leaves
  bool holdOpen = false;  // after sending, keep the connection open until the client leaves
};

// A reply with a status line, header lines (each without line end) and a body; adds Content-Length
// unless a header line names one or omitLength is set.
ScriptedReply MakeReply(int status, const std::string& reason, std::vector<std::string> headers,
                        const std::string& body, bool omitLength = false);

// A listening socket on 127.0.0.1 at a free port with the thread that accepts its connections one at
// a time, hands each to the serve function and closes it afterwards.
class LoopbackServer {
 public:
  using ServeFunction = std::function<void(int connection)>;

  LoopbackServer();  // listens; throws std::runtime_error when it cannot
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Starts accepting (once the owner's state is ready).
  void Start(ServeFunction serve);
  // Wakes the accept loop and any wait on WakeFd, and joins the thread; idempotent.
  void Stop();
  int Port() const { return port_; }
  // Readable once Stop was called: a serve function's waits poll it beside the connection.
  int WakeFd() const { return wakeRead_; }

 private:
  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class RecordingHttpServer {
 public:
  using Script = std::function<ScriptedReply(const RecordedRequest& request, int index)>;

  explicit RecordingHttpServer(Script script);
  ~RecordingHttpServer();
  RecordingHttpServer(const RecordingHttpServer&) = delete;
  RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

  int Port() const { return server_.Port(); }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }
  // The requests received so far, in order.
  std::vector<RecordedRequest> Requests() const;
  // Waits until count requests have arrived or the time is up.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds within) const;

 private:
  void Serve(int connection);
  bool WaitReadable(int fd, int timeoutMs) const;

  Script script_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<RecordedRequest> requests_;
  LoopbackServer server_;  // last: its thread ends before the state above goes
};

// Server side of HTTP Digest: issues a challenge and checks an answer with OpenSSL's MD5.
struct DigestCheck {
  bool valid = false;    // the response matches user, password, method and uri
  std::string nc;        // the nonce count the client sent
  std::string uri;       // the uri member
  std::string username;  // the username member
};

// The WWW-Authenticate line of a challenge (without line end).
std::string DigestChallengeLine(const std::string& realm, const std::string& nonce);
// Checks the request's Authorization line against the challenge and the password.
DigestCheck CheckDigest(const RecordedRequest& request, const std::string& realm, const std::string& nonce,
                        const std::string& password);

// True when the request carries "Authorization: Basic" with exactly these credentials.
bool CheckBasic(const RecordedRequest& request, const std::string& user, const std::string& password);

}  // namespace webapi_test
