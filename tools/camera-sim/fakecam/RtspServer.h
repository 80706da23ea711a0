// The simulator's RTSP server on libgstrtspserver: ONVIF media factories serving a live test
// picture as H.264 ("/h264"), H.265 ("/h265") and MPEG-4 Part 2 ("/mpeg4"), each with G.711 mu-law audio and an ONVIF
// metadata stream carrying motion documents; an ONVIF audio back channel whose received bytes are
// recorded; HTTP-Digest-style RTSP authentication with the simulator's user.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GstRTSPServer GstRTSPServer;
typedef struct _GstRTSPMountPoints GstRTSPMountPoints;

namespace fakecam {

struct RtspServerConfig {
  std::string address = "127.0.0.1";  // bind address
  int port = 0;                       // 0: a free port chosen by the system
  std::string user = "admin";         // empty: no authentication
  std::string password = "admin";
  int width = 640;  // served picture size
  int height = 360;
  int framerate = 25;                               // frames per second; one key frame per second
  std::chrono::milliseconds metadataInterval{500};  // between motion documents
  // H.264 as a camera sends it (benchmarks): moving content at about 4 Mbit/s, one slice per
  // frame, a key frame every two seconds with its parameter sets once; off: the light stream of
  // the tests (few bytes, several slices per frame, a key frame every second).
  bool cameraLike = false;
  // A session that no request of its client refreshed for this long ends, as a camera's does (its
  // Session header tells the client), whatever the transport and however much it streams; RTCP
  // reports do not count, as with cameras that watch requests only. Swept once a second.
  std::chrono::seconds sessionTimeout{60};
  // When set: the first media the server makes stops sending its streams this long after it was
  // made, while its connection, its RTCP and its replies go on (a camera whose encoder froze); the
  // media of later sessions stream on.
  std::chrono::milliseconds mediaStallAfter{0};
  std::string backChannelFile;  // when set, every byte received on back channels is appended here too
  // told the lower transport of every stream a client sets up (on the server's thread); may be empty
  std::function<void(const std::string& transport)> onStreamSetUp;
};

class RtspServer {
 public:
  static constexpr std::string_view kH264Path = "/h264";    // H.264 video, mu-law audio, metadata
  static constexpr std::string_view kH265Path = "/h265";    // H.265 video, mu-law audio, metadata
  static constexpr std::string_view kMpeg4Path = "/mpeg4";  // MPEG-4 Part 2 video, mu-law audio, metadata

  explicit RtspServer(RtspServerConfig config);
  ~RtspServer();
  RtspServer(const RtspServer&) = delete;
  RtspServer& operator=(const RtspServer&) = delete;

  // binds and starts serving; false when the port cannot be bound
  bool Start();
  // closes every session and stops serving
  void Stop();
  // the bound port (0 before Start)
  int Port() const { return port_; }
  // "rtsp://address:port" + path, without credentials
  std::string Uri(std::string_view path) const;
  const RtspServerConfig& Config() const { return config_; }

  // every byte received on back channels so far, in arrival order
  std::vector<uint8_t> BackChannelBytes();
  // waits (bounded) until at least count bytes were received on back channels
  bool WaitBackChannelBytes(size_t count, std::chrono::milliseconds bound);
  // back-channel sessions set up and not yet torn down
  int OpenBackChannels();
  // waits (bounded) until no back-channel session is open
  bool WaitBackChannelsClosed(std::chrono::milliseconds bound);
  // number of RTSP sessions that were set up (all paths)
  int SessionsServed();
  // the lower transport of every stream set up so far, in order: "udp", "udp-multicast" or "tcp"
  std::vector<std::string> StreamTransports();

  // called from the server's threads
  void RecordBackChannel(const uint8_t* data, size_t length);
  void BackChannelOpened();
  void BackChannelClosed();
  void SessionServed();
  void StreamSetUp(const std::string& transport);
  // a request carried the session: it lives on for another time-out
  void SessionRefreshed(const std::string& sessionId);
  // true when the session went a whole time-out without a request
  bool SessionExpired(const std::string& sessionId);
  // ends the sessions past their time-out (on the server's thread, once a second)
  void SweepSessions();

 private:
  // the live test picture as the start of a launch line, up to and including its last "!"
  std::string TestPicture() const;
  void AddMount(GstRTSPMountPoints* mounts, std::string_view path, const std::string& video);

  RtspServerConfig config_;
  int port_ = 0;
  GMainContext* context_ = nullptr;  // of the server thread
  GMainLoop* loop_ = nullptr;
  GstRTSPServer* server_ = nullptr;
  unsigned sourceId_ = 0;
  unsigned sweepId_ = 0;  // the timer that ends the sessions past their time-out
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> backChannel_;
  int backChannelFd_ = -1;  // config_.backChannelFile, opened with the first byte
  int openBackChannels_ = 0;
  int sessions_ = 0;
  std::vector<std::string> transports_;
  std::map<std::string, std::chrono::steady_clock::time_point> refreshed_;  // by session identifier
};

}  // namespace fakecam
