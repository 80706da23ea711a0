// The RTSP requests of a session whose media come interleaved in its own connection, on GStreamer's
// RTSP connection: one request and its reply at a time while the session is set up, then requests
// sent without waiting (keep-alives, whose replies the reader takes out of the stream, and TEARDOWN).
// A Digest or Basic challenge is answered with the client's credentials (on a new connection when
// the camera closes the one that brought the challenge), and every later request carries the answer.
#pragma once

#include <gst/rtsp/gstrtspconnection.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "httpauth/DigestAuth.h"

namespace rtspclient {

class RtspControl {
 public:
  using Clock = std::chrono::steady_clock;
  using Headers = std::vector<std::pair<GstRTSPHeaderField, std::string>>;

  enum class Reply {
    kOk,        // a 2xx reply
    kRedirect,  // a 3xx reply: the stream is elsewhere
    kFailed,    // no reply, or one that refuses (Error() says which)
  };

  // A session's time-out when its SETUP reply names none (the RTSP default).
  static constexpr std::chrono::seconds kDefaultSessionTimeout{60};

  RtspControl(std::string uri, std::string user, std::string password);
  ~RtspControl();
  RtspControl(const RtspControl&) = delete;
  RtspControl& operator=(const RtspControl&) = delete;

  // opens the TCP connection toward the URI's host and port
  bool Connect(Clock::time_point deadline);
  // sends a request and takes its reply into `reply` (initialised here, the caller unsets it); a
  // challenge is answered by sending the request again with credentials (once more for a stale nonce)
  Reply Request(GstRTSPMethod method, const std::string& uri, const Headers& headers, GstRTSPMessage& reply,
                Clock::time_point deadline);
  // sends a request, with the session and the credentials, without waiting for its reply
  bool Send(GstRTSPMethod method, const std::string& uri, Clock::time_point deadline);
  // writes bytes into the connection as they are (an interleaved RTCP packet)
  bool Write(const uint8_t* data, size_t size, Clock::time_point deadline);
  // the connection's socket descriptor, for reading the stream; -1 before Connect
  int Descriptor() const;
  // takes the session identifier and time-out from a SETUP reply's Session header
  void TakeSession(const GstRTSPMessage& reply);
  const std::string& SessionId() const { return sessionId_; }
  std::chrono::seconds SessionTimeout() const { return sessionTimeout_; }
  const std::string& Uri() const { return uri_; }
  // the status code of the last request's reply (0 when none came)
  int LastStatus() const { return lastStatus_; }
  // what went wrong last ("" when nothing did); never holds the credentials
  const std::string& Error() const { return error_; }

 private:
  GstRTSPMessage NewRequest(GstRTSPMethod method, const std::string& uri, const Headers& headers);
  bool SendMessage(GstRTSPMessage& request, Clock::time_point deadline);
  // reads messages until a reply (interleaved data and a server's own requests are skipped)
  bool ReceiveReply(GstRTSPMessage& reply, Clock::time_point deadline);
  // sends the request and takes its reply, the two together held to the deadline (each read alone
  // is bounded by GStreamer's connection, not a reply that trickles in)
  bool Exchange(GstRTSPMessage& request, GstRTSPMessage& reply, Clock::time_point deadline);
  // takes the challenge of a 401 reply; false when it offers nothing the client can answer
  bool TakeChallenge(const GstRTSPMessage& reply);
  void Fail(std::string what, GstRTSPResult result);
  // a fresh connection in place of the one the camera closed
  bool Reconnect(Clock::time_point deadline);
  // true when the reply says the camera closes the connection after it
  static bool ClosesAfter(const GstRTSPMessage& reply);

  std::string uri_;
  std::string user_;
  std::string password_;
  GstRTSPConnection* connection_ = nullptr;
  std::string sessionId_;
  std::chrono::seconds sessionTimeout_ = kDefaultSessionTimeout;
  // the challenge answered (its nonce counted per request), or Basic when that is all it offered
  bool answering_ = false;
  bool basic_ = false;
  webapi::DigestOffer offer_;
  uint32_t nonceCount_ = 0;
  int lastStatus_ = 0;
  std::string error_;
};

}  // namespace rtspclient
