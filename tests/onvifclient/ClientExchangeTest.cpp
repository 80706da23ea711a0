// The client library against a real HTTP camera on 127.0.0.1: authentication, time limits,
// broken replies, media queries, events and cancellation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "onvifclient/NotificationListener.h"
#include "onvifclient/OnvifClient.h"
#include "platform/DebugOutput.h"
#include "tests/onvifclient/TestCamera.h"

namespace onvif {
namespace {

using test::CameraAuth;
using test::TestCamera;
using Clock = std::chrono::steady_clock;

TestCamera::Options Camera(CameraAuth auth) {
  TestCamera::Options options;
  options.auth = auth;
  return options;
}

TestCamera::Options Camera(CameraAuth auth, long long clockOffsetSeconds) {
  auto options = Camera(auth);
  options.clockOffsetSeconds = clockOffsetSeconds;
  return options;
}

TestCamera::Options HoldingCamera(std::chrono::milliseconds hold) {
  auto options = Camera(CameraAuth::None);
  options.pullHold = hold;
  return options;
}

TestCamera::Options BrokenCamera(const std::string& reply, std::size_t oversize) {
  auto options = Camera(CameraAuth::None);
  options.replyOverride = reply;
  options.oversizeBytes = oversize;
  return options;
}

class ClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Startup(); }
  static void TearDownTestSuite() { Shutdown(); }

  static OnvifDeviceContext ContextFor(int port, const std::string& password = "secret") {
    OnvifDeviceContext ctx;
    SetDeviceServiceAddress(ctx, "127.0.0.1", port, "admin", password);
    return ctx;
  }
};

TEST_F(ClientTest, DigestCameraFirstRequestHasNoCredentialsAndNeverBasic) {
  TestCamera camera(Camera(CameraAuth::Digest));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrNone);
  EXPECT_EQ(ctx.deviceInfo.manufacturer, "Tarnovale");
  EXPECT_EQ(ctx.deviceInfo.firmwareVersion, "V1.0.2_2023_05_10");
  const auto requests = camera.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests[0].authorization.empty());
  for (const auto& r : requests) EXPECT_EQ(r.authorization.rfind("Basic", 0), std::string::npos);
  EXPECT_EQ(requests.back().authorization.rfind("Digest ", 0), 0u);
}

TEST_F(ClientTest, BasicIsSentOnlyAfterABasicChallenge) {
  TestCamera camera(Camera(CameraAuth::Basic));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(GetDeviceInformation(ctx));
  const auto requests = camera.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests[0].authorization.empty());
  EXPECT_EQ(requests.back().authorization.rfind("Basic ", 0), 0u);
}

TEST_F(ClientTest, WsSecurityCameraAnHourAheadAcceptsTokensAfterClockRead) {
  constexpr long long kHourAhead = 3600;
  TestCamera camera(Camera(CameraAuth::WsSecurity, kHourAhead));
  auto ctx = ContextFor(camera.Port());
  ctx.wsSecurity = true;
  ASSERT_TRUE(GetSystemDateAndTime(ctx));
  EXPECT_NEAR(static_cast<double>(ctx.clockOffsetSeconds), static_cast<double>(kHourAhead), 2.0);
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_FALSE(ctx.authorizationFailed);
  for (const auto& r : camera.Requests()) EXPECT_TRUE(r.authorization.empty());
}

TEST_F(ClientTest, NotAuthorizedFaultIsRetriedWithAUsernameToken) {
  TestCamera camera(Camera(CameraAuth::WsSecurity));
  auto ctx = ContextFor(camera.Port());
  ctx.wsSecurity = false;
  ASSERT_TRUE(GetDeviceInformation(ctx));
  const auto requests = camera.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].usernameToken);
  EXPECT_TRUE(requests[1].usernameToken);
}

struct WrongPasswordCase {
  const char* name;
  CameraAuth auth;
  bool wsSecurity;
};
void PrintTo(const WrongPasswordCase& c, std::ostream* os) { *os << c.name; }

class WrongPassword : public ClientTest, public testing::WithParamInterface<WrongPasswordCase> {};

TEST_P(WrongPassword, FailsRefusedWithAuthorizationFlagAfterFourRefusals) {
  TestCamera camera(Camera(GetParam().auth));
  auto ctx = ContextFor(camera.Port(), "wrong");
  ctx.wsSecurity = GetParam().wsSecurity;
  platform::ScopedDebugCapture capture;
  EXPECT_FALSE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrRefused);
  EXPECT_TRUE(ctx.authorizationFailed);
  std::size_t refusedTries = 0;  // libcurl's bodiless Digest probes carry no operation
  for (const auto& r : camera.Requests())
    if (!r.operation.empty()) ++refusedTries;
  EXPECT_EQ(refusedTries, 4u);  // the fourth refusal ends the operation
  for (const auto& line : capture.Lines()) {
    EXPECT_EQ(line.find("wrong"), std::string::npos);
    EXPECT_EQ(line.find("Authorization"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, WrongPassword,
                         testing::Values(WrongPasswordCase{"Digest", CameraAuth::Digest, false},
                                         WrongPasswordCase{"WsSecurity", CameraAuth::WsSecurity, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, SilentCameraFailsWithNoReplyAfterTheTenSecondLimit) {
  test::SilentPort silent;
  auto ctx = ContextFor(silent.Port());
  const auto start = Clock::now();
  EXPECT_FALSE(GetDeviceInformation(ctx));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(ctx.lastError, kErrNoReply);
  EXPECT_GE(elapsed, 9500);
  EXPECT_LE(elapsed, 11500);
}

TEST_F(ClientTest, ClosedPortIsNoConnection) {
  int port = 0;
  {
    test::SilentPort probe;
    port = probe.Port();
  }
  auto ctx = ContextFor(port);
  EXPECT_FALSE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrNoConnection);
}

struct BrokenReplyCase {
  const char* name;
  std::string reply;
  std::size_t oversize;
  int error;
};
void PrintTo(const BrokenReplyCase& c, std::ostream* os) { *os << c.name; }

class BrokenReply : public ClientTest, public testing::WithParamInterface<BrokenReplyCase> {};

TEST_P(BrokenReply, FailsWithTheMatchingError) {
  TestCamera camera(BrokenCamera(GetParam().reply, GetParam().oversize));
  auto ctx = ContextFor(camera.Port());
  EXPECT_FALSE(GetProfiles(ctx));
  EXPECT_EQ(ctx.lastError, GetParam().error);
  EXPECT_TRUE(ctx.profiles.empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, BrokenReply,
                         testing::Values(BrokenReplyCase{"Malformed", "<s:Envelope><s:Body><broken", 0, kErrParse},
                                         BrokenReplyCase{"NotSoap", "<html><body>hello</body></html>", 0, kErrNotSoap},
                                         BrokenReplyCase{"Oversized", "", 5 * 1024 * 1024, kErrParse}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, MediaQueriesFillProfilesAndStreamUris) {
  TestCamera camera(Camera(CameraAuth::Digest));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(GetServices(ctx));
  EXPECT_TRUE(ctx.capabilities.hasMedia2);
  EXPECT_TRUE(ctx.capabilities.hasPtz);
  EXPECT_EQ(ctx.capabilities.media.path, "/onvif/media_service");
  ASSERT_TRUE(GetProfiles(ctx));
  ASSERT_EQ(ctx.profiles.size(), 2u);
  ASSERT_TRUE(GetStreamUris(ctx, kTransportRtspTcp));
  EXPECT_EQ(ctx.profiles[0].streamUri, "rtsp://127.0.0.1:8554/main");
  EXPECT_EQ(ctx.profiles[1].streamUri, "rtsp://127.0.0.1:8554/sub");
  ASSERT_TRUE(tr2_GetProfiles(ctx));
  ASSERT_EQ(ctx.media2Profiles.size(), 1u);
  ASSERT_TRUE(ctx.media2Profiles[0].videoEncoder);
  EXPECT_EQ(ctx.media2Profiles[0].videoEncoder->encoding, VideoEncoding::H265);
  EXPECT_EQ(ctx.media2Profiles[0].videoEncoder->govLength, 50);
  ASSERT_TRUE(tr2_GetStreamUris(ctx, "RtspUnicast"));
  EXPECT_EQ(ctx.media2Profiles[0].streamUri, "rtsp://127.0.0.1:8554/m2/m2main");
}

TEST_F(ClientTest, UnsupportedOperationKeepsTheFaultTexts) {
  TestCamera camera(Camera(CameraAuth::None));
  auto ctx = ContextFor(camera.Port());
  EXPECT_FALSE(GetHostname(ctx));
  EXPECT_EQ(ctx.lastError, kErrRefused);
  EXPECT_FALSE(ctx.authorizationFailed);
  EXPECT_EQ(ctx.faultSubcode, "ter:ActionNotSupported");
  EXPECT_EQ(ctx.faultReason, "Optional Action Not Implemented");
}

TEST_F(ClientTest, PullPointRoundTripAndReleaseUnsubscribes) {
  TestCamera camera(Camera(CameraAuth::WsSecurity));
  auto ctx = ContextFor(camera.Port());
  ctx.wsSecurity = true;
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  EXPECT_TRUE(ctx.events.subscribed);
  EXPECT_TRUE(ctx.events.pullPoint);
  EXPECT_EQ(ctx.events.address, "http://127.0.0.1:" + std::to_string(camera.Port()) + "/onvif/pullpoint/1");
  PullMessagesResponse response;
  ASSERT_TRUE(PullMessages(ctx, 1, 10, response));
  ASSERT_EQ(response.messages.size(), 1u);
  EXPECT_EQ(response.messages[0].topic, "tns1:RuleEngine/CellMotionDetector/Motion");
  EXPECT_EQ(response.messages[0].data.simple.at(0).value, "true");
  ReleaseContext(ctx);
  EXPECT_FALSE(ctx.events.subscribed);
  const auto requests = camera.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().operation, "Unsubscribe");
  EXPECT_EQ(requests.back().path, "/onvif/pullpoint/1");
}

TEST_F(ClientTest, HeldPullMessagesOutlastsTheTenSecondLimitBoundByItsTimeout) {
  // A camera holds the pull for its Timeout; the reply arrives after 2 s and is accepted.
  TestCamera camera(HoldingCamera(std::chrono::milliseconds(2000)));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  PullMessagesResponse response;
  EXPECT_TRUE(PullMessages(ctx, 2, 10, response));
}

TEST_F(ClientTest, CancelEndsAHeldPullMessagesWithinASecond) {
  TestCamera camera(HoldingCamera(std::chrono::milliseconds(30000)));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  auto pull = std::async(std::launch::async, [&ctx] {
    PullMessagesResponse response;
    return PullMessages(ctx, 30, 10, response);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  CancelPendingRequests(ctx);
  ASSERT_EQ(pull.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(pull.get());
  EXPECT_EQ(ctx.lastError, kErrCancelled);
  camera.ReleaseHeldRequests();
  // A cancel ends what was in flight, not what comes after.
  EXPECT_TRUE(Unsubscribe(ctx));
}

TEST_F(ClientTest, BlockedContextSendsNothingUntilUnblockedAndReleaseStillUnsubscribes) {
  TestCamera camera(Camera(CameraAuth::None));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  const auto sent = camera.Requests().size();
  BlockRequests(ctx, true);
  PullMessagesResponse response;
  const auto start = Clock::now();
  EXPECT_FALSE(PullMessages(ctx, 30, 10, response));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(ctx.lastError, kErrCancelled);
  EXPECT_EQ(camera.Requests().size(), sent);
  ReleaseContext(ctx);
  const auto requests = camera.Requests();
  ASSERT_EQ(requests.size(), sent + 1);
  EXPECT_EQ(requests.back().operation, "Unsubscribe");
}

// Points the context's subscription at another address of 127.0.0.1.
// Stands for a subscription granted at the address (what CreatePullPointSubscription stores).
void MoveSubscription(OnvifDeviceContext& ctx, int port, const std::string& path) {
  auto lock = LockContext(ctx);
  ctx.events.address = "http://127.0.0.1:" + std::to_string(port) + path;
  ctx.events.subscribed = true;
}

TEST_F(ClientTest, UnsubscribeOfASilentCameraEndsWithinItsOwnBoundAndIsNotSentAgainAtRelease) {
  TestCamera camera(Camera(CameraAuth::None));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  // The subscription's manager stops answering (the camera hangs after the subscription).
  test::SilentPort silent;
  MoveSubscription(ctx, silent.Port(), "/onvif/subscription");
  auto start = Clock::now();
  EXPECT_FALSE(Unsubscribe(ctx));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(ctx.lastError, kErrNoReply);
  EXPECT_GE(elapsed, kUnsubscribeTimeoutMs - 500);
  EXPECT_LE(elapsed, kUnsubscribeTimeoutMs + 1500);
  EXPECT_FALSE(ctx.events.subscribed);
  EXPECT_TRUE(ctx.events.address.empty());
  start = Clock::now();
  ReleaseContext(ctx);
  elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(elapsed, 500);
}

TEST_F(ClientTest, UnsubscribeKeepsASubscriptionThatReplacedItsOwnMeanwhile) {
  TestCamera camera(Camera(CameraAuth::None));
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  test::SilentPort silent;
  MoveSubscription(ctx, silent.Port(), "/onvif/subscription");
  auto ending = std::async(std::launch::async, [&ctx] { return Unsubscribe(ctx, 1000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  MoveSubscription(ctx, camera.Port(), "/onvif/replacement");
  EXPECT_FALSE(ending.get());
  auto lock = LockContext(ctx);
  EXPECT_TRUE(ctx.events.subscribed);
  EXPECT_EQ(ctx.events.address, "http://127.0.0.1:" + std::to_string(camera.Port()) + "/onvif/replacement");
}

TEST_F(ClientTest, ThreadsSharingOneContextEachGetTheirResults) {
  // The connect worker, the pull thread and host calls use one context at the same time.
  TestCamera camera(Camera(CameraAuth::Digest));
  auto ctx = ContextFor(camera.Port());
  constexpr int kRounds = 15;
  auto profiles = std::async(std::launch::async, [&] {
    int ok = 0;
    for (int i = 0; i < kRounds; ++i) ok += GetProfiles(ctx) && GetStreamUris(ctx, kTransportRtspTcp);
    return ok;
  });
  auto info = std::async(std::launch::async, [&] {
    int ok = 0;
    for (int i = 0; i < kRounds; ++i) ok += GetDeviceInformation(ctx) && GetCapabilities(ctx);
    return ok;
  });
  EXPECT_EQ(profiles.get(), kRounds);
  EXPECT_EQ(info.get(), kRounds);
  auto lock = LockContext(ctx);
  ASSERT_EQ(ctx.profiles.size(), 2u);
  EXPECT_EQ(ctx.profiles[1].streamUri, "rtsp://127.0.0.1:8554/sub");
  EXPECT_EQ(ctx.deviceInfo.model, "ZX-200");
}

TEST_F(ClientTest, FirmwareImageIsUploadedToTheAnnouncedUriWithDigest) {
  TestCamera camera(Camera(CameraAuth::Digest));
  const std::string path = testing::TempDir() + "/onvif-firmware.bin";
  constexpr std::size_t kImageBytes = 256 * 1024;
  {
    std::ofstream image(path, std::ios::binary);
    image << std::string(kImageBytes, '\x5a');
  }
  auto ctx = ContextFor(camera.Port());
  ASSERT_TRUE(UpgradeFirmware(ctx, path));
  EXPECT_EQ(camera.UploadedBytes(), kImageBytes);
  std::remove(path.c_str());
}

TEST_F(ClientTest, MissingFirmwareFileFailsWithoutARequest) {
  TestCamera camera(Camera(CameraAuth::None));
  auto ctx = ContextFor(camera.Port());
  EXPECT_FALSE(UpgradeFirmware(ctx, "/nonexistent/firmware.bin"));
  EXPECT_EQ(ctx.lastError, kErrSendFailed);
  EXPECT_TRUE(camera.Requests().empty());
}

TEST(NotificationListenerTest, AnswersEveryRequestWithOk) {
  NotificationListener listener;
  ASSERT_TRUE(listener.Start(0));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(listener.Port()));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "POST /notify HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char reply[128] = {};
  const ssize_t got = ::recv(fd, reply, sizeof reply - 1, 0);
  ::close(fd);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(reply).rfind("HTTP/1.1 200 OK", 0), 0u);
  listener.Stop();
}

TEST(LibraryLifetime, StartupAndShutdownTwentyTimesStopPromptly) {
  constexpr int kCycles = 20;
  const auto start = Clock::now();
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_TRUE(Startup());
    Shutdown();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace onvif
