// The client's own RTSP requests and interleaved reading against cameras that behave oddly, each a
// few lines of script: every kind of challenge, refusals, silence, redirects, channels of the
// camera's choosing, packets split or mixed with replies and noise, RTCP from the camera, and the
// ways a stream ends.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "httpauth/DigestAuth.h"
#include "httpauth/HttpEncoding.h"
#include "httpauth/MD5.h"
#include "rtspclient/GstRuntime.h"
#include "rtspclient/InterleavedSource.h"
#include "rtspclient/RtspClient.h"
#include "rtspclient/RtspControl.h"
#include "rtspclient/RtspSession.h"
#include "tests/rtspclient/ScriptedRtspServer.h"

namespace rtspclient {
namespace {

using namespace std::chrono_literals;
using test::InterleavedPacket;
using test::RtspRequest;
using test::ScriptedReply;
using test::ScriptedRtspServer;
using Clock = std::chrono::steady_clock;
using Requests = std::vector<RtspRequest>;
using Packets = std::vector<InterleavedPacket>;

constexpr const char* kUser = "operator";
constexpr const char* kPassword = "Odd-cam-7";
constexpr const char* kRealm = "IP Camera";
constexpr auto kSetUpBound = 5s;       // a whole set-up against a local server
constexpr auto kSilenceSlack = 500ms;  // past a deadline, until a silent camera counts as failed
// A read's time-out on GStreamer's RTSP connection counts whole seconds.
constexpr auto kSocketTimeoutStep = 1s;
constexpr auto kSplitPause = 20ms;  // between the pieces of a split packet, so that they arrive apart
constexpr auto kEventBound = 2s;    // for what follows at once from a write of the camera

// Parameters of an "Authorization: Digest ..." value, quotes taken off.
std::map<std::string, std::string> DigestParameters(std::string_view value) {
  std::map<std::string, std::string> parameters;
  if (value.substr(0, 7) != "Digest ") return parameters;
  size_t i = 7;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == ',')) ++i;
    const size_t equals = value.find('=', i);
    if (equals == std::string_view::npos) break;
    const std::string name(value.substr(i, equals - i));
    i = equals + 1;
    size_t end = 0;
    if (i < value.size() && value[i] == '"') {
      end = value.find('"', ++i);
      if (end == std::string_view::npos) end = value.size();
      parameters[name] = std::string(value.substr(i, end - i));
      i = end + 1;
    } else {
      end = std::min(value.find(',', i), value.size());
      parameters[name] = std::string(value.substr(i, end - i));
      i = end;
    }
  }
  return parameters;
}

std::string Hex(const webapi::HexDigest& digest) { return std::string(digest.data(), digest.size() - 1); }

std::string Md5Hex(std::string_view text) { return webapi::BytesToHex(webapi::Md5Of(text)); }

// The camera's side of a challenge: 401 until a request carries the right answer to its nonce.
struct AuthCamera {
  enum class Scheme { kDigest, kDigestQop, kBasic };
  Scheme scheme = Scheme::kDigest;
  std::string password = kPassword;
  bool staleOnce = false;          // the first right answer is told that its nonce went stale
  bool closes = false;             // a challenge closes the connection (and says so)
  bool newNonceEachGrant = false;  // every granted request is followed by a fresh nonce, not stale
  std::string nonce = "4e6f6e6365";
  int grants = 0;

  std::string Challenge(bool stale) const {
    if (scheme == Scheme::kBasic) return std::string("WWW-Authenticate: Basic realm=\"") + kRealm + "\"\r\n";
    return std::string("WWW-Authenticate: Digest realm=\"") + kRealm + "\", nonce=\"" + nonce + "\"" +
           (scheme == Scheme::kDigestQop ? ", qop=\"auth\"" : "") + (stale ? ", stale=true" : "") + "\r\n";
  }

  bool Accepts(const RtspRequest& request) const {
    const std::string authorization = request.Header("Authorization");
    if (scheme == Scheme::kBasic) {
      return authorization == "Basic " + webapi::Base64Encode(std::string(kUser) + ":" + password);
    }
    auto parameters = DigestParameters(authorization);
    if (parameters["username"] != kUser || parameters["realm"] != kRealm || parameters["nonce"] != nonce ||
        parameters["uri"] != request.uri) {
      return false;
    }
    const std::string ha1 = Hex(webapi::DigestHA1(kUser, kRealm, password));
    const std::string ha2 = Hex(webapi::DigestHA2(request.method, request.uri));
    if (scheme == Scheme::kDigest) {
      // RFC 2069: no qop, no nonce count, no client nonce.
      return parameters.count("qop") == 0 && parameters.count("nc") == 0 &&
             parameters["response"] == Md5Hex(ha1 + ":" + nonce + ":" + ha2);
    }
    return parameters["qop"] == "auth" &&
           parameters["response"] ==
               Hex(webapi::DigestResponse(ha1, nonce, parameters["nc"], parameters["cnonce"], ha2));
  }

  ScriptedReply Answer(const RtspRequest& request) {
    if (!Accepts(request)) {
      const std::string headers = Challenge(false) + (closes ? "Connection: close\r\n" : "");
      return {ScriptedRtspServer::Reply(request, 401, "Unauthorized", headers), "", closes};
    }
    if (staleOnce) {
      staleOnce = false;
      nonce = "5374616c65";
      return {ScriptedRtspServer::Reply(request, 401, "Unauthorized", Challenge(true))};
    }
    if (newNonceEachGrant) nonce = "6e6f6e6365" + std::to_string(++grants);
    return {ScriptedRtspServer::Reply(request, 200, "OK")};
  }
};

class OddCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(GstRuntime::Ensure()); }
};
class RtspControlTest : public OddCameraTest {};
class InterleavedSourceTest : public OddCameraTest {};

// Three requests of a session against cameras that challenge in each way cameras do. The camera
// checks every answer; a 401 more than expected is a request the client answered wrongly.
TEST_F(RtspControlTest, AnswersEachKindOfChallenge) {
  using Scheme = AuthCamera::Scheme;
  struct Case {
    const char* name;
    Scheme scheme;
    const char* cameraPassword;
    bool staleOnce;
    bool accepted;
    int unauthorized;  // 401 replies over the session
    bool closes;       // the camera closes the connection with its challenge
    bool newNonces;    // a fresh nonce after every granted request
  };
  const Case cases[] = {
      {"DigestWithoutQop", Scheme::kDigest, kPassword, false, true, 1, false, false},
      {"DigestQopCountsEveryRequest", Scheme::kDigestQop, kPassword, false, true, 1, false, false},
      {"StaleNonceRenewedOnce", Scheme::kDigestQop, kPassword, true, true, 2, false, false},
      {"StaleNonceWithoutQop", Scheme::kDigest, kPassword, true, true, 2, false, false},
      {"BasicOnly", Scheme::kBasic, kPassword, false, true, 1, false, false},
      {"DigestWrongPassword", Scheme::kDigest, "other", false, false, 2, false, false},
      {"BasicWrongPassword", Scheme::kBasic, "other", false, false, 2, false, false},
      {"ChallengeClosesTheConnection", Scheme::kDigest, kPassword, false, true, 1, true, false},
      // each request of the session meets a challenge of its own
      {"NewNonceForEveryRequest", Scheme::kDigestQop, kPassword, false, true, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthCamera camera{c.scheme, c.cameraPassword, c.staleOnce, c.closes, c.newNonces};
    ScriptedRtspServer server([&camera](const RtspRequest& request) { return camera.Answer(request); });
    const std::string uri = server.Uri("cam");
    RtspControl control(uri, kUser, kPassword);
    const auto deadline = Clock::now() + kSetUpBound;
    ASSERT_TRUE(control.Connect(deadline)) << control.Error();
    const std::pair<GstRTSPMethod, std::string> session[] = {
        {GST_RTSP_DESCRIBE, uri}, {GST_RTSP_SETUP, uri + "/track1"}, {GST_RTSP_PLAY, uri}};
    for (const auto& [method, target] : session) {
      GstRTSPMessage reply = {};
      const RtspControl::Reply outcome = control.Request(method, target, {}, reply, deadline);
      gst_rtsp_message_unset(&reply);
      if (!c.accepted) {
        EXPECT_EQ(outcome, RtspControl::Reply::kFailed);
        EXPECT_EQ(control.Error(), "DESCRIBE answered 401 Unauthorized");
        EXPECT_EQ(control.Error().find(kPassword), std::string::npos);
        break;
      }
      EXPECT_EQ(outcome, RtspControl::Reply::kOk) << control.Error();
    }
    const Requests requests = server.Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(c.accepted ? 3 + c.unauthorized : c.unauthorized));
    EXPECT_EQ(requests.front().Header("Authorization"), "");
    EXPECT_EQ(server.Connections(), c.closes ? 2 : 1) << "the answer goes on a new connection";
    // Every request after the first challenge answers it; with qop the count goes up by one per
    // request under the same nonce.
    std::map<std::string, int> lastCount;
    for (size_t i = 1; i < requests.size(); ++i) {
      const std::string authorization = requests[i].Header("Authorization");
      if (c.scheme == Scheme::kBasic) {
        EXPECT_EQ(authorization.substr(0, 6), "Basic ") << i;
        continue;
      }
      auto parameters = DigestParameters(authorization);
      EXPECT_EQ(parameters["username"], kUser) << i;
      EXPECT_EQ(parameters["realm"], kRealm) << i;
      EXPECT_EQ(parameters["uri"], requests[i].uri) << i;
      EXPECT_FALSE(parameters["response"].empty()) << i;
      if (c.scheme == Scheme::kDigestQop) {
        const int count = std::stoi(parameters["nc"], nullptr, 16);
        EXPECT_EQ(count, lastCount[parameters["nonce"]] + 1) << i;
        lastCount[parameters["nonce"]] = count;
      }
    }
  }
}

// Cameras that refuse, send elsewhere, stay silent or hang up: the request ends within its bound
// and says why.
TEST_F(RtspControlTest, EndsEveryRequestTheCameraDoesNotGrant) {
  struct Case {
    const char* name;
    ScriptedReply (*answer)(const RtspRequest&);
    std::chrono::milliseconds left;  // of the request's deadline
    RtspControl::Reply expected;
    const char* error;  // what Error() starts with
  };
  const Case cases[] = {
      {"Redirect",
       [](const RtspRequest& r) {
         return ScriptedReply{ScriptedRtspServer::Reply(r, 302, "Moved Temporarily", "Location: rtsp://10.0.0.9/\r\n")};
       },
       2s, RtspControl::Reply::kRedirect, ""},
      {"NotFound", [](const RtspRequest& r) { return ScriptedReply{ScriptedRtspServer::Reply(r, 404, "Not Found")}; },
       2s, RtspControl::Reply::kFailed, "DESCRIBE answered 404 Not Found"},
      {"Silent", [](const RtspRequest&) { return ScriptedReply{}; }, 1s, RtspControl::Reply::kFailed,
       "no RTSP reply within the time-out"},
      // A deadline already past must not turn into a wait without end.
      {"SilentPastDeadline", [](const RtspRequest&) { return ScriptedReply{}; }, 0ms, RtspControl::Reply::kFailed,
       "no RTSP reply within the time-out"},
      {"HangsUp",
       [](const RtspRequest&) {
         return ScriptedReply{"", "", true};
       },
       2s, RtspControl::Reply::kFailed, "no RTSP reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRtspServer server(c.answer);
    RtspControl control(server.Uri("cam"), kUser, kPassword);
    ASSERT_TRUE(control.Connect(Clock::now() + kSetUpBound)) << control.Error();
    GstRTSPMessage reply = {};
    const auto start = Clock::now();
    const RtspControl::Reply outcome = control.Request(GST_RTSP_DESCRIBE, control.Uri(), {}, reply, start + c.left);
    const auto took = Clock::now() - start;
    gst_rtsp_message_unset(&reply);
    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(control.Error().substr(0, std::string_view(c.error).size()), c.error) << control.Error();
    EXPECT_LE(took, std::max<Clock::duration>(c.left, kSocketTimeoutStep) + kSilenceSlack);
  }
}

// A camera that streams in place of its reply: the request still ends at its deadline.
TEST_F(RtspControlTest, AReplyThatNeverComesEndsTheRequestWhileTheCameraStreams) {
  ScriptedRtspServer server([](const RtspRequest&) { return ScriptedReply{}; });
  RtspControl control(server.Uri("cam"), kUser, kPassword);
  ASSERT_TRUE(control.Connect(Clock::now() + kSetUpBound)) << control.Error();
  std::atomic<bool> requestEnded{false};
  const auto left = 1s;
  std::thread streaming([&, streamUntil = Clock::now() + left + kSetUpBound] {
    const std::string packet = ScriptedRtspServer::Frame(0, std::string(12, '\x80'));
    while (!requestEnded && Clock::now() < streamUntil && server.Write(packet))
      std::this_thread::sleep_for(kSplitPause);
  });
  GstRTSPMessage reply = {};
  const auto start = Clock::now();
  EXPECT_EQ(control.Request(GST_RTSP_PLAY, control.Uri(), {}, reply, start + left), RtspControl::Reply::kFailed);
  const auto took = Clock::now() - start;
  requestEnded = true;
  streaming.join();
  gst_rtsp_message_unset(&reply);
  EXPECT_EQ(control.Error(), "no RTSP reply within the time-out");
  EXPECT_LE(took, left + kSocketTimeoutStep + kSilenceSlack);
}

TEST_F(RtspControlTest, TakesTheSessionAndItsTimeout) {
  struct Case {
    const char* header;
    const char* id;
    std::chrono::seconds timeout;
  };
  const Case cases[] = {
      {"abc;timeout=7", "abc", 7s},
      {"abc", "abc", RtspControl::kDefaultSessionTimeout},
      {"abc;timeout=0", "abc", RtspControl::kDefaultSessionTimeout},
      {"abc;timeout=x", "abc", RtspControl::kDefaultSessionTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    GstRTSPMessage reply = {};
    gst_rtsp_message_init_response(&reply, GST_RTSP_STS_OK, nullptr, nullptr);
    gst_rtsp_message_add_header(&reply, GST_RTSP_HDR_SESSION, c.header);
    RtspControl control("rtsp://127.0.0.1/cam", "", "");
    control.TakeSession(reply);
    gst_rtsp_message_unset(&reply);
    EXPECT_EQ(control.SessionId(), c.id);
    EXPECT_EQ(control.SessionTimeout(), c.timeout);
  }
}

// ---- The interleaved source ----

constexpr uint32_t kCameraSsrc = 0x1a2b3c4d;
constexpr uint32_t kNtpSeconds = 0x11223344;
constexpr uint32_t kNtpFraction = 0x55667788;
constexpr uint32_t kNtpMiddle = 0x33445566;  // what a receiver report quotes of that time
constexpr uint8_t kRtpChannel = 6;           // the camera's choice, not the client's
constexpr uint8_t kRtcpChannel = 7;
constexpr const char* kMetadataName = "VND.ONVIF.METADATA";
// The session's time-out the camera names: keep-alives every second.
constexpr auto kKeepAliveBound = 1500ms;
// The first receiver report goes five seconds after PLAY.
constexpr auto kReportBound = InterleavedSource::kReportInterval + 1500ms;

// An unknown stream first, then the metadata stream the client takes.
constexpr const char* kSdp =
    "v=0\r\n"
    "o=- 1 1 IN IP4 127.0.0.1\r\n"
    "s=Odd camera\r\n"
    "t=0 0\r\n"
    "a=control:*\r\n"
    "m=application 0 RTP/AVP 108\r\n"
    "a=rtpmap:108 x-odd-telemetry/1000\r\n"
    "a=control:track2\r\n"
    "m=application 0 RTP/AVP 107\r\n"
    "a=rtpmap:107 vnd.onvif.metadata/90000\r\n"
    "a=control:track1\r\n";

constexpr const char* kUnknownOnlySdp =
    "v=0\r\n"
    "o=- 1 1 IN IP4 127.0.0.1\r\n"
    "s=Odd camera\r\n"
    "t=0 0\r\n"
    "m=application 0 RTP/AVP 108\r\n"
    "a=rtpmap:108 x-odd-telemetry/1000\r\n"
    "a=control:track2\r\n";

// Two metadata streams (a camera's two analytics channels).
constexpr const char* kTwoMetadataSdp =
    "v=0\r\n"
    "o=- 1 1 IN IP4 127.0.0.1\r\n"
    "s=Odd camera\r\n"
    "t=0 0\r\n"
    "m=application 0 RTP/AVP 107\r\n"
    "a=rtpmap:107 vnd.onvif.metadata/90000\r\n"
    "a=control:track1\r\n"
    "m=application 0 RTP/AVP 107\r\n"
    "a=rtpmap:107 vnd.onvif.metadata/90000\r\n"
    "a=control:track2\r\n";

void PutU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xff);
}
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value >> 16));
  PutU16(out, static_cast<uint16_t>(value & 0xffff));
}
uint32_t GetU32(const std::string& in, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(in[at + i]);
  return value;
}

std::string Rtp(uint16_t sequence, std::string_view payload) {
  std::string packet = {'\x80', 107};
  PutU16(packet, sequence);
  PutU32(packet, sequence * 3000u);
  PutU32(packet, kCameraSsrc);
  packet += payload;
  return packet;
}

std::string SenderReport() {
  std::string packet = {'\x80', static_cast<char>(200)};
  PutU16(packet, 6);  // 28 bytes
  PutU32(packet, kCameraSsrc);
  PutU32(packet, kNtpSeconds);
  PutU32(packet, kNtpFraction);
  PutU32(packet, 9000);  // RTP time
  PutU32(packet, 3);     // packets sent
  PutU32(packet, 120);   // octets sent
  return packet;
}

std::string Bye() {
  std::string packet = {'\x81', static_cast<char>(203)};
  PutU16(packet, 1);
  PutU32(packet, kCameraSsrc);
  return packet;
}

// "rtsp://host:port/" of a request's URI.
std::string Root(const std::string& uri) { return uri.substr(0, uri.find('/', std::string("rtsp://").size()) + 1); }

// The first packet, in the same write as the PLAY reply (as cameras start the stream).
std::string BehindPlay() { return Rtp(0, "right behind the PLAY reply"); }

struct CameraScript {
  std::string sdp = kSdp;
  int describeStatus = 200;
  std::string transport = "RTP/AVP/TCP;unicast;interleaved=6-7";  // of every SETUP reply
  std::string refusedTrack;                                       // its SETUP answered 461
  int keepAliveStatus = 200;                                      // the answer to GET_PARAMETER
};

// A camera that names its own interleaved channels and a short session time-out.
test::ScriptedRtspServer::Handler OddCamera(CameraScript script) {
  return [script](const RtspRequest& r) {
    if (r.method == "DESCRIBE" && script.describeStatus == 302) {
      return ScriptedReply{
          ScriptedRtspServer::Reply(r, 302, "Moved Temporarily", "Location: " + Root(r.uri) + "elsewhere\r\n")};
    }
    if (r.method == "DESCRIBE") {
      return ScriptedReply{ScriptedRtspServer::Reply(
          r, 200, "OK", "Content-Base: " + Root(r.uri) + "base/\r\nContent-Type: application/sdp\r\n", script.sdp)};
    }
    if (r.method == "SETUP" && !script.refusedTrack.empty() && r.uri.ends_with(script.refusedTrack)) {
      return ScriptedReply{ScriptedRtspServer::Reply(r, 461, "Unsupported Transport")};
    }
    if (r.method == "SETUP") {
      return ScriptedReply{
          ScriptedRtspServer::Reply(r, 200, "OK", "Transport: " + script.transport + "\r\nSession: s1;timeout=2\r\n")};
    }
    if (r.method == "GET_PARAMETER" && script.keepAliveStatus != 200) {
      return ScriptedReply{ScriptedRtspServer::Reply(r, script.keepAliveStatus, "Refused")};
    }
    if (r.method == "PLAY") {
      return ScriptedReply{ScriptedRtspServer::Reply(r, 200, "OK", "Session: s1\r\n"),
                           ScriptedRtspServer::Frame(kRtpChannel, BehindPlay())};
    }
    return ScriptedReply{ScriptedRtspServer::Reply(r, 200, "OK", "Session: s1\r\n")};
  };
}

// A sink pad of the test's own behind a source pad: what reaches it, byte for byte.
class RecordingSink {
 public:
  // holds the source pad too, so that the two are unlinked whichever goes first
  explicit RecordingSink(GstPad* source) : source_(GST_PAD(gst_object_ref(source))) {
    pad_ = gst_pad_new("recorder", GST_PAD_SINK);
    gst_object_ref_sink(pad_);
    g_object_set_data(G_OBJECT(pad_), "recording-sink", this);
    gst_pad_set_chain_function(pad_, &RecordingSink::Chain);
    gst_pad_set_event_function(pad_, &RecordingSink::Event);
    gst_pad_set_active(pad_, TRUE);
    linked_ = gst_pad_link(source_, pad_) == GST_PAD_LINK_OK;
  }
  ~RecordingSink() {
    gst_pad_unlink(source_, pad_);
    gst_pad_set_active(pad_, FALSE);
    gst_object_unref(pad_);
    gst_object_unref(source_);
  }
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  bool Linked() const { return linked_; }
  // waits until `count` buffers came, at most `bound`; then what came
  std::vector<std::string> WaitFor(size_t count, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, bound, [&] { return buffers_.size() >= count; });
    return buffers_;
  }

 private:
  static GstFlowReturn Chain(GstPad* pad, GstObject*, GstBuffer* buffer) {
    auto* self = static_cast<RecordingSink*>(g_object_get_data(G_OBJECT(pad), "recording-sink"));
    std::string bytes(gst_buffer_get_size(buffer), '\0');
    gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
    gst_buffer_unref(buffer);
    {
      std::lock_guard lock(self->mutex_);
      self->buffers_.push_back(std::move(bytes));
    }
    self->changed_.notify_all();
    return GST_FLOW_OK;
  }
  static gboolean Event(GstPad*, GstObject*, GstEvent* event) {
    gst_event_unref(event);
    return TRUE;
  }

  GstPad* source_;
  GstPad* pad_;
  bool linked_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> buffers_;
};

// How the reading ended, as the end handler was told.
struct Ending {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> reasons;

  InterleavedSource::EndHandler Handler() {
    return [this](const std::string& reason) {
      {
        std::lock_guard lock(mutex);
        reasons.push_back(reason);
      }
      changed.notify_all();
    };
  }
  std::vector<std::string> WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, bound, [&] { return !reasons.empty(); });
    return reasons;
  }
};

bool TakeMetadata(const GstStructure* caps) {
  const char* name = gst_structure_get_string(caps, "encoding-name");
  return name != nullptr && std::string_view(name) == kMetadataName;
}

std::vector<RtspRequest> OfMethod(const Requests& requests, std::string_view method) {
  std::vector<RtspRequest> found;
  for (const RtspRequest& request : requests) {
    if (request.method == method) found.push_back(request);
  }
  return found;
}

// A keep-alive of that method, in the session, reached the camera by then.
bool KeepAliveSeen(const ScriptedRtspServer& server, std::string_view method, Clock::time_point by) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now());
  return server.WaitFor(std::max(left, 0ms), [method](const Requests& requests, const Packets&) {
    for (const RtspRequest& r : OfMethod(requests, method)) {
      if (r.Header("Session") == "s1") return true;
    }
    return false;
  });
}

// Stop's TEARDOWN reached the camera, once, in the session.
void ExpectOneTeardownInTheSession(const ScriptedRtspServer& server) {
  const auto teardowns = OfMethod(server.Requests(), "TEARDOWN");
  ASSERT_EQ(teardowns.size(), 1u);
  EXPECT_EQ(teardowns[0].Header("Session"), "s1");
}

// A camera that writes its reply a piece at a time with a pause between, from a thread of its own,
// once the request came: until all of it is out, the client is gone or the test ends.
class TrickledReply {
 public:
  TrickledReply(ScriptedRtspServer& server, std::string_view method, std::string text, size_t piece,
                std::chrono::milliseconds pause)
      : thread_([this, &server, method = std::string(method), text = std::move(text), piece, pause] {
          const bool asked = server.WaitFor(kSetUpBound, [&](const Requests& requests, const Packets&) {
            return !OfMethod(requests, method).empty();
          });
          for (size_t at = 0; asked && !stop_ && at < text.size() && server.Write(text.substr(at, piece)); at += piece)
            std::this_thread::sleep_for(pause);
        }) {}
  ~TrickledReply() {
    stop_ = true;
    thread_.join();
  }
  TrickledReply(const TrickledReply&) = delete;
  TrickledReply& operator=(const TrickledReply&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The head of a DESCRIBE reply whose body is that long.
std::string ReplyHead(size_t bodyLength) {
  return "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Type: application/sdp\r\nContent-Length: " +
         std::to_string(bodyLength) + "\r\n\r\n";
}

// Ways a reply goes on past the request's deadline: the whole request still ends at it.
TEST_F(RtspControlTest, AReplyThatTricklesOrNeverEndsEndsTheRequestAtItsDeadline) {
  constexpr size_t kSdpBytes = 600;
  constexpr size_t kLongestBody = 1024 * 1024;  // the longest body taken, sent too slowly to end in time
  struct Case {
    const char* name;
    std::string text;
    size_t piece;
    std::chrono::milliseconds pause;
  };
  const Case cases[] = {
      // one byte at a time, the whole reply taking over a minute
      {"TrickledOverAMinute", ReplyHead(kSdpBytes) + std::string(kSdpBytes, 'v'), 1, 100ms},
      {"EndlessBody", ReplyHead(kLongestBody) + std::string(kLongestBody, 'v'), 1024, 10ms},
      {"EndlessHeaders", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n" + std::string(8 * 1024 * 1024, 'h'), 1024, 1ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRtspServer server([](const RtspRequest&) { return ScriptedReply{}; });
    RtspControl control(server.Uri("cam"), kUser, kPassword);
    ASSERT_TRUE(control.Connect(Clock::now() + kSetUpBound)) << control.Error();
    TrickledReply camera(server, "DESCRIBE", c.text, c.piece, c.pause);
    const auto left = 2s;
    GstRTSPMessage reply = {};
    const auto start = Clock::now();
    EXPECT_EQ(control.Request(GST_RTSP_DESCRIBE, control.Uri(), {}, reply, start + left), RtspControl::Reply::kFailed);
    const auto took = Clock::now() - start;
    gst_rtsp_message_unset(&reply);
    EXPECT_EQ(control.Error(), "no RTSP reply within the time-out");
    EXPECT_LE(took, left + kSilenceSlack);
  }
}

// A reply that names a body longer than any RTSP reply is refused at its head, before anything
// is allocated for the body: the request fails at once, not at its deadline.
TEST_F(RtspControlTest, AReplyNamingAHugeBodyFailsAtItsHead) {
  constexpr size_t kHugeBody = 2000000000;
  ScriptedRtspServer server([](const RtspRequest&) { return ScriptedReply{}; });
  RtspControl control(server.Uri("cam"), kUser, kPassword);
  ASSERT_TRUE(control.Connect(Clock::now() + kSetUpBound)) << control.Error();
  TrickledReply camera(server, "DESCRIBE", ReplyHead(kHugeBody) + std::string(64 * 1024, 'v'), 1024, 1ms);
  GstRTSPMessage reply = {};
  const auto start = Clock::now();
  EXPECT_EQ(control.Request(GST_RTSP_DESCRIBE, control.Uri(), {}, reply, start + 10s), RtspControl::Reply::kFailed);
  const auto took = Clock::now() - start;
  gst_rtsp_message_unset(&reply);
  EXPECT_EQ(control.Error().rfind("no RTSP reply", 0), 0u) << control.Error();
  EXPECT_LT(took, 2s);
}

// Sets the camera's metadata stream up, puts the sink behind its pad and plays it.
void PlayMetadata(InterleavedSource& source, std::optional<RecordingSink>& sink) {
  ASSERT_EQ(source.Prepare(Clock::now() + kSetUpBound, &TakeMetadata), InterleavedSource::Outcome::kReady)
      << source.Error();
  sink.emplace(source.Pads().at(0));
  ASSERT_TRUE(source.Play(Clock::now() + kSetUpBound)) << source.Error();
}

// One session from DESCRIBE to TEARDOWN: only the chosen stream is set up, its packets reach its
// pad as they were sent, whatever else the connection carries, and the camera hears the client
// keep the session alive and report on what it received.
TEST_F(InterleavedSourceTest, DeliversTheChosenStreamAndAnswersTheCamera) {
  ScriptedRtspServer server(OddCamera({}));
  Ending ending;
  std::optional<RecordingSink> sink;  // outlives the source's reading
  InterleavedSource source(server.Uri("cam"), "", "", ending.Handler());
  std::vector<std::string> offered;
  const auto outcome = source.Prepare(Clock::now() + kSetUpBound, [&offered](const GstStructure* caps) {
    const char* name = gst_structure_get_string(caps, "encoding-name");
    offered.push_back(name != nullptr ? name : "");
    return TakeMetadata(caps);
  });
  ASSERT_EQ(outcome, InterleavedSource::Outcome::kReady) << source.Error();
  EXPECT_EQ(offered, (std::vector<std::string>{"X-ODD-TELEMETRY", kMetadataName}));
  const auto setups = OfMethod(server.Requests(), "SETUP");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups[0].uri, server.Uri("base/track1"));
  EXPECT_NE(setups[0].Header("Transport").find("RTP/AVP/TCP;unicast;interleaved=0-1"), std::string::npos);

  const auto pads = source.Pads();
  ASSERT_EQ(pads.size(), 1u);
  sink.emplace(pads[0]);
  ASSERT_TRUE(sink->Linked());
  const auto playStart = Clock::now();
  ASSERT_TRUE(source.Play(playStart + kSetUpBound)) << source.Error();
  const auto plays = OfMethod(server.Requests(), "PLAY");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].uri, server.Uri("base/"));
  EXPECT_EQ(plays[0].Header("Session"), "s1");
  EXPECT_EQ(plays[0].Header("Range").substr(0, 4), "npt=");

  // What the camera writes, piece by piece; packets of the stream reach its pad as they were sent,
  // and only those that hold an RTP header.
  const std::string first = Rtp(1, "first packet");
  const std::string split = Rtp(2, std::string(3000, 'x') + "split");
  const std::string last = Rtp(3, "last packet");
  const std::string splitFrame = ScriptedRtspServer::Frame(kRtpChannel, split);
  const std::string writes[] = {
      ScriptedRtspServer::Frame(kRtpChannel, first),
      splitFrame.substr(0, 2),  // inside the packet's header
      splitFrame.substr(2, 9),
      splitFrame.substr(11),
      ScriptedRtspServer::Frame(kRtpChannel, ""),           // no RTP header: dropped
      ScriptedRtspServer::Frame(kRtpChannel, "\x80short"),  // shorter than one: dropped
      "RTSP/1.0 200 OK\r\nCSeq: 77\r\nSession: s1\r\nContent-Length: 4\r\n\r\nbody",
      std::string("\r\n\0\xff\x01\r\n", 7),  // noise
      ScriptedRtspServer::Frame(0, Rtp(9, "not ours")),
      ScriptedRtspServer::Frame(kRtpChannel, last),
      ScriptedRtspServer::Frame(kRtcpChannel, SenderReport()),
  };
  for (const std::string& bytes : writes) {
    ASSERT_TRUE(server.Write(bytes));
    std::this_thread::sleep_for(kSplitPause);
  }
  const std::vector<std::string> expected = {BehindPlay(), first, split, last};
  EXPECT_EQ(sink->WaitFor(expected.size(), kEventBound), expected);

  EXPECT_TRUE(KeepAliveSeen(server, "GET_PARAMETER", playStart + kKeepAliveBound))
      << "no keep-alive within the session's time-out";

  // The receiver report answers on the camera's RTCP channel, about the camera's stream.
  InterleavedPacket report;
  EXPECT_TRUE(
      server.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(playStart + kReportBound - Clock::now()),
                     [&report](const Requests&, const Packets& packets) {
                       for (const InterleavedPacket& packet : packets) {
                         if (packet.channel == kRtcpChannel) report = packet;
                       }
                       return !report.bytes.empty();
                     }))
      << "no receiver report";
  ASSERT_GE(report.bytes.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(report.bytes[0]), 0x81);  // version 2, one report block
  EXPECT_EQ(static_cast<uint8_t>(report.bytes[1]), 201);
  EXPECT_EQ(GetU32(report.bytes, 8), kCameraSsrc);
  EXPECT_EQ(GetU32(report.bytes, 24), kNtpMiddle);
  for (const InterleavedPacket& packet : server.Packets()) EXPECT_EQ(packet.channel, kRtcpChannel);

  source.Stop();
  ExpectOneTeardownInTheSession(server);
  EXPECT_TRUE(ending.WaitFor(0ms).empty()) << "a stop is no end of the stream";
}

// The camera ends the stream, the session or the connection: the end handler hears it once, with
// the reason.
TEST_F(InterleavedSourceTest, TellsHowTheCameraEndedTheStream) {
  enum class How { kBye, kSessionGone, kClosed };
  struct Case {
    const char* name;
    How how;
    const char* reason;
  };
  const Case cases[] = {
      {"Bye", How::kBye, "the camera ended the stream"},
      {"SessionGone", How::kSessionGone, "the camera ended the session"},  // 454 to a keep-alive
      {"ConnectionClosed", How::kClosed, "The server closed the connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraScript script;
    if (c.how == How::kSessionGone) script.keepAliveStatus = 454;
    ScriptedRtspServer server(OddCamera(script));
    Ending ending;
    std::optional<RecordingSink> sink;  // outlives the source's reading
    InterleavedSource source(server.Uri("cam"), "", "", ending.Handler());
    ASSERT_NO_FATAL_FAILURE(PlayMetadata(source, sink));
    ASSERT_TRUE(server.Write(ScriptedRtspServer::Frame(kRtpChannel, Rtp(1, "only packet"))));
    EXPECT_EQ(sink->WaitFor(2, kEventBound).size(), 2u);
    if (c.how == How::kBye) {
      ASSERT_TRUE(server.Write(ScriptedRtspServer::Frame(kRtcpChannel, SenderReport() + Bye())));
    } else if (c.how == How::kClosed) {
      server.Close();
    }
    EXPECT_EQ(ending.WaitFor(kKeepAliveBound + kEventBound), std::vector<std::string>{c.reason});
    source.Stop();
    EXPECT_EQ(ending.WaitFor(0ms).size(), 1u);
    if (c.how != How::kClosed) ExpectOneTeardownInTheSession(server);
  }
}

// A camera that keeps the connection and answers keep-alives, but whose stream goes silent but for
// RTCP: the end handler hears it once, no sooner and not much later than the bound after the last
// packet, and the session is torn down on Stop.
TEST_F(InterleavedSourceTest, EndsASessionWhoseCameraSendsNoMoreMedia) {
  constexpr auto kSilenceSlack = 1s;    // past the bound, until the end is told
  constexpr auto kReportPause = 500ms;  // between the camera's sender reports
  ScriptedRtspServer server(OddCamera({}));
  Ending ending;
  std::optional<RecordingSink> sink;  // outlives the source's reading
  InterleavedSource source(server.Uri("cam"), "", "", ending.Handler());
  ASSERT_NO_FATAL_FAILURE(PlayMetadata(source, sink));
  for (uint16_t sequence = 1; sequence <= 10; ++sequence) {
    ASSERT_TRUE(server.Write(ScriptedRtspServer::Frame(kRtpChannel, Rtp(sequence, "media"))));
    std::this_thread::sleep_for(kSplitPause);
  }
  EXPECT_EQ(sink->WaitFor(11, kEventBound).size(), 11u);
  const auto lastPacket = Clock::now();
  // Only sender reports from now on (and the replies to the keep-alives).
  std::vector<std::string> reasons;
  while (reasons.empty() && Clock::now() < lastPacket + InterleavedSource::kMediaSilenceBound + kSilenceSlack) {
    ASSERT_TRUE(server.Write(ScriptedRtspServer::Frame(kRtcpChannel, SenderReport())));
    reasons = ending.WaitFor(kReportPause);
  }
  const auto endedAfter = Clock::now() - lastPacket;
  EXPECT_EQ(reasons, std::vector<std::string>{"the camera sent no media for 10 s"});
  EXPECT_GE(endedAfter, InterleavedSource::kMediaSilenceBound - kReportPause);
  EXPECT_LE(endedAfter, InterleavedSource::kMediaSilenceBound + kSilenceSlack);
  EXPECT_GE(OfMethod(server.Requests(), "GET_PARAMETER").size(), 5u) << "the keep-alives stopped";
  source.Stop();
  EXPECT_EQ(ending.WaitFor(0ms).size(), 1u);
  ExpectOneTeardownInTheSession(server);
}

// A camera without GET_PARAMETER: the keep-alives go on as OPTIONS.
TEST_F(InterleavedSourceTest, KeepsASessionAliveWithOptionsWhenTheCameraRefusesGetParameter) {
  CameraScript script;
  script.keepAliveStatus = 501;
  ScriptedRtspServer server(OddCamera(script));
  Ending ending;
  InterleavedSource source(server.Uri("cam"), "", "", ending.Handler());
  ASSERT_EQ(source.Prepare(Clock::now() + kSetUpBound, &TakeMetadata), InterleavedSource::Outcome::kReady)
      << source.Error();
  RecordingSink sink(source.Pads().at(0));
  const auto playStart = Clock::now();
  ASSERT_TRUE(source.Play(playStart + kSetUpBound)) << source.Error();
  EXPECT_TRUE(KeepAliveSeen(server, "GET_PARAMETER", playStart + kKeepAliveBound));
  EXPECT_TRUE(KeepAliveSeen(server, "OPTIONS", playStart + kKeepAliveBound + kEventBound))
      << "no OPTIONS after the camera refused GET_PARAMETER";
  source.Stop();
  EXPECT_TRUE(ending.WaitFor(0ms).empty());
}

// Streams the camera will not send over TCP: a stream it refuses is left out, a set-up that cannot
// stream fails, a redirect is left to rtspsrc.
TEST_F(InterleavedSourceTest, LeavesWhatItCannotPlay) {
  struct Case {
    const char* name;
    CameraScript script;
    InterleavedSource::Outcome expected;
    const char* error;
    size_t setUps;  // SETUP requests sent
    size_t pads;
  };
  CameraScript unknownOnly;
  unknownOnly.sdp = kUnknownOnlySdp;
  CameraScript redirect;
  redirect.describeStatus = 302;
  CameraScript udpOnly;
  udpOnly.transport = "RTP/AVP;unicast;client_port=5000-5001;server_port=6000-6001";
  CameraScript oneRefused;
  oneRefused.sdp = kTwoMetadataSdp;
  oneRefused.refusedTrack = "track1";
  const Case cases[] = {
      {"OnlyUnknownStreams", unknownOnly, InterleavedSource::Outcome::kFailed,
       "the camera offers no stream this client receives", 0, 0},
      {"RedirectOnDescribe", redirect, InterleavedSource::Outcome::kElsewhere, "", 0, 0},
      {"AnswersWithUdp", udpOnly, InterleavedSource::Outcome::kFailed, "the camera does not stream over TCP", 1, 0},
      {"RefusesOneOfTwoStreams", oneRefused, InterleavedSource::Outcome::kReady, "", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRtspServer server(OddCamera(c.script));
    InterleavedSource source(server.Uri("cam"), "", "", nullptr);
    EXPECT_EQ(source.Prepare(Clock::now() + kSetUpBound, &TakeMetadata), c.expected);
    if (c.expected == InterleavedSource::Outcome::kFailed) {
      EXPECT_EQ(source.Error(), c.error);
    }
    EXPECT_EQ(source.Pads().size(), c.pads);
    EXPECT_EQ(OfMethod(server.Requests(), "SETUP").size(), c.setUps);
  }
}

// ---- The session on the interleaved source ----

class SilentSink final : public IStreamSink {
 public:
  void OnVideoUnit(const VideoUnit&) override {}
  void OnAudioUnit(const AudioUnit&) override {}
  void OnMetadataDocument(std::string_view) override {}
  bool WantsAudio() const override { return false; }
  bool WantsMetadata() const override { return false; }
};

constexpr const char* kVideoSdp =
    "v=0\r\n"
    "o=- 1 1 IN IP4 127.0.0.1\r\n"
    "s=Odd camera\r\n"
    "t=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=control:track1\r\n";

// A camera that plays and hangs up before its first frame: the start fails at once, saying why,
// not at the end of its time-out.
TEST_F(OddCameraTest, ACameraThatHangsUpAfterPlayFailsTheStartAtOnce) {
  CameraScript script;
  script.sdp = kVideoSdp;
  ScriptedRtspServer server([camera = OddCamera(script)](const RtspRequest& r) {
    ScriptedReply reply = camera(r);
    if (r.method == "PLAY") reply = {reply.text, "", true};
    return reply;
  });
  SilentSink sink;
  SessionOptions options;
  options.uri = server.Uri("cam");
  options.timeout = kSetUpBound;
  RtspSession session(options, sink);
  const auto start = Clock::now();
  EXPECT_FALSE(session.Open());
  EXPECT_LT(Clock::now() - start, kSetUpBound / 2);
  EXPECT_EQ(session.LastError(), "The server closed the connection.");
}

// A camera that trickles its DESCRIBE reply over a minute: the start still answers within its
// bound (the host's thread waits on it), and says why.
TEST_F(OddCameraTest, ADescribeReplyTrickledOverAMinuteFailsTheStartWithinItsBound) {
  constexpr auto kStartBound = 15s;      // the start's time-out as the plug-in gives it
  constexpr auto kStartSlack = 1s;       // past the bound, until the start has answered
  constexpr auto kTricklePause = 100ms;  // per byte: the reply takes over a minute
  const std::string body = std::string(kVideoSdp) + std::string(600, '\n');
  ScriptedRtspServer server([](const RtspRequest&) { return ScriptedReply{}; });
  TrickledReply camera(server, "DESCRIBE", ReplyHead(body.size()) + body, 1, kTricklePause);
  rtspclient::RtspClient client;
  const std::string uri = server.Uri("cam");
  const auto start = Clock::now();
  EXPECT_FALSE(client.RTSP_Start(uri.c_str(), "", "", 1, 0, false, nullptr,
                                 static_cast<int>(std::chrono::seconds(kStartBound).count())));
  EXPECT_LE(Clock::now() - start, kStartBound + kStartSlack);
}

}  // namespace
}  // namespace rtspclient
