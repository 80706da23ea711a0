// A camera's RTSP server in a few lines of script: it listens on 127.0.0.1, takes a connection (and
// the next once that one closed),
// answers each request with what the test's handler says (and raw bytes after it when asked),
// records every request and every interleaved packet the client sends, and lets the test write
// raw bytes into the connection or close it. Odd cameras are scripted here; the simulator's
// GStreamer server only behaves well.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rtspclient::test {

// One request as the server read it.
struct RtspRequest {
  std::string method;
  std::string uri;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;

  // the first header of that name (any case), "" when there is none
  std::string Header(std::string_view name) const;
};

// One interleaved packet the client wrote.
struct InterleavedPacket {
  uint8_t channel = 0;
  std::string bytes;
};

// What the handler answers a request with.
struct ScriptedReply {
  std::string text{};   // the whole reply; empty: no reply at all (a camera that stays silent)
  std::string after{};  // raw bytes written right behind the reply
  bool close = false;   // the connection is closed once the reply (if any) is written
};

class ScriptedRtspServer {
 public:
  using Clock = std::chrono::steady_clock;
  using Handler = std::function<ScriptedReply(const RtspRequest&)>;

  // listens at once; the handler runs on the server's thread
  explicit ScriptedRtspServer(Handler handler);
  // closes the connection and the listener and joins the thread
  ~ScriptedRtspServer();
  ScriptedRtspServer(const ScriptedRtspServer&) = delete;
  ScriptedRtspServer& operator=(const ScriptedRtspServer&) = delete;

  int Port() const { return port_; }
  // "rtsp://127.0.0.1:PORT/" + path
  std::string Uri(std::string_view path) const;
  // writes bytes into the connection as they are; false before a client connected or once closed
  bool Write(std::string_view bytes);
  // closes the connection (the client reads its end)
  void Close();
  // connections accepted so far
  int Connections() const;
  std::vector<RtspRequest> Requests() const;
  std::vector<InterleavedPacket> Packets() const;
  // waits until the condition holds over what was recorded, at most `bound`
  bool WaitFor(std::chrono::milliseconds bound,
               const std::function<bool(const std::vector<RtspRequest>&, const std::vector<InterleavedPacket>&)>&
                   condition) const;

  // A reply with the request's CSeq, the extra header lines (each ending in "\r\n") and a body.
  static std::string Reply(const RtspRequest& request, int status, std::string_view reason,
                           std::string_view headers = {}, std::string_view body = {});
  // An interleaved packet as it goes on the wire: '$', channel, 16-bit length, the bytes.
  static std::string Frame(uint8_t channel, std::string_view bytes);

 private:
  void Serve();
  // serves one connection until it ends; true when the destructor woke the thread
  bool ServeConnection(int client);
  // reads requests and packets out of the bytes read; false when the connection is to close
  bool Take(std::string& pending);
  bool WriteLocked(std::string_view bytes);

  Handler handler_;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd the destructor writes, to end the server's thread
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int client_ = -1;
  bool closed_ = false;
  int connections_ = 0;
  std::vector<RtspRequest> requests_;
  std::vector<InterleavedPacket> packets_;
  std::thread thread_;
};

}  // namespace rtspclient::test
