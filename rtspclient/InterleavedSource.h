// The media of a session interleaved in its RTSP connection (RTP over TCP), set up and read by
// ourselves: DESCRIBE, a SETUP per stream the session takes and PLAY on the RTSP connection, then
// one thread that reads the connection in large reads and pushes each packet, without a copy, into
// the stream's pad (rtspsrc reads every packet with three calls and a poll). The session links its
// branches to the pads; GStreamer depayloads from there.
#pragma once

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rtspclient/RtcpReport.h"
#include "rtspclient/RtspControl.h"

namespace rtspclient {

class InterleavedSource {
 public:
  using Clock = RtspControl::Clock;
  // true: the stream with these RTP caps is set up
  using Chooser = std::function<bool(const GstStructure* caps)>;
  // Called once, on the reading thread, when the camera ends the stream (RTCP BYE) or the
  // connection; it must not stop the source (Stop waits for that very thread).
  using EndHandler = std::function<void(const std::string& reason)>;

  enum class Outcome {
    kReady,      // the streams are set up
    kFailed,     // Error() says why
    kElsewhere,  // the camera sends the client elsewhere: left to rtspsrc, which follows
  };

  // Reads of the connection go into blocks of this size; the packets of a block keep it alive until
  // the depayloaders let them go (a packet larger than a block gets a block of its own).
  static constexpr size_t kBlockBytes = 32 * 1024;
  // Receiver reports, which cameras that watch RTCP take as a sign of life (RFC 3550's interval).
  static constexpr std::chrono::seconds kReportInterval{5};
  // Bound of a request or report the reading thread sends (keep-alive, receiver report, TEARDOWN)
  // and of the TEARDOWN's reply. GStreamer's connection counts its time-outs in whole seconds, so a
  // write that blocks may take up to a second.
  static constexpr std::chrono::milliseconds kRequestBound{500};
  // A session whose camera sent no media packet for this long has ended, though its connection
  // stands (an encoder that froze). Cameras send a key frame at least every few seconds (smart
  // codecs stretch it to about 8 s, and send little or nothing between the key frames of a still
  // scene): this is a few seconds past the longest such gap. Keep-alive replies and RTCP do not count.
  static constexpr std::chrono::seconds kMediaSilenceBound{10};

  // true for the URIs this source speaks (plain rtsp://; TLS and tunnelled schemes are rtspsrc's)
  static bool Reads(const std::string& uri);

  InterleavedSource(std::string uri, std::string user, std::string password, EndHandler onEnded);
  ~InterleavedSource();
  InterleavedSource(const InterleavedSource&) = delete;
  InterleavedSource& operator=(const InterleavedSource&) = delete;

  // connects, describes and sets up the streams the chooser takes (bounded by the deadline)
  Outcome Prepare(Clock::time_point deadline, const Chooser& choose);
  // one source pad per stream set up, its caps and segment on it; the caller links them before Play
  std::vector<GstPad*> Pads() const;
  // PLAY, then the reading thread starts
  bool Play(Clock::time_point deadline);
  // sends TEARDOWN and stops the reading thread (no packet is pushed after it returns)
  void Stop();
  // what went wrong ("" when nothing did); never holds the credentials
  const std::string& Error() const { return error_.empty() ? control_.Error() : error_; }

 private:
  struct Stream {
    GstPad* pad = nullptr;
    uint8_t rtpChannel = 0;
    uint8_t rtcpChannel = 1;
    RtpReception reception;
    RtcpSenderNews news;
    Clock::time_point newsTime{};  // when the last sender report came
  };
  struct Block;

  enum class SetUpResult { kSetUp, kRefused, kFailed };
  // SETUP of one stream; a stream the camera refuses (and only that) is left out
  SetUpResult SetUp(const std::string& control, GstCaps* caps, Clock::time_point deadline);
  // a reply that came in the stream: tells how the keep-alives fare
  void TakeReply(int status, Clock::time_point now);
  void Read();
  // takes what the buffered bytes hold; false once a reply came after the TEARDOWN (its own, as a
  // rule)
  bool TakeUnits();
  // pushes a packet into its stream's pad, or reads its RTCP; false for the sender's goodbye
  bool Dispatch(uint8_t channel, size_t offset, size_t length);
  // a fresh block for the reading, with the unfinished unit of the old one moved in front
  void Renew(size_t needed);
  void SendReports(Clock::time_point now);
  void End(const std::string& reason);

  RtspControl control_;
  std::string error_;  // a fault of the description rather than of a request
  EndHandler onEnded_;
  std::string playUri_;
  std::vector<std::unique_ptr<Stream>> streams_;
  // what arrives on each interleaved channel: stream index * 2, + 1 for its RTCP; -1 for nothing of ours
  std::array<int16_t, 256> byChannel_{};
  uint32_t ourSsrc_ = 0;
  std::string cname_;

  Block* block_ = nullptr;  // reading thread only, from Play on
  size_t begin_ = 0;        // first byte of the block not taken yet
  size_t end_ = 0;          // one past the last byte read into the block
  Clock::time_point start_{};
  GstClockTime arrival_ = 0;       // of the bytes read last, from start_ on
  Clock::time_point lastRead_{};   // reading thread only: when the bytes read last came
  Clock::time_point lastMedia_{};  // reading thread only: when the last media packet came
  int stopFd_ = -1;                // an eventfd that Stop writes, to wake the reading thread
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  // reading thread only: when Stop woke it, the TEARDOWN it sent and how long its reply may take
  std::optional<Clock::time_point> teardownBy_;
  bool ended_ = false;  // reading thread only: the end handler ran
  // reading thread only: GET_PARAMETER, the keep-alive RTSP names, until a camera refuses it
  GstRTSPMethod keepAlive_ = GST_RTSP_GET_PARAMETER;
  Clock::time_point nextKeepAlive_{};
};

}  // namespace rtspclient
