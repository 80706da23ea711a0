#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "tests/webapi/RecordingHttpServer.h"
#include "webapi/AdapterHttpClient.h"

// The request tables name only the fields a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace webapi;
using namespace webapi_test;

namespace {

// The capacity the adapters give their reply buffers as a rule.
constexpr std::uint32_t kReplyCapacity = 4096;
// A short total time-out for the tests that wait on a silent camera.
constexpr std::int32_t kShortTimeoutMs = 300;

constexpr const char* kRealm = "IP Camera(12345)";
constexpr const char* kNonce = "6b1a7b2c9e";

ScriptedReply Ok(const std::string& body = "ok") { return MakeReply(200, "OK", {"X-Camera: 1"}, body); }

// Outcome of one request, with the buffer as the client left it.
struct Outcome {
  bool result = false;
  std::unique_ptr<char[]> buffer;
  std::uint32_t size = 0;
  std::string headers = "<untouched>";
  const char* originalBuffer = nullptr;

  std::string Body() const { return std::string(buffer.get(), size); }
};

struct Call {
  std::string path = "/cgi-bin/test.cgi?a=1";
  std::string verb = "GET";
  std::string user;
  std::string password;
  std::string body;
  std::string extra;
  std::string extra2;
  std::uint32_t capacity = kReplyCapacity;
};

Outcome Send(AdapterHttpClient& client, const std::string& baseUrl, const Call& call) {
  Outcome out;
  out.buffer = std::make_unique<char[]>(call.capacity);
  out.originalBuffer = out.buffer.get();
  out.size = call.capacity;
  out.result = client.SendHttpRequest(baseUrl + call.path, call.verb, call.user, call.password,
                                      call.body.empty() ? nullptr : call.body.data(), std::uint32_t(call.body.size()),
                                      out.buffer, out.size, call.extra, out.headers, call.extra2);
  return out;
}

std::vector<std::string> Without(const std::vector<std::string>& lines, const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    bool drop = false;
    for (const std::string& name : names) drop = drop || line.rfind(name + ":", 0) == 0;
    if (!drop) kept.push_back(line);
  }
  return kept;
}

}  // namespace

struct WireCase {
  const char* name;
  AdapterKind kind;
  Call call;
  const char* requestLine;
  std::vector<std::string> lines;  // every header line after Host and User-Agent, in order
};

TEST(AdapterHttpClient, EachAdapterSendsExactlyItsHeaderLinesInOrder) {
  const std::string basic = "Authorization: Basic YWRtaW46c2VjcmV0";  // admin:secret
  const std::vector<WireCase> cases = {
      {"TVT",
       AdapterKind::TVT,
       {.verb = "POST", .user = "admin", .password = "secret", .body = "<x/>", .extra = "X-One: 1\r\n"},
       "POST /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"Connection:keep-alive", "Cache-Control: no-cache", "Accept: text/html, application/xhtml+xml",
        "Accpet-Encoding: gzip, deflate", basic, "X-One: 1", "Content-Length:4"}},
      {"Lilin",
       AdapterKind::Lilin,
       {.user = "admin", .password = "secret"},
       "GET /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"Connection:keep-alive", "Cache-Control: no-cache", "Accept: text/html, application/xhtml+xml",
        "Accpet-Encoding: gzip, deflate", basic}},
      {"Milesight",
       AdapterKind::Milesight,
       {.verb = "POST", .user = "admin", .password = "secret", .body = "a=b", .extra = "X-First: yes\r\n"},
       "POST /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"X-First: yes", "Connection:keep-alive", "Cache-Control: no-cache", "Accept: text/html, application/xhtml+xml",
        "Accpet-Encoding: gzip, deflate", "Content-Type: application/x-www-form-urlencoded", basic,
        "Content-Length:3"}},
      {"RaySharp",
       AdapterKind::RaySharp,
       {.verb = "POST",
        .user = "admin",
        .password = "secret",
        .body = "{}",
        .extra = "X-csrftoken:tok\r\nCookie:c=1\r\nContent-Type:application/json\r\n"},
       "POST /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"Connection:keep-alive", "Cache-Control: no-cache", "Accpet-Encoding: gzip, deflate", "X-csrftoken:tok",
        "Cookie:c=1", "Content-Type:application/json", "Content-Length:2"}},
      {"Uniview",
       AdapterKind::Uniview,
       {.verb = "PUT",
        .user = "admin",
        .password = "secret",
        .body = "{\"a\":1}",
        .extra = "X-A: 1\r\n",
        .extra2 = "X-B: 2\r\n"},
       "PUT /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"Connection:keep-alive", "Cache-Control: no-cache", "Accept: text/html, application/xhtml+xml",
        "Accpet-Encoding: gzip, deflate", "X-A: 1", "X-B: 2", "Content-Length:7"}},
      {"Ability",
       AdapterKind::Ability,
       {.verb = "POST", .user = "admin", .password = "secret", .extra = "Sessionid: 42\r\n"},
       "POST /cgi-bin/test.cgi?a=1 HTTP/1.0",
       {"Sessionid: 42", "Connection:keep-alive", "Cache-Control: no-cache", "Accept: text/html, application/xhtml+xml",
        "Accpet-Encoding: gzip, deflate, br"}},
  };
  for (const WireCase& c : cases) {
    RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
    AdapterHttpClient client(c.kind);
    const Outcome out = Send(client, server.BaseUrl(), c.call);
    EXPECT_TRUE(out.result) << c.name;
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.requestLine, c.requestLine) << c.name;
    ASSERT_GE(r.headerLines.size(), 2u) << c.name;
    EXPECT_EQ(r.headerLines[0], "Host: 127.0.0.1:" + std::to_string(server.Port())) << c.name;
    EXPECT_EQ(r.headerLines[1], "User-Agent: " + std::string(client.Profile().agentName)) << c.name;
    EXPECT_EQ(std::vector<std::string>(r.headerLines.begin() + 2, r.headerLines.end()), c.lines) << c.name;
    EXPECT_EQ(r.body, c.call.body) << c.name;
  }
}

TEST(AdapterHttpClient, VerbsOtherThanTheFourExactNamesGoAsGet) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GET", "GET"}, {"POST", "POST"}, {"PUT", "PUT"},   {"DELETE", "DELETE"},
      {"get", "GET"}, {"put", "GET"},   {"PATCH", "GET"}, {"", "GET"}};
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  AdapterHttpClient client(AdapterKind::TVT);
  for (const auto& [verb, sent] : cases) Send(client, server.BaseUrl(), {.verb = verb});
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(requests[i].requestLine, cases[i].second + " /cgi-bin/test.cgi?a=1 HTTP/1.0")
        << "verb \"" << cases[i].first << '"';
}

TEST(AdapterHttpClient, BasicIsSentOnlyByItsAdaptersAndOnlyWithBothCredentials) {
  struct Case {
    AdapterKind kind;
    const char* user;
    const char* password;
    bool basic;
  };
  const Case cases[] = {
      {AdapterKind::TVT, "admin", "pw", true},       {AdapterKind::TVT, "admin", "", false},
      {AdapterKind::TVT, "", "pw", false},           {AdapterKind::Lilin, "admin", "pw", true},
      {AdapterKind::Milesight, "admin", "pw", true}, {AdapterKind::Milesight, "admin", "", false},
      {AdapterKind::RaySharp, "admin", "pw", false}, {AdapterKind::Uniview, "admin", "pw", false},
      {AdapterKind::Ability, "admin", "pw", false},
  };
  for (const Case& c : cases) {
    RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
    AdapterHttpClient client(c.kind);
    Send(client, server.BaseUrl(), {.user = c.user, .password = c.password});
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].CountHeader("Authorization"), c.basic ? 1 : 0)
        << client.Profile().agentName << " user \"" << c.user << "\" password \"" << c.password << '"';
    if (c.basic) {
      EXPECT_EQ(requests[0].Header("Authorization"), "Basic YWRtaW46cHc=");
    }
  }
}

TEST(AdapterHttpClient, DigestIsAnsweredOnceAndTheCounterAdvancesAcrossRequests) {
  for (const AdapterKind kind : {AdapterKind::RaySharp, AdapterKind::Uniview}) {
    RecordingHttpServer server([](const RecordedRequest& request, int) {
      if (request.CountHeader("Authorization") == 0)
        return MakeReply(401, "Unauthorized", {DigestChallengeLine(kRealm, kNonce)}, "denied");
      const DigestCheck check = CheckDigest(request, kRealm, kNonce, "s3cret");
      return check.valid ? Ok("{\"answer\":" + check.nc + "}") : MakeReply(401, "Unauthorized", {}, "bad");
    });
    AdapterHttpClient client(kind);
    for (int round = 1; round <= 2; ++round) {
      const Outcome out = Send(client, server.BaseUrl(),
                               {.path = "/API/Web/Login?x=1",
                                .verb = "POST",
                                .user = "admin",
                                .password = "s3cret",
                                .body = "{\"data\":1}"});
      EXPECT_TRUE(out.result) << client.Profile().agentName << " round " << round;
      EXPECT_EQ(out.Body(), "{\"answer\":0000000" + std::to_string(round) + "}");
      EXPECT_NE(out.headers.find("X-Camera: 1"), std::string::npos);
    }
    EXPECT_EQ(client.DigestCounter(), 3);
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (int i : {1, 3}) {
      const RecordedRequest& answer = requests[std::size_t(i)];
      EXPECT_EQ(answer.body, "{\"data\":1}");
      EXPECT_EQ(CheckDigest(answer, kRealm, kNonce, "s3cret").uri, "/API/Web/Login?x=1");
      EXPECT_EQ(answer.headerLines.back(), "Content-Length:10") << "the answer goes before the length";
      EXPECT_EQ(answer.headerLines[answer.headerLines.size() - 2].rfind("Authorization: Digest ", 0), 0u);
      EXPECT_EQ(answer.CountHeader("Content-Length"), 1);
    }
  }
}

TEST(AdapterHttpClient, ARejectedDigestAnswerFailsAfterExactlyTwoRequests) {
  struct Case {
    AdapterKind kind;
    std::uint32_t size;  // reply size after the second 401
    bool headers;        // whether the reply headers come back
  };
  const Case cases[] = {{AdapterKind::RaySharp, 0, false}, {AdapterKind::Uniview, 6, true}};
  for (const Case& c : cases) {
    RecordingHttpServer server([](const RecordedRequest&, int) {
      return MakeReply(401, "Unauthorized", {DigestChallengeLine(kRealm, kNonce)}, "denied");
    });
    AdapterHttpClient client(c.kind);
    const Outcome out = Send(client, server.BaseUrl(), {.user = "admin", .password = "wrong"});
    EXPECT_FALSE(out.result);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(out.size, c.size) << client.Profile().agentName;
    EXPECT_EQ(out.headers != "<untouched>", c.headers) << client.Profile().agentName;
    if (c.size > 0) {
      EXPECT_EQ(out.Body(), "denied");
    }
  }
}

TEST(AdapterHttpClient, AdaptersWithoutDigestTakeA401AsTheAnswer) {
  RecordingHttpServer server([](const RecordedRequest&, int) {
    return MakeReply(401, "Unauthorized", {DigestChallengeLine(kRealm, kNonce)}, "denied");
  });
  AdapterHttpClient client(AdapterKind::TVT);
  const Outcome out = Send(client, server.BaseUrl(), {.user = "admin", .password = "pw"});
  EXPECT_FALSE(out.result);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(out.Body(), "denied");
  EXPECT_EQ(client.DigestCounter(), 1);
}

TEST(AdapterHttpClient, A404GivesFalseKeepsTheErrorPageAndLeavesTheHeaders) {
  RecordingHttpServer server(
      [](const RecordedRequest&, int) { return MakeReply(404, "Not Found", {}, "<html>no such page</html>"); });
  AdapterHttpClient client(AdapterKind::Lilin);
  const Outcome out = Send(client, server.BaseUrl(), {});
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.Body(), "<html>no such page</html>");
  EXPECT_EQ(out.buffer[out.size], '\0');
  EXPECT_EQ(out.headers, "<untouched>");
}

TEST(AdapterHttpClient, ReplyBufferFollowsTheContentLengthRules) {
  struct Case {
    const char* name;
    std::size_t bodyBytes;
    bool sendLength;
    bool newBuffer;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"length above capacity", 10000, true, true, 10000},    {"length equal to capacity", 4096, true, true, 4096},
      {"length one below capacity", 4095, true, false, 4095}, {"no length, long body", 5000, false, false, 4095},
      {"no length, short body", 10, false, false, 10},
  };
  for (const Case& c : cases) {
    const std::string body(c.bodyBytes, 'b');
    RecordingHttpServer server(
        [&](const RecordedRequest&, int) { return MakeReply(200, "OK", {}, body, !c.sendLength); });
    AdapterHttpClient client(AdapterKind::TVT);
    const Outcome out = Send(client, server.BaseUrl(), {});
    EXPECT_TRUE(out.result) << c.name;
    EXPECT_EQ(out.size, c.size) << c.name;
    EXPECT_EQ(out.buffer.get() != out.originalBuffer, c.newBuffer) << c.name;
    EXPECT_EQ(out.buffer[out.size], '\0') << c.name;
    EXPECT_EQ(std::string(out.buffer.get()), body.substr(0, c.size)) << c.name;
  }
}

TEST(AdapterHttpClient, AHugeOrJunkContentLengthNeverSizesTheBuffer) {
  struct Case {
    const char* length;
    bool result;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"4294967295", false, 0},               // would wrap an L + 1 allocation of 32 bits to 0
      {"1000000000000", false, 0},            // far beyond the reply cap
      {"99999999999999999999999", false, 0},  // beyond 64 bits
      {"12abc", true, 5},                     // junk: as if absent
      {"-1", false, 0},                       // refused by the HTTP layer as malformed
  };
  for (const Case& c : cases) {
    RecordingHttpServer server([&](const RecordedRequest&, int) {
      return MakeReply(200, "OK", {std::string("Content-Length: ") + c.length}, "short");
    });
    platform::ScopedDebugCapture capture;
    AdapterHttpClient client(AdapterKind::TVT);
    const Outcome out = Send(client, server.BaseUrl(), {});
    EXPECT_EQ(out.result, c.result) << c.length;
    EXPECT_EQ(out.size, c.size) << c.length;
    EXPECT_EQ(out.buffer.get(), out.originalBuffer) << c.length;
    if (!c.result) {
      EXPECT_TRUE(capture.Contains("[IPCamCGI] SendHttpRequest")) << c.length;
    }
  }
}

TEST(AdapterHttpClient, ASilentCameraGivesFalseAfterTheTimeOut) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return ScriptedReply{{}, true, false}; });
  HttpSettings settings;
  settings.totalTimeoutMs = kShortTimeoutMs;
  AdapterHttpClient client(AdapterKind::Uniview, settings);
  platform::ScopedDebugCapture capture;
  const auto start = std::chrono::steady_clock::now();
  const Outcome out = Send(client, server.BaseUrl(), {});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.size, 0u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(kShortTimeoutMs / 2)) << "it did wait for the camera";
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[IPCamCGI] SendHttpRequest CInternetException: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].back(), '\n');
}

TEST(AdapterHttpClient, AnUnreachableCameraGivesFalseAndLogsNoCredentials) {
  int port = 0;
  {
    RecordingHttpServer closed([](const RecordedRequest&, int) { return Ok(); });
    port = closed.Port();
  }  // nothing listens there any more
  platform::ScopedDebugCapture capture;
  AdapterHttpClient client(AdapterKind::TVT);
  Outcome out;
  out.buffer = std::make_unique<char[]>(kReplyCapacity);
  out.size = kReplyCapacity;
  out.result = client.SendHttpRequest("http://admin:topsecret@127.0.0.1:" + std::to_string(port) + "/x", "GET", "admin",
                                      "topsecret", nullptr, 0, out.buffer, out.size, {}, out.headers);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.size, 0u);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].find("topsecret"), std::string::npos) << capture.Lines()[0];
  EXPECT_EQ(capture.Lines()[0].find("Authorization"), std::string::npos);
}

TEST(AdapterHttpClient, CredentialsInTheUrlAreNotSent) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  AdapterHttpClient client(AdapterKind::Uniview);
  Outcome out;
  out.buffer = std::make_unique<char[]>(kReplyCapacity);
  out.size = kReplyCapacity;
  const std::string url = "http://admin:pw@127.0.0.1:" + std::to_string(server.Port()) + "/x";
  EXPECT_TRUE(client.SendHttpRequest(url, "GET", "", "", nullptr, 0, out.buffer, out.size, {}, out.headers));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].CountHeader("Authorization"), 0);
}

TEST(AdapterHttpClient, CallerHeaderLinesWithoutAFieldNameAreLeftOut) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  AdapterHttpClient client(AdapterKind::RaySharp);
  Send(client, server.BaseUrl(), {.extra = "application/json\r\nX-csrftoken:\r\n: novalue\r\nCookie:\r\nX-Tail: t"});
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::vector<std::string> lines = Without(
      server.Requests()[0].headerLines, {"Host", "User-Agent", "Connection", "Cache-Control", "Accpet-Encoding"});
  EXPECT_EQ(lines, (std::vector<std::string>{"X-csrftoken:", "Cookie:", "X-Tail: t"}));
}

TEST(AdapterHttpClient, AFixedLineIsSkippedWhenTheCallerAlreadyGaveThatHeader) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  AdapterHttpClient client(AdapterKind::Ability);
  Send(client, server.BaseUrl(), {.extra = "Connection: close\r\nAccept: */*\r\n"});
  ASSERT_EQ(server.Requests().size(), 1u);
  const RecordedRequest r = server.Requests()[0];
  EXPECT_EQ(r.CountHeader("Connection"), 1);
  EXPECT_EQ(r.Header("Connection"), "close");
  EXPECT_EQ(r.Header("Accept"), "*/*");
}

TEST(AdapterHttpClient, SchemesOtherThanHttpAreRefused) {
  platform::ScopedDebugCapture capture;
  AdapterHttpClient client(AdapterKind::TVT);
  Outcome out;
  out.buffer = std::make_unique<char[]>(kReplyCapacity);
  out.size = kReplyCapacity;
  EXPECT_FALSE(
      client.SendHttpRequest("file:///etc/passwd", "GET", "", "", nullptr, 0, out.buffer, out.size, {}, out.headers));
  EXPECT_EQ(out.size, 0u);
  EXPECT_FALSE(client.SendHttpRequest("not a url", "GET", "", "", nullptr, 0, out.buffer, out.size, {}, out.headers));
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(AdapterHttpClient, BasicAdaptersPassABasicGuardedEndpointOnlyWithBothCredentials) {
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    if (CheckBasic(request, "admin", "pw")) return Ok("granted");
    return MakeReply(401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"camera\""}, "denied");
  });
  AdapterHttpClient client(AdapterKind::Milesight);
  EXPECT_TRUE(Send(client, server.BaseUrl(), {.user = "admin", .password = "pw"}).result);
  const Outcome refused = Send(client, server.BaseUrl(), {.user = "admin", .password = ""});
  EXPECT_FALSE(refused.result);
  EXPECT_EQ(refused.Body(), "denied");
  EXPECT_EQ(server.Requests().size(), 2u) << "a Basic challenge is not answered";
}

TEST(AdapterHttpClient, AnHttpsUrlGoesOverTlsAndFailsAgainstAPlainServer) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  platform::ScopedDebugCapture capture;
  HttpSettings settings;
  settings.totalTimeoutMs = kShortTimeoutMs;  // the plain server never answers the TLS greeting
  AdapterHttpClient client(AdapterKind::Ability, settings);
  Outcome out;
  out.buffer = std::make_unique<char[]>(kReplyCapacity);
  out.size = kReplyCapacity;
  const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/cgi-bin/pwdgrp.cgi";
  EXPECT_FALSE(client.SendHttpRequest(url, "POST", "", "", nullptr, 0, out.buffer, out.size, {}, out.headers));
  EXPECT_EQ(out.size, 0u);
  EXPECT_TRUE(server.Requests().empty()) << "no plain request line reached the server";
  EXPECT_TRUE(capture.Contains("[IPCamCGI] SendHttpRequest CInternetException: "));
}

TEST(AdapterHttpClient, AnotherRequesterCanUseItsOwnProfile) {
  AdapterHttpProfile profile = ProfileOf(AdapterKind::TVT);
  profile.agentName = "TnvGetFishEyeSettings";
  RecordingHttpServer server([](const RecordedRequest&, int) { return Ok(); });
  AdapterHttpClient client(profile);
  EXPECT_TRUE(Send(client, server.BaseUrl(), {}).result);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("User-Agent"), "TnvGetFishEyeSettings");
}
