#include "rtspclient/RtspControl.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "httpauth/RtspUri.h"
#include "rtspclient/DeadlineWatch.h"

namespace rtspclient {

using webapi::RtspUri;

namespace {

constexpr std::string_view kTimeoutParameter = "timeout=";
// Named on every request: a few cameras refuse requests without one.
constexpr const char* kUserAgent = "TnvRTSP_Client";
constexpr const char* kCloseToken = "close";  // "Connection: close": the camera closes after its reply
// Challenges one reply may carry (Digest with SHA-256 and MD5, Basic, and some to spare).
constexpr int kMaxChallenges = 8;
constexpr int kStatusRedirectFirst = 300;
constexpr int kStatusErrorFirst = 400;

// The longest reply body taken: a stream description or a parameter reply is a few kilobytes.
// GStreamer's connection would otherwise allocate whatever Content-Length a camera names (up to
// about 4 GB) before the first byte of the body arrives.
constexpr guint kMaxReplyBodyBytes = 1024 * 1024;

// GStreamer's RTSP connection takes a time-out of 0 for none at all (and waits in whole seconds):
// a deadline already past still gets the shortest bounded wait, never one without end.
constexpr gint64 kShortestWaitMicroseconds = 1;

// With 2.5 s left this gives 2500000; a deadline 3 ms past gives -3000, which the maximum turns
// into 1.
gint64 MicrosecondsLeft(RtspControl::Clock::time_point deadline) {
  const auto left = deadline - RtspControl::Clock::now();
  return std::max<gint64>(kShortestWaitMicroseconds,
                          std::chrono::duration_cast<std::chrono::microseconds>(left).count());
}

}  // namespace

RtspControl::RtspControl(std::string uri, std::string user, std::string password)
    : uri_(std::move(uri)), user_(std::move(user)), password_(std::move(password)) {}

RtspControl::~RtspControl() {
  if (connection_ != nullptr) {
    gst_rtsp_connection_close(connection_);
    gst_rtsp_connection_free(connection_);
  }
}

void RtspControl::Fail(std::string what, GstRTSPResult result) {
  if (result != GST_RTSP_OK) {
    gchar* text = gst_rtsp_strresult(result);
    what += std::string(": ") + text;
    g_free(text);
  }
  error_ = std::move(what);
}

bool RtspControl::Connect(Clock::time_point deadline) {
  GstRTSPUrl* url = nullptr;
  if (gst_rtsp_url_parse(uri_.c_str(), &url) != GST_RTSP_OK || url == nullptr) {
    error_ = "the stream address is no RTSP URI";
    return false;
  }
  const GstRTSPResult created = gst_rtsp_connection_create(url, &connection_);
  gst_rtsp_url_free(url);
  if (created != GST_RTSP_OK) {
    Fail("no RTSP connection", created);
    return false;
  }
  // The Session header is ours to add: one owner, and none before SETUP.
  gst_rtsp_connection_set_remember_session_id(connection_, FALSE);
  gst_rtsp_connection_set_content_length_limit(connection_, kMaxReplyBodyBytes);
  const GstRTSPResult connected = gst_rtsp_connection_connect_usec(connection_, MicrosecondsLeft(deadline));
  if (connected != GST_RTSP_OK) {
    Fail("cannot connect to " + RtspUri::Host(uri_) + ":" + std::to_string(RtspUri::Port(uri_)), connected);
    return false;
  }
  return true;
}

// Only the connection is replaced: session id and challenge state stay, so the repeated request
// goes out with its answer.
bool RtspControl::Reconnect(Clock::time_point deadline) {
  gst_rtsp_connection_close(connection_);
  gst_rtsp_connection_free(connection_);
  connection_ = nullptr;
  return Connect(deadline);
}

bool RtspControl::ClosesAfter(const GstRTSPMessage& reply) {
  gchar* value = nullptr;
  return gst_rtsp_message_get_header(&reply, GST_RTSP_HDR_CONNECTION, &value, 0) == GST_RTSP_OK && value != nullptr &&
         g_ascii_strcasecmp(value, kCloseToken) == 0;
}

int RtspControl::Descriptor() const {
  GSocket* socket = connection_ != nullptr ? gst_rtsp_connection_get_read_socket(connection_) : nullptr;
  return socket != nullptr ? g_socket_get_fd(socket) : -1;
}

// The caller owns the message; SendMessage unsets it whether or not the send worked. Each message
// with a Digest answer uses up one nonce count, so a retry needs a newly built one.
GstRTSPMessage RtspControl::NewRequest(GstRTSPMethod method, const std::string& uri, const Headers& headers) {
  GstRTSPMessage request = {};
  gst_rtsp_message_init_request(&request, method, uri.c_str());
  for (const auto& [field, value] : headers) gst_rtsp_message_add_header(&request, field, value.c_str());
  gst_rtsp_message_add_header(&request, GST_RTSP_HDR_USER_AGENT, kUserAgent);
  if (!sessionId_.empty()) gst_rtsp_message_add_header(&request, GST_RTSP_HDR_SESSION, sessionId_.c_str());
  if (answering_) {
    // The digest covers the method and the URI, so uri has to be the very string on the request
    // line. The count is 1 for the first answer to a newly taken challenge.
    const std::string answer =
        basic_ ? webapi::BasicAnswer(user_, password_)
               : webapi::DigestAnswer(offer_, gst_rtsp_method_as_text(method), uri, user_, password_, ++nonceCount_);
    gst_rtsp_message_add_header(&request, GST_RTSP_HDR_AUTHORIZATION, answer.c_str());
  }
  return request;
}

bool RtspControl::SendMessage(GstRTSPMessage& request, Clock::time_point deadline) {
  const GstRTSPResult sent = gst_rtsp_connection_send_usec(connection_, &request, MicrosecondsLeft(deadline));
  gst_rtsp_message_unset(&request);
  if (sent != GST_RTSP_OK) Fail("cannot send the request", sent);
  return sent == GST_RTSP_OK;
}

bool RtspControl::Send(GstRTSPMethod method, const std::string& uri, Clock::time_point deadline) {
  if (connection_ == nullptr) return false;
  GstRTSPMessage request = NewRequest(method, uri, {});
  return SendMessage(request, deadline);
}

bool RtspControl::Write(const uint8_t* data, size_t size, Clock::time_point deadline) {
  if (connection_ == nullptr) return false;
  const GstRTSPResult written =
      gst_rtsp_connection_write_usec(connection_, data, static_cast<guint>(size), MicrosecondsLeft(deadline));
  return written == GST_RTSP_OK;
}

// Returns the first response and drops what comes before it, such as interleaved data or a request
// from the camera. On true the reply is the caller's to unset; on false it is already unset.
bool RtspControl::ReceiveReply(GstRTSPMessage& reply, Clock::time_point deadline) {
  while (true) {
    gst_rtsp_message_init(&reply);
    const GstRTSPResult received = gst_rtsp_connection_receive_usec(connection_, &reply, MicrosecondsLeft(deadline));
    if (received != GST_RTSP_OK) {
      gst_rtsp_message_unset(&reply);
      Fail(received == GST_RTSP_ETIMEOUT ? "no RTSP reply within the time-out" : "no RTSP reply", received);
      return false;
    }
    if (gst_rtsp_message_get_type(&reply) == GST_RTSP_MESSAGE_RESPONSE) return true;
    gst_rtsp_message_unset(&reply);
    // A camera that streams (or asks) without ever replying holds no request past its deadline.
    if (Clock::now() >= deadline) {
      Fail("no RTSP reply within the time-out", GST_RTSP_OK);
      return false;
    }
  }
}

bool RtspControl::Exchange(GstRTSPMessage& request, GstRTSPMessage& reply, Clock::time_point deadline) {
  DeadlineWatch watch(Descriptor(), deadline);
  const bool answered = SendMessage(request, deadline) && ReceiveReply(reply, deadline);
  if (!answered && watch.Fired()) Fail("no RTSP reply within the time-out", GST_RTSP_OK);
  return answered;
}

// Gathers the challenges and prefers a usable Digest offer to Basic. State changes only when one
// of them can be answered; on false the earlier offer stays in place.
bool RtspControl::TakeChallenge(const GstRTSPMessage& reply) {
  std::string values[kMaxChallenges];
  int count = 0;
  bool basic = false;
  for (int index = 0; count < kMaxChallenges; ++index) {
    gchar* value = nullptr;
    if (gst_rtsp_message_get_header(&reply, GST_RTSP_HDR_WWW_AUTHENTICATE, &value, index) != GST_RTSP_OK) break;
    values[count++] = value;
    basic = basic || webapi::OffersBasic(value);
  }
  webapi::DigestOffer offer;
  if (webapi::ChooseDigestOffer(values, static_cast<size_t>(count), offer)) {
    offer_ = std::move(offer);
    nonceCount_ = 0;
    basic_ = false;
  } else if (basic) {
    basic_ = true;
  } else {
    return false;
  }
  answering_ = true;
  return true;
}

RtspControl::Reply RtspControl::Request(GstRTSPMethod method, const std::string& uri, const Headers& headers,
                                        GstRTSPMessage& reply, Clock::time_point deadline) {
  gst_rtsp_message_init(&reply);
  lastStatus_ = 0;
  if (connection_ == nullptr) return Reply::kFailed;
  // Answers sent for this request: one to a challenge it met first (a camera may give a new nonce
  // for every request), and one more when the camera says that nonce went stale while the
  // credentials were right. The same challenge again is a refusal.
  int answers = 0;
  while (true) {
    gst_rtsp_message_unset(&reply);
    GstRTSPMessage request = NewRequest(method, uri, headers);
    if (!Exchange(request, reply, deadline)) return Reply::kFailed;
    GstRTSPStatusCode code = GST_RTSP_STS_INVALID;
    const gchar* reason = nullptr;
    gst_rtsp_message_parse_response(&reply, &code, &reason, nullptr);
    lastStatus_ = code;
    if (code == GST_RTSP_STS_UNAUTHORIZED && !user_.empty()) {
      const bool wasAnswering = answering_;
      const bool wasBasic = basic_;
      const std::string usedNonce = offer_.nonce;
      if (TakeChallenge(reply)) {
        const bool renewal = !basic_ && offer_.stale;
        const bool fresh = !wasAnswering || (!basic_ && (wasBasic || offer_.nonce != usedNonce));
        if ((answers == 0 && (fresh || renewal)) || (answers == 1 && renewal)) {
          ++answers;
          // Some cameras close the connection with their challenge: the answer goes on a new one.
          if (ClosesAfter(reply) && !Reconnect(deadline)) return Reply::kFailed;
          continue;
        }
      }
    }
    if (code < kStatusRedirectFirst) return Reply::kOk;
    if (code < kStatusErrorFirst) return Reply::kRedirect;
    error_ = std::string(gst_rtsp_method_as_text(method)) + " answered " + std::to_string(code) + " " +
             (reason != nullptr ? reason : "");
    return Reply::kFailed;
  }
}

void RtspControl::TakeSession(const GstRTSPMessage& reply) {
  gchar* value = nullptr;
  if (gst_rtsp_message_get_header(&reply, GST_RTSP_HDR_SESSION, &value, 0) != GST_RTSP_OK || value == nullptr) return;
  // "identifier[;timeout=seconds]"
  const std::string_view text(value);
  const size_t semicolon = text.find(';');
  // For "12345678;timeout=60" the semicolon is at 8, so the id is the first 8 characters; the
  // parameter is found at 9 and its number read from 17, giving 60. Without a semicolon the whole
  // value is the id, and the search starts at the end and finds nothing.
  sessionId_ = std::string(text.substr(0, semicolon));
  const size_t timeout = text.find(kTimeoutParameter, semicolon == std::string_view::npos ? text.size() : semicolon);
  if (timeout != std::string_view::npos) {
    const long seconds = std::strtol(value + timeout + kTimeoutParameter.size(), nullptr, 10);
    // A zero, negative or unreadable number keeps the timeout held so far.
    if (seconds > 0) sessionTimeout_ = std::chrono::seconds(seconds);
  }
}

}  // namespace rtspclient
