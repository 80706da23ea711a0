// HTTP Digest and the WS-Security fallback against the shared fake camera, the way embedded camera
// servers behave: the answer travels with the whole body in one request, the challenge is answered
// at once on later requests with the next nonce count, a stale or new nonce is answered once more,
// and a refused or hung-up Digest answer moves on to the UsernameToken.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "onvifclient/HttpAuthenticator.h"
#include "onvifclient/OnvifClient.h"
#include "tools/camera-sim/fakecam/DigestAuthenticator.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace onvif {
namespace {

// Camera and context share this password, so each refusal in these tests comes from the scenario
// or the authentication form, not from wrong credentials.
constexpr const char* kPassword = "pa55-word";
constexpr int kStatusUnauthorized = 401;

// Tests drive the client through ctx_ and then judge it by the camera's request log: how many
// requests arrived, in what order, and with which credentials. A new fixture object is built for
// each test, so no challenge or token choice carries over from one to the next.
class HttpAuthTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Startup(); }
  static void TearDownTestSuite() { Shutdown(); }

  void StartCamera(fakecam::AuthMode auth, fakecam::Scenario scenario = {}) {
    fakecam::Options options;
    options.password = kPassword;
    options.auth = auth;
    options.scenario = std::move(scenario);
    camera_ = std::make_unique<fakecam::FakeCamera>(options);
    // Ends only StartCamera on failure; the calling test continues. The port is read after this
    // line because it belongs to a started camera.
    ASSERT_TRUE(camera_->Start());
    SetDeviceServiceAddress(ctx_, "127.0.0.1", camera_->OnvifPort(), "admin", kPassword);
  }

  // Digest parameters of a logged request ("" members when it carried none).
  static std::map<std::string, std::string> DigestOf(const fakecam::RequestRecord& request) {
    // Callers must check for an empty map before using at(), which throws on a missing key. The
    // scheme check also protects the next line, which uses the Authorization header without
    // testing that it was found.
    if (request.authorizationScheme != "Digest") return {};
    return fakecam::DigestAuthenticator::ParseParameters(request.headers.find("Authorization")->second);
  }

  static int CountStatus(const std::vector<fakecam::RequestRecord>& log, int status) {
    int n = 0;
    for (const auto& request : log) n += request.status == status ? 1 : 0;
    return n;
  }

  // Declared before ctx_, so the camera is destroyed after the context that talks to it.
  std::unique_ptr<fakecam::FakeCamera> camera_;
  OnvifDeviceContext ctx_;
};

TEST_F(HttpAuthTest, DigestAnswerGoesWithTheWholeBodyInOneRequest) {
  fakecam::Scenario scenario;
  // The camera hangs up on a POST that arrives without its body, so a client that sent the headers
  // first to probe for a challenge would fail here.
  scenario.closeOnBodilessPost = true;
  StartCamera(fakecam::AuthMode::Digest, scenario);
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  const auto log = camera_->RequestLog();
  // Guards log[0] and log[1] as well as fixing the count.
  ASSERT_EQ(log.size(), 2u) << "the challenge, then the answer";
  EXPECT_EQ(log[0].status, kStatusUnauthorized);
  EXPECT_FALSE(log[0].authorizationSent);
  EXPECT_EQ(log[1].authorizationScheme, "Digest");
  EXPECT_TRUE(log[1].authenticated);
  for (const auto& request : log) {
    EXPECT_FALSE(request.body.empty()) << "request " << request.sequence << " went without its body";
    EXPECT_EQ(request.operation, "GetDeviceInformation");
  }
  const auto digest = DigestOf(log[1]);
  EXPECT_EQ(digest.at("uri"), "/onvif/device_service");
  // The nonce count is written as eight hexadecimal digits and starts at one for the first use of
  // a nonce.
  EXPECT_EQ(digest.at("nc"), "00000001");
  EXPECT_EQ(digest.at("qop"), "auth");
}

TEST_F(HttpAuthTest, LaterRequestsAnswerTheKeptChallengeAtOnceWithTheNextNonceCount) {
  StartCamera(fakecam::AuthMode::Digest);
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  // Drops the challenge and its answer, so that log[i] below is the request of operation i.
  camera_->ClearRequestLog();
  constexpr int kOperations = 5;
  for (int i = 0; i < kOperations; ++i) {
    ASSERT_TRUE(GetCapabilities(ctx_)) << i;
  }
  const auto log = camera_->RequestLog();
  ASSERT_EQ(log.size(), static_cast<size_t>(kOperations)) << "one request per operation after the challenge";
  std::set<std::string> nonces;
  for (int i = 0; i < kOperations; ++i) {
    const auto digest = DigestOf(log[i]);
    ASSERT_FALSE(digest.empty()) << i;
    EXPECT_TRUE(log[i].authenticated) << i;
    nonces.insert(digest.at("nonce"));
    // Eight digits and the terminating zero.
    char nc[9];
    // The loop expects 00000002 for i = 0 and 00000006 for i = 4.
    std::snprintf(nc, sizeof nc, "%08x", i + 2);  // the first answer was nc 1
    EXPECT_EQ(digest.at("nc"), nc) << i;
  }
  // A single nonce shows that the client kept the first challenge and was not given another.
  EXPECT_EQ(nonces.size(), 1u);
}

TEST_F(HttpAuthTest, StaleNonceIsAnsweredOnceMoreWithTheNewOne) {
  fakecam::Scenario scenario;
  // The first operation uses up its nonce, so the next one answers the kept challenge with a nonce
  // the camera no longer accepts.
  scenario.singleUseDigestNonces = true;
  scenario.closeOnBodilessPost = true;
  StartCamera(fakecam::AuthMode::Digest, scenario);
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  camera_->ClearRequestLog();
  ASSERT_TRUE(GetCapabilities(ctx_));
  // The 401 for a stale nonce says nothing against the password and must not leave the flag set.
  EXPECT_FALSE(ctx_.authorizationFailed);
  const auto log = camera_->RequestLog();
  ASSERT_EQ(log.size(), 2u) << "the used nonce refused stale, then the new one";
  EXPECT_EQ(log[0].status, kStatusUnauthorized);
  EXPECT_TRUE(log[1].authenticated);
  const auto first = DigestOf(log[0]);
  const auto second = DigestOf(log[1]);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first.at("nonce"), second.at("nonce"));
  EXPECT_EQ(second.at("nc"), "00000001") << "a new nonce counts from one";
  EXPECT_FALSE(log[1].wsseSent) << "right credentials with a stale nonce need no other form";
}

TEST_F(HttpAuthTest, RefusedDigestFallsBackToTheUsernameTokenWhichLaterRequestsCarryFromTheStart) {
  fakecam::Scenario scenario;
  scenario.refuseDigest = true;
  StartCamera(fakecam::AuthMode::Digest, scenario);
  ASSERT_TRUE(GetSystemDateAndTime(ctx_));
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  auto log = camera_->RequestsFor("GetDeviceInformation");
  // The number of Digest attempts is left open; only the last request, the one that succeeded, is
  // examined.
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(log.back().wsseSent);
  EXPECT_FALSE(log.back().authorizationSent) << "the refused Digest answer is not sent beside the token";
  EXPECT_TRUE(log.back().authenticated);

  camera_->ClearRequestLog();
  ASSERT_TRUE(GetCapabilities(ctx_));
  log = camera_->RequestLog();
  // Exactly one request means the token went out on the first try, with no new challenge and no
  // repeated Digest attempt.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].wsseSent);
  EXPECT_FALSE(log[0].authorizationSent);
}

TEST_F(HttpAuthTest, ConnectionClosedRightAfterTheChallengeFallsBackToTheUsernameToken) {
  fakecam::Scenario scenario;
  scenario.hangUpOnDigest = true;
  // Any lets this camera accept the token after it has hung up on Digest. The next test uses
  // Digest mode, where the token does not help.
  StartCamera(fakecam::AuthMode::Any, scenario);
  ASSERT_TRUE(GetSystemDateAndTime(ctx_));
  // Removes the time query, so the log begins with the challenge.
  camera_->ClearRequestLog();
  ASSERT_TRUE(GetDeviceInformation(ctx_)) << "error " << ctx_.lastError;
  const auto log = camera_->RequestLog();  // the hung-up request was never read, so has no operation
  // Challenge, the hung-up Digest answer (sent once more on a fresh connection when the first went
  // on the kept-alive one: a kept connection that dies unanswered is no verdict), then the token.
  ASSERT_GE(log.size(), 3u);
  ASSERT_LE(log.size(), 4u);
  EXPECT_EQ(log.front().status, kStatusUnauthorized);
  // Visits what lies between the challenge and the token: entry 1 in a log of three, entries 1 and
  // 2 in a log of four. Writing i + 1 on the left avoids subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < log.size(); ++i) {
    EXPECT_EQ(log[i].authorizationScheme, "Digest") << i;
    EXPECT_EQ(log[i].status, 0) << "no reply";
  }
  EXPECT_TRUE(log.back().wsseSent);
  EXPECT_FALSE(log.back().authorizationSent);
  EXPECT_TRUE(log.back().authenticated);
  camera_->ClearRequestLog();
  ASSERT_TRUE(GetCapabilities(ctx_));
  // The context remembers the fallback, so the next operation does not run into the hang-up again.
  EXPECT_EQ(camera_->RequestLog().size(), 1u);
}

TEST_F(HttpAuthTest, CameraThatHangsUpOnDigestAndIgnoresTokensEndsRefusedWithinTheLimit) {
  fakecam::Scenario scenario;
  scenario.hangUpOnDigest = true;
  StartCamera(fakecam::AuthMode::Digest, scenario);
  ASSERT_TRUE(GetSystemDateAndTime(ctx_));
  camera_->ClearRequestLog();
  // Challenge, hung-up Digest answer, token (ignored by this camera), challenged again: refused.
  EXPECT_FALSE(GetDeviceInformation(ctx_));
  EXPECT_EQ(ctx_.lastError, kErrRefused);
  // One more than the four steps listed above, which leaves room for a Digest answer repeated on a
  // fresh connection.
  EXPECT_LE(camera_->RequestLog().size(), 5u) << "bounded by the refusal limit";
}

TEST_F(HttpAuthTest, WsSecurityOnlyCameraRefusesOnceThenEveryRequestCarriesTheToken) {
  StartCamera(fakecam::AuthMode::Wsse);
  ASSERT_TRUE(GetSystemDateAndTime(ctx_));
  ASSERT_TRUE(GetCapabilities(ctx_));
  // The first request goes without a token and is refused; the second carries it.
  EXPECT_EQ(camera_->RequestsFor("GetCapabilities").size(), 2u);
  camera_->ClearRequestLog();
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  ASSERT_TRUE(GetServices(ctx_));
  const auto log = camera_->RequestLog();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& request : log) EXPECT_TRUE(request.wsseSent && request.authenticated) << request.operation;
}

TEST_F(HttpAuthTest, ThreadsSharingOneContextNeverRepeatANonceCount) {
  StartCamera(fakecam::AuthMode::Digest);
  // Runs alone before the threads start, so that they all find a challenge already kept. Otherwise
  // several could be challenged at once, and the check for a single 401 would fail.
  ASSERT_TRUE(GetDeviceInformation(ctx_));
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10;
  // The workers only count their failures; the verdict is given on the test's own thread after the
  // join.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, &failures] {
      for (int i = 0; i < kPerThread; ++i)
        if (!GetCapabilities(ctx_)) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Read after every thread has been joined, so the log is complete. It still includes the first
  // operation, which the totals below allow for.
  const auto log = camera_->RequestLog();
  std::set<std::pair<std::string, std::string>> answered;
  int answers = 0;
  for (const auto& request : log) {
    const auto digest = DigestOf(request);
    // The request that drew the challenge carried no Digest answer.
    if (digest.empty()) continue;
    ++answers;
    // A server treats a repeated pair of nonce and count as a replay. emplace reports false in
    // second when the pair is already in the set.
    EXPECT_TRUE(answered.emplace(digest.at("nonce"), digest.at("nc")).second)
        << "nonce count " << digest.at("nc") << " sent twice";
  }
  // One answer from the first operation plus 8 * 10 from the threads makes 81.
  EXPECT_EQ(answers, 1 + kThreads * kPerThread);
  EXPECT_EQ(CountStatus(log, kStatusUnauthorized), 1) << "only the first request was challenged";
}

TEST(HttpAuthenticatorTest, RequestTargetIsThePathAndQueryOfTheUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8080/onvif/device_service", "/onvif/device_service"},
      {"https://cam/onvif/events_service/sub/1?id=7", "/onvif/events_service/sub/1?id=7"},
      {"http://cam:80", "/"},
      {"http://cam?x=1", "/?x=1"},
      {"http://cam/a#frag", "/a"},
      {"http://user@cam/p", "/p"},
  };
  for (const auto& [url, target] : cases) EXPECT_EQ(HttpAuthenticator::RequestTarget(url), target) << url;
}

}  // namespace
}  // namespace onvif
