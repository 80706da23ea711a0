// The LAPI HTTP client: what goes on the wire, the one Digest answer with its counter, the Basic
// request that answers only a Basic challenge, and the reply field's bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"
#include "webapi/UniviewHttpHandler.h"

using namespace webapi_test;

namespace {

constexpr const char* kRealm = "LAPI";
constexpr const char* kNonce = "0f1e2d3c4b5a";
constexpr const char* kPassword = "pw";

ScriptedReply Ok(const std::string& body = "{}") { return MakeReply(200, "OK", {}, body); }
// Offers Digest by default; the Basic test passes its own header lines to replace that.
ScriptedReply Challenge(std::vector<std::string> lines = {DigestChallengeLine(kRealm, kNonce)}) {
  return MakeReply(401, "Unauthorized", std::move(lines), "");
}

void Address(LapiRequest& request, const char* user = "admin", const char* password = kPassword) {
  request.host = "127.0.0.1";
  request.userName = user;
  request.password = password;
}

// Takes one value out of an Authorization header, quoted or bare. A bare value ends at the next
// comma, or at the end of the line if none follows, because substr cuts an oversized length. The
// name is found by plain text search, so it must not also be the tail of an earlier member's name.
std::string Member(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=");
  if (at == std::string::npos) return "<absent>";
  std::size_t start = at + name.size() + 1;
  const bool quoted = line[start] == '"';
  if (quoted) ++start;
  const std::size_t end = line.find(quoted ? "\"" : ",", start);
  return line.substr(start, end - start);
}

}  // namespace

TEST(UniviewHttpHandler, AReplyOf200NeedsNoAuthorizationAndKeepsTheCounter) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok("{\"a\":1}"); });
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  // Prefilled with x so that the string comparison passes only if the handler also writes the
  // ending zero.
  std::memset(request.response, 'x', sizeof request.response);
  EXPECT_TRUE(handler.SendHttpRequestUseDigest(kLapiGet, server.BaseUrl() + "/LAPI/V1.0/x", request));
  EXPECT_STREQ(request.response, "{\"a\":1}");
  // The counter starts at 1 and moves only when a Digest answer is built, so a request accepted at
  // once leaves it there.
  EXPECT_EQ(handler.DigestCounter(), 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  const RecordedRequest sent = server.Requests()[0];
  EXPECT_EQ(sent.requestLine, "GET /LAPI/V1.0/x HTTP/1.0");
  EXPECT_EQ(sent.Header("Authorization"), "<absent>");
  EXPECT_EQ(sent.Header("User-Agent"), "TnvULAPI");
  // Looked up as a raw line because this header is sent without a space after the colon, a detail
  // that a parsed header value would not show. The Basic request further down does send the space.
  EXPECT_NE(std::find(sent.headerLines.begin(), sent.headerLines.end(), "Connection:keep-alive"),
            sent.headerLines.end());
  EXPECT_EQ(sent.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(sent.Header("Accept"), "text/html, application/xhtml+xml");
  EXPECT_EQ(sent.Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(sent.body, "");
}

TEST(UniviewHttpHandler, OneDigestAnswerWithDecimalCountsAndASecond401Fails) {
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    // The digest is checked before the path, so /refused gets a challenge even for a correct
    // answer. This makes the handler meet a second 401 that it could not have avoided.
    const bool valid =
        request.Header("Authorization") != "<absent>" && CheckDigest(request, kRealm, kNonce, kPassword).valid;
    return valid && request.requestLine.find("/ok") != std::string::npos ? Ok() : Challenge();
  });
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  EXPECT_TRUE(handler.SendHttpRequestUseDigest(kLapiPut, server.BaseUrl() + "/ok", request));
  EXPECT_TRUE(handler.SendHttpRequestUseDigest(kLapiGet, server.BaseUrl() + "/ok", request));
  EXPECT_FALSE(handler.SendHttpRequestUseDigest(kLapiGet, server.BaseUrl() + "/refused", request));
  const auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 6u);  // two per request, never a third
  const std::string first = sent[1].Header("Authorization");
  const std::string second = sent[3].Header("Authorization");
  EXPECT_EQ(Member(first, "nc"), "00000001");
  EXPECT_EQ(Member(second, "nc"), "00000002");
  EXPECT_EQ(Member(first, "cnonce").size(), 32u);
  // The client nonce is a 30-character prefix that stays the same for this handler, followed by
  // the count in at least two decimal digits: 30 + 2 = 32 characters.
  EXPECT_EQ(Member(first, "cnonce").substr(30), "01");
  EXPECT_EQ(Member(second, "cnonce").substr(30), "02");
  EXPECT_EQ(Member(first, "cnonce").substr(0, 30), Member(second, "cnonce").substr(0, 30));
  EXPECT_TRUE(CheckDigest(sent[1], kRealm, kNonce, kPassword).valid);  // PUT hashed as PUT
  // Three answers from a start of 1 give 4; the answer that the camera refused uses up a count
  // too.
  EXPECT_EQ(handler.DigestCounter(), 4);
  EXPECT_EQ(request.response[0], '\0');  // a refused request leaves the field empty
}

TEST(UniviewHttpHandler, TheHundredthAnswerCarriesAThreeDigitCount) {
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  std::string line;
  // Only the last of the hundred answers is kept. Its count shows as 00000100, so it is written in
  // decimal; in hexadecimal it would read 00000064. The client nonce grows with the count, 30 + 3
  // = 33 characters.
  for (int i = 0; i < 100; ++i) line = handler.BuildDigestAuthorization("Digest nonce=\"n\"", "/x", kLapiGet, request);
  EXPECT_EQ(Member(line, "nc"), "00000100");
  EXPECT_EQ(Member(line, "cnonce").size(), 33u);
  EXPECT_EQ(Member(line, "realm"), "");  // a challenge without realm hashes an empty one
}

TEST(UniviewHttpHandler, ConcurrentAnswersNeverShareACount) {
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  constexpr int kThreads = 8, kEach = 50;
  // Sized before the threads start, and each thread appends only to its own list, so the test
  // needs no lock. The handler's counter is what the threads compete for.
  std::vector<std::vector<std::string>> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        counts[t].push_back(Member(handler.BuildDigestAuthorization("nonce=\"n\"", "/x", kLapiGet, request), "nc"));
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& list : counts) distinct.insert(list.begin(), list.end());
  // The set drops duplicates, so 8 x 50 = 400 distinct values mean that no count was handed out
  // twice.
  EXPECT_EQ(distinct.size(), std::size_t(kThreads * kEach));
}

TEST(UniviewHttpHandler, PutSendsTheWholeZeroPaddedBodyField) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  // 6 characters before the value, 92 in it and 2 after it make a round 100, so the padding is
  // known to start at offset 100.
  const std::string json = "{\"k\":\"" + std::string(92, 'v') + "\"}";
  ASSERT_EQ(json.size(), 100u);
  std::memcpy(request.body, json.data(), json.size());
  EXPECT_TRUE(handler.SendHttpRequestUseDigest(kLapiPut, server.BaseUrl() + "/p", request));
  const RecordedRequest sent = server.Requests().at(0);
  // The length sent is that of the field and not of the JSON text, so a receiver has to accept
  // trailing zero bytes.
  ASSERT_EQ(sent.body.size(), kLapiBodyBytes);
  EXPECT_EQ(sent.body.substr(0, 100), json);
  EXPECT_EQ(sent.body.find_first_not_of('\0', 100), std::string::npos);
  EXPECT_EQ(sent.requestLine, "PUT /p HTTP/1.0");
}

TEST(UniviewHttpHandler, ALongReplyIsCutInsideTheField) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(std::string(6000, 'r')); });
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  EXPECT_TRUE(handler.SendHttpRequestUseDigest(kLapiGet, server.BaseUrl() + "/big", request));
  // The reply is cut to leave the last byte for the ending zero, and the call still returns true,
  // so a caller cannot tell a cut reply by the result. The bounded strnlen would return the full
  // field size if that zero were missing.
  EXPECT_EQ(strnlen(request.response, sizeof request.response), kLapiBodyBytes - 1);
}

TEST(UniviewHttpHandler, BasicGoesOutOnlyWhenTheChallengeOffersIt) {
  RecordingHttpServer basicCamera([](const RecordedRequest& request, int) {
    // Expects an empty password, which must still produce a valid header: the user name and a
    // colon are encoded with nothing after them.
    if (CheckBasic(request, "admin", "")) return Ok();
    return Challenge({"WWW-Authenticate: Basic realm=\"cam\""});
  });
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request, "admin", "");
  EXPECT_TRUE(handler.SendHttpRequestUseBasic(kLapiGet, basicCamera.BaseUrl() + "/cgi", request));
  const auto sent = basicCamera.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Header("Authorization"), "<absent>");
  EXPECT_EQ(sent[1].Header("Authorization"), "Basic YWRtaW46");  // "admin:"
  EXPECT_NE(std::find(sent[0].headerLines.begin(), sent[0].headerLines.end(), "Connection: keep-alive"),
            sent[0].headerLines.end());

  // A camera that asks for Digest alone never sees the password in the clear.
  RecordingHttpServer digestCamera([](const RecordedRequest&, int) { return Challenge(); });
  LapiRequest refused;
  Address(refused);
  EXPECT_FALSE(handler.SendHttpRequestUseBasic(kLapiGet, digestCamera.BaseUrl() + "/cgi", refused));
  // Exactly one request: after a challenge without Basic the handler gives up instead of trying
  // again.
  ASSERT_EQ(digestCamera.Requests().size(), 1u);
  EXPECT_EQ(digestCamera.Requests()[0].Header("Authorization"), "<absent>");
}

TEST(UniviewHttpHandler, BadUrlsAndUnknownVerbsFailWithoutThrowing) {
  UniviewHttpHandler handler;
  LapiRequest request;
  Address(request);
  EXPECT_FALSE(handler.SendHttpRequestUseDigest(kLapiGet, "not a url", request));
  EXPECT_FALSE(handler.SendHttpRequestUseBasic(kLapiGet, "not a url", request));
  // The URL is well formed here, but nothing is expected to listen on port 1, so the failure comes
  // from connecting and not from parsing.
  EXPECT_FALSE(handler.SendHttpRequestUseDigest(kLapiGet, "http://127.0.0.1:1/closed", request));
  // 2 stands for a verb the handler does not know. An exception escaping from any of these calls
  // would fail the test, so the plain false results also show that nothing is thrown to the
  // caller.
  EXPECT_FALSE(handler.SendHttpRequestUseDigest(2, "http://127.0.0.1:1/x", request));
}
