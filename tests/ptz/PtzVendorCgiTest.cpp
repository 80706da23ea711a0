// The vendor CGI requests of the PTZ interface against a recording camera: all 48 requests byte for
// byte over the transport the firmware number selects, Digest before Basic and Basic only when the
// camera asks for it, the socket time-out, and the indexes that send nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "onvifclient/OnvifClient.h"
#include "ptz/IPCamPTZ.h"
#include "tests/webapi/RecordingHttpServer.h"

using namespace webapi_test;

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "cgi-pw";
// Must stay in step with kUser and kPassword: the plain path is compared byte for byte, so a new
// user or password needs new Base64 text here too.
constexpr const char* kBasicCredentials = "YWAecU85U9tsCWF0";  // Base64 of "admin:cgi-pw"
constexpr const char* kRealm = "dome";
constexpr const char* kNonce = "5e1f00d";

// Firmware texts on either side of the transport threshold (105220100).
constexpr const char* kPlainFirmware = "V105_2022_1_0";
// Differs from the plain text only in its last number, so the two pin the threshold from both
// sides: the first still takes the plain socket, this one already takes the HTTP client.
constexpr const char* kClientFirmware = "V105_2022_1_1";
constexpr const char* kUnknownFirmware = "";  // -20000000: unsigned above the threshold

// The 48 request paths, index 1 first.
const std::vector<std::string> kPaths = {
    "/cgi-bin/com/ptz.cgi?gotoserverautopanno=1",
    "/cgi-bin/com/ptz.cgi?gotoserverautopanno=2",
    "/cgi-bin/com/ptz.cgi?gotoserverautopanno=3",
    "/cgi-bin/com/ptz.cgi?gotoserverautopanno=4",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=1",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=2",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=3",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=4",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=5",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=6",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=7",
    "/cgi-bin/com/ptz.cgi?gotoserversequenceno=8",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=1",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=2",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=3",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=4",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=5",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=6",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=7",
    "/cgi-bin/com/ptz.cgi?gotoservercruiseno=8",
    "/cgi-bin/com/ptz.cgi?continuouszoommove=0",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=1,start",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=2,start",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=3,start",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=4,start",
    "/cgi-bin/setcruise.cgi?startcruise=0",
    "/cgi-bin/setcruise.cgi?startcruise=1",
    "/cgi-bin/setcruise.cgi?startcruise=2",
    "/cgi-bin/setcruise.cgi?startcruise=3",
    "/cgi-bin/setcruise.cgi?startcruise=4",
    "/cgi-bin/setcruise.cgi?startcruise=5",
    "/cgi-bin/setcruise.cgi?startcruise=6",
    "/cgi-bin/setcruise.cgi?startcruise=7",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=1,end",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=2,end",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=3,end",
    "/cgi-bin/com/ptzconfig.cgi?setserverautopan=4,end",
    "/cgi-bin/setcruise.cgi?endcruise=0",
    "/cgi-bin/setcruise.cgi?endcruise=1",
    "/cgi-bin/setcruise.cgi?endcruise=2",
    "/cgi-bin/setcruise.cgi?endcruise=3",
    "/cgi-bin/setcruise.cgi?endcruise=4",
    "/cgi-bin/setcruise.cgi?endcruise=5",
    "/cgi-bin/setcruise.cgi?endcruise=6",
    "/cgi-bin/setcruise.cgi?endcruise=7",
    "/cgi-bin/camctrl.cgi?maxshuttergain=8&aemode=piris&aepiris_num=7&Submit=Set",
    "/cgi-bin/autotracking_ui.cgi?active=1&range_setting=1&checkbutton=0&checkkey=",
    "/cgi-bin/autotracking_ui.cgi?active=0&checkbutton=0&checkkey=",
};

ScriptedReply Ok() { return MakeReply(200, "OK", {}, "OK"); }
ScriptedReply DigestChallenge() { return MakeReply(401, "Unauthorized", {DigestChallengeLine(kRealm, kNonce)}, ""); }
ScriptedReply BasicChallenge() {
  return MakeReply(401, "Unauthorized", {std::string("WWW-Authenticate: Basic realm=\"") + kRealm + "\""}, "");
}

// Header() gives the marker "<absent>" for a header that was not sent. If that marker changed, a
// bare request would count as authorized and the challenge tests would lose their meaning.
bool Authorized(const RecordedRequest& request) { return request.Header("Authorization") != "<absent>"; }
// rfind with position 0 looks only at the start of the text, so a "Digest ..." value or the
// "<absent>" marker gives npos and answers false.
bool SentBasic(const RecordedRequest& request) { return request.Header("Authorization").rfind("Basic", 0) == 0; }

// A request as it went over the wire: request line, header lines, blank line, body.
std::string Bytes(const RecordedRequest& request) {
  // The recorder keeps its lines without line ends, so they are put back here. Comparing the whole
  // text then also fixes the order and spelling of the headers, not just their values.
  std::string bytes = request.requestLine + "\r\n";
  for (const std::string& line : request.headerLines) bytes += line + "\r\n";
  return bytes + "\r\n" + request.body;
}

// Short limits, so a silent camera costs a fraction of a second.
webapi::HttpSettings ShortLimits() {
  webapi::HttpSettings settings;
  // Has to stay well below the three seconds the silent-camera test allows for a request that gets
  // no answer.
  settings.rawSocketTimeoutMs = 300;
  settings.connectTimeoutMs = 1000;
  settings.totalTimeoutMs = 3000;
  return settings;
}

// A dome on the recording server: its device record as the connect leaves it and its PTZ interface.
class Dome {
 public:
  // The server is only asked for its port and is not kept, so it must outlive the Dome's sends by
  // the order of declaration in each test.
  Dome(const RecordingHttpServer& server, const char* firmware, const char* password = kPassword,
       int32_t timeoutWord = 1000) {
    ConnectInfo& info = record_.connectInfo;
    std::strcpy(info.host, "127.0.0.1");
    info.onvifPort = server.Port();
    std::strcpy(info.user, kUser);
    std::strcpy(info.password, password);
    // Despite its name, this field carries the socket time-out word that the time-out test sets to
    // 0 and -1.
    info.initialSubscriptionTime = timeoutWord;
    onvif::SetDeviceServiceAddress(record_.context, "127.0.0.1", server.Port(), kUser, password);
    record_.context.deviceInfo.firmwareVersion = firmware;
    // The PTZ object gets the address of this Dome's own record_. A moved Dome would leave it
    // pointing at the old record, so the tests build each Dome in place.
    ptz_ = std::make_unique<IPCamPTZ>(nullptr, nullptr, &record_);
    ptz_->SetCgiSettings(ShortLimits());
  }
  // Packet kind 2 with the index in byte 1, as the host sends it.
  bool Send(uint8_t index) {
    // The bytes not listed are zero, so index 26 goes out as {0, 26, 0, ...}. The 2 in the call
    // below is the packet kind, not the length of the packet.
    const uint8_t packet[16] = {0, index};
    return ptz_->SetPTZAction(0, packet, 2, nullptr);
  }
  // For tests that need the reply text or an index too large for a byte; Send offers neither.
  IPCamPTZ& Ptz() { return *ptz_; }

 private:
  // Declared before ptz_, so it is destroyed after it: ptz_ holds a plain pointer to this record.
  ONVIF_DEVICE_INDEX record_;
  std::unique_ptr<IPCamPTZ> ptz_;
};

TEST(VendorCgi, PlainPathSendsEveryRequestByteForByte) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  Dome dome(server, kPlainFirmware);
  // int(index) makes a failure print the number; a uint8_t would be streamed as a character.
  for (uint8_t index = 1; index <= 48; ++index) EXPECT_TRUE(dome.Send(index)) << int(index);
  const auto sent = server.Requests();
  // One request per index, since the plain path sends its credentials unasked. This has to be an
  // ASSERT: the loop below would read past the end of a shorter list.
  ASSERT_EQ(sent.size(), kPaths.size());
  const std::string hostLine = "127.0.0.1:" + std::to_string(server.Port());
  // Position i holds index i + 1, so the order of kPaths is itself under test: sent[20] must be
  // index 21, the zoom request.
  for (size_t i = 0; i < kPaths.size(); ++i)
    EXPECT_EQ(Bytes(sent[i]), "GET " + kPaths[i] + " HTTP/1.1\r\nHost: " + hostLine +
                                  "\r\nConnection: Close\r\nCache-Control: no-cache\r\nAuthorization: Basic " +
                                  kBasicCredentials + "\r\n\r\n")
        << "index " << i + 1;
}

TEST(VendorCgi, HttpClientPathAnswersTheDigestChallengeForEveryRequest) {
  for (const char* firmware : {kClientFirmware, kUnknownFirmware}) {
    RecordingHttpServer server([](const RecordedRequest& request, int) {
      // A bare request fails the first test and gets the challenge. Only a correct Digest answer
      // gets 200, so a true from Send already shows that the answer was accepted.
      return Authorized(request) && CheckDigest(request, kRealm, kNonce, kPassword).valid ? Ok() : DigestChallenge();
    });
    Dome dome(server, firmware);
    for (uint8_t index = 1; index <= 48; ++index) EXPECT_TRUE(dome.Send(index)) << firmware << " " << int(index);
    const auto sent = server.Requests();
    // 96 requests for 48 indexes: each command starts bare again, although the nonce is known from
    // the one before.
    ASSERT_EQ(sent.size(), 2 * kPaths.size()) << firmware;
    for (size_t i = 0; i < kPaths.size(); ++i) {
      // The URL joins the port and the path with one more slash: the camera sees "//cgi-bin".
      const std::string line = "GET /" + kPaths[i] + " HTTP/1.0";
      // Send returns only after its exchange is over, so the pairs never interleave: index 3 has i
      // = 2 and owns sent[4] and sent[5].
      const RecordedRequest& bare = sent[2 * i];
      const RecordedRequest& answered = sent[2 * i + 1];
      EXPECT_EQ(bare.requestLine, line);
      EXPECT_FALSE(Authorized(bare)) << line;
      EXPECT_EQ(answered.requestLine, line);
      const DigestCheck check = CheckDigest(answered, kRealm, kNonce, kPassword);
      EXPECT_TRUE(check.valid) << line;
      // The Digest hash covers the URI, so the doubled slash must appear here exactly as in the
      // request line.
      EXPECT_EQ(check.uri, "/" + kPaths[i]);
      EXPECT_EQ(check.username, kUser);
    }
  }
}

TEST(VendorCgi, BasicGoesOnlyToACameraThatAsksForIt) {
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    return CheckBasic(request, kUser, kPassword) ? Ok() : BasicChallenge();
  });
  Dome dome(server, kClientFirmware);
  // Index 26 is the first cruise start, startcruise=0, which the request line at the end confirms.
  EXPECT_TRUE(dome.Send(26));
  const auto sent = server.Requests();
  // Digest: bare request, refused answer; Basic: bare request, then the answer to its challenge.
  ASSERT_EQ(sent.size(), 4u);
  // The second request is checked only for not being Basic, while the first and third must carry
  // no Authorization header at all.
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(SentBasic(sent[i])) << i;
  EXPECT_FALSE(Authorized(sent[0]));
  EXPECT_FALSE(Authorized(sent[2]));
  EXPECT_TRUE(CheckBasic(sent[3], kUser, kPassword));
  EXPECT_EQ(sent[3].requestLine, "GET //cgi-bin/setcruise.cgi?startcruise=0 HTTP/1.0");
}

TEST(VendorCgi, DigestCameraRefusingTheAnswerNeverSeesBasic) {
  // Challenges even a correct answer, so the Digest attempt can't succeed and the fallback has to
  // run.
  RecordingHttpServer server([](const RecordedRequest&, int) { return DigestChallenge(); });
  Dome dome(server, kClientFirmware);
  EXPECT_FALSE(dome.Send(45));
  const auto sent = server.Requests();
  // A fourth request would be the password in Basic form. It must not come, because the challenge
  // to the third request offers Digest alone.
  ASSERT_EQ(sent.size(), 3u);  // bare, Digest answer, bare request of the Basic attempt
  for (const auto& request : sent) EXPECT_FALSE(SentBasic(request));
  EXPECT_EQ(sent[0].requestLine, "GET //cgi-bin/setcruise.cgi?endcruise=7 HTTP/1.0");
}

TEST(VendorCgi, IndexesOutsideTheTableSendNothing) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  for (const char* firmware : {kPlainFirmware, kClientFirmware}) {
    Dome dome(server, firmware);
    // Just below the table, just past it, and the largest value a byte can hold.
    for (uint8_t index : {0, 49, 255}) EXPECT_FALSE(dome.Send(index)) << firmware << " " << int(index);
    std::string reply = "kept";
    // 1000 doesn't fit the packet's index byte, so it goes straight to the command. The reply text
    // must stay as it was when nothing is sent.
    EXPECT_FALSE(dome.Ptz().SendCGICommand(1000, reply));
    EXPECT_EQ(reply, "kept");
  }
  // Waits a moment, so that a request still on its way would be noticed. The one server is shared
  // by both firmware texts, so this covers all eight calls above.
  EXPECT_FALSE(server.WaitForRequests(1, std::chrono::milliseconds(100)));
}

TEST(VendorCgi, PlainPathHandsTheReplyBackAndRefusalsAnswerFalse) {
  // The handler's index counts requests from 0: the first is accepted, later ones are refused.
  RecordingHttpServer server([](const RecordedRequest&, int index) { return index == 0 ? Ok() : BasicChallenge(); });
  Dome dome(server, kPlainFirmware);
  std::string reply;
  EXPECT_TRUE(dome.Ptz().SendCGICommand(21, reply));
  // The plain path hands back the raw response, status line and headers included, not just the
  // body.
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  // The status line ends in a line break, so an "OK" at the very end can only be the body.
  EXPECT_EQ(reply.substr(reply.size() - 2), "OK");
  std::string refused = "kept";
  EXPECT_FALSE(dome.Ptz().SendCGICommand(21, refused));  // 401: no "200 OK" in the reply
  EXPECT_EQ(refused, "kept");
}

TEST(VendorCgi, EmptyPasswordEncodesTheUserAndOneColon) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  Dome dome(server, kPlainFirmware, "");
  EXPECT_TRUE(dome.Send(1));
  ASSERT_EQ(server.Requests().size(), 1u);
  // "admin:" is six bytes and so encodes to eight characters without padding. They are also the
  // first eight of kBasicCredentials.
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Basic YWRtaW46");
}

TEST(VendorCgi, NoSocketTimeOutInTheConnectRecordTakesTheDefault) {
  // A camera that takes the request and never answers: without a time-out the host's thread would
  // wait for good under the PTZ mutex.
  RecordingHttpServer silent([](const RecordedRequest&, int) {
    ScriptedReply reply;
    reply.silent = true;
    return reply;
  });
  RecordingHttpServer answering([](const RecordedRequest&, int) { return Ok(); });
  // Zero and a negative word both stand for no usable time-out.
  for (int32_t word : {0, -1}) {
    Dome quiet(silent, kPlainFirmware, kPassword, word);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(quiet.Send(1)) << word;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << word;
    // The other half of the check: with the same word, a camera that does answer must still be
    // heard, so the default can't be too short for a normal reply.
    Dome dome(answering, kPlainFirmware, kPassword, word);
    EXPECT_TRUE(dome.Send(1)) << word;
  }
}

TEST(VendorCgi, RefusedConnectionAnswersFalseOnBothPaths) {
  int port = 0;
  {
    // Started only to obtain a port. Once the block ends the server is gone and nothing listens
    // there, so a connection is refused.
    RecordingHttpServer gone([](const RecordedRequest&, int) { return Ok(); });
    port = gone.Port();
  }
  // Filled by hand because Dome takes its port from a server that is still running.
  ONVIF_DEVICE_INDEX record;
  std::strcpy(record.connectInfo.host, "127.0.0.1");
  record.connectInfo.onvifPort = port;
  onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", port, kUser, kPassword);
  for (const char* firmware : {kPlainFirmware, kClientFirmware}) {
    record.context.deviceInfo.firmwareVersion = firmware;
    // Built anew for each firmware text, after the text is in the record, so neither run depends
    // on what the other left behind.
    IPCamPTZ ptz(nullptr, nullptr, &record);
    ptz.SetCgiSettings(ShortLimits());
    std::string reply;
    EXPECT_FALSE(ptz.SendCGICommand(1, reply)) << firmware;
  }
}

}  // namespace
