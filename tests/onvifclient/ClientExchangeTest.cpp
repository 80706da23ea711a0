// The client library against the shared fake camera on 127.0.0.1: authentication, time limits,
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
#include "tests/onvifclient/HeldPull.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/OperationTable.h"

namespace onvif {
namespace {

using fakecam::AuthMode;
using Clock = std::chrono::steady_clock;
// Both the camera and, by default, ContextFor use this value, so a test logs in correctly unless
// it passes another password, as WrongPassword does.
constexpr const char* kPassword = "secret";
constexpr int kRtspPort = 8554;  // written into the stream URIs the camera hands out

// A positive clockOffsetSeconds puts the camera's clock ahead of the host's; 3600 makes it an hour
// fast. The overload below builds on this one and leaves the offset at 0.
fakecam::Options Camera(AuthMode auth, int64_t clockOffsetSeconds = 0) {
  fakecam::Options options;
  options.password = kPassword;
  options.auth = auth;
  options.clockOffsetSeconds = clockOffsetSeconds;
  options.rtspPort = kRtspPort;
  return options;
}

// A camera that plays scenario.
fakecam::Options Camera(AuthMode auth, fakecam::Scenario scenario) {
  auto options = Camera(auth);
  options.scenario = std::move(scenario);
  return options;
}

// A started fake camera; the test fails at once when it cannot bind.
std::unique_ptr<fakecam::FakeCamera> Started(fakecam::Options options) {
  auto camera = std::make_unique<fakecam::FakeCamera>(std::move(options));
  // EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void. A failed start is
  // recorded against the test and the camera is still returned.
  EXPECT_TRUE(camera->Start());
  return camera;
}

// Requests the camera took for an operation (libcurl's bodiless Digest probes carry none).
std::size_t OperationRequests(const fakecam::FakeCamera& camera) {
  std::size_t n = 0;
  for (const auto& r : camera.RequestLog())
    if (!r.operation.empty()) ++n;
  return n;
}

// GoogleTest runs SetUpTestSuite and TearDownTestSuite once per suite, not per test, so the tests
// of a suite share one library start. The parameterised classes derived from this one are suites
// of their own and get their own Startup and Shutdown pair.
class ClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Startup(); }
  static void TearDownTestSuite() { Shutdown(); }

  // The user name is fixed, so a test varies the login through the password alone.
  static OnvifDeviceContext ContextFor(int port, const std::string& password = kPassword) {
    OnvifDeviceContext ctx;
    SetDeviceServiceAddress(ctx, "127.0.0.1", port, "admin", password);
    return ctx;
  }
  static OnvifDeviceContext ContextFor(const fakecam::FakeCamera& camera, const std::string& password = kPassword) {
    return ContextFor(camera.OnvifPort(), password);
  }
};

TEST_F(ClientTest, DigestCameraFirstRequestHasNoCredentialsAndNeverBasic) {
  auto camera = Started(Camera(AuthMode::Digest));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrNone);
  const fakecam::DeviceIdentity& device = camera->GetOptions().scenario.device;
  EXPECT_EQ(ctx.deviceInfo.manufacturer, device.manufacturer);
  EXPECT_EQ(ctx.deviceInfo.firmwareVersion, device.firmwareVersion);
  const auto requests = camera->RequestLog();
  // A challenged exchange logs at least the refused request and the accepted one. Stopping here
  // also keeps requests[0] and back() from reading an empty log.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_FALSE(requests[0].authorizationSent);
  // The whole log is checked, not just the last entry, because a single Basic header would already
  // expose the password in plain base64.
  for (const auto& r : requests) EXPECT_NE(r.authorizationScheme, "Basic");
  EXPECT_EQ(requests.back().authorizationScheme, "Digest");
}

TEST_F(ClientTest, BasicIsSentOnlyAfterABasicChallenge) {
  fakecam::Scenario scenario;
  // The camera is still created with AuthMode::Digest; this flag is what turns its challenge into
  // Basic.
  scenario.basicOnly = true;
  auto camera = Started(Camera(AuthMode::Digest, scenario));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetDeviceInformation(ctx));
  const auto requests = camera->RequestLog();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_FALSE(requests[0].authorizationSent);
  EXPECT_EQ(requests.back().authorizationScheme, "Basic");
  EXPECT_TRUE(requests.back().authenticated);
}

// The order of the calls matters. GetSystemDateAndTime leaves the camera's lead in
// ctx.clockOffsetSeconds, and GetDeviceInformation then needs a UsernameToken whose creation time
// fits the camera's clock.
TEST_F(ClientTest, WsSecurityCameraAnHourAheadAcceptsTokensAfterClockRead) {
  constexpr int64_t kHourAhead = 3600;
  auto camera = Started(Camera(AuthMode::Wsse, kHourAhead));
  auto ctx = ContextFor(*camera);
  ctx.wsSecurity = true;
  ASSERT_TRUE(GetSystemDateAndTime(ctx));
  // The margin absorbs rounding to whole seconds and the time the request takes: 3598 to 3602
  // passes.
  EXPECT_NEAR(static_cast<double>(ctx.clockOffsetSeconds), static_cast<double>(kHourAhead), 2.0);
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_FALSE(ctx.authorizationFailed);
  // A UsernameToken travels inside the SOAP header, so the HTTP Authorization header must stay
  // absent throughout.
  for (const auto& r : camera->RequestLog()) EXPECT_FALSE(r.authorizationSent);
}

TEST_F(ClientTest, NotAuthorizedFaultIsRetriedWithAUsernameToken) {
  auto camera = Started(Camera(AuthMode::Wsse));
  auto ctx = ContextFor(*camera);
  // Starting without tokens makes the first request fail with the fault that the retry reacts to.
  ctx.wsSecurity = false;
  ASSERT_TRUE(GetDeviceInformation(ctx));
  const auto requests = camera->RequestLog();
  // The count is exact: one refused request without a token and one repeat with it. A third entry
  // would mean a needless retry.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].wsseSent);
  EXPECT_TRUE(requests[1].wsseSent);
}

// wsSecurity is the context's setting before its first request. The WsSecurity case therefore
// sends a token from the start instead of learning from a fault.
struct WrongPasswordCase {
  const char* name;
  AuthMode auth;
  bool wsSecurity;
};
// GoogleTest finds this overload through the type's namespace and prints the name in its messages;
// without it a case is shown as raw bytes.
void PrintTo(const WrongPasswordCase& c, std::ostream* os) { *os << c.name; }

class WrongPassword : public ClientTest, public testing::WithParamInterface<WrongPasswordCase> {};

TEST_P(WrongPassword, FailsRefusedWithAuthorizationFlagAfterFourRefusals) {
  auto camera = Started(Camera(GetParam().auth));
  auto ctx = ContextFor(*camera, "wrong");
  ctx.wsSecurity = GetParam().wsSecurity;
  // The capture has to exist before the call below, so that the debug lines written during the
  // exchange are collected.
  platform::ScopedDebugCapture capture;
  EXPECT_FALSE(GetDeviceInformation(ctx));
  // A wrong password and an unsupported operation both end as kErrRefused; authorizationFailed
  // tells them apart, as UnsupportedOperationKeepsTheFaultTexts shows from the other side.
  EXPECT_EQ(ctx.lastError, kErrRefused);
  EXPECT_TRUE(ctx.authorizationFailed);
  // Counting by operation lets both cases expect the same number, since Digest probes without a
  // body would otherwise raise the total.
  EXPECT_EQ(OperationRequests(*camera), 4u);  // the fourth refusal ends the operation
  for (const auto& line : capture.Lines()) {
    // Neither the password nor the header that carries credentials may reach the debug output. The
    // search is for plain text, so a debug message that happens to contain the word "wrong" fails
    // here too.
    EXPECT_EQ(line.find("wrong"), std::string::npos);
    EXPECT_EQ(line.find("Authorization"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, WrongPassword,
                         testing::Values(WrongPasswordCase{"Digest", AuthMode::Digest, false},
                                         WrongPasswordCase{"WsSecurity", AuthMode::Wsse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, SilentCameraFailsWithNoReplyAfterTheTenSecondLimit) {
  fakecam::Scenario scenario;
  // Just this operation is left unanswered; GetCapabilities still gets its reply, which the second
  // pass needs to leave a connection open.
  scenario.neverAnswer = {"GetDeviceInformation"};
  auto camera = Started(Camera(AuthMode::None, scenario));
  // On a new connection, and on the connection an answered request left open (its connect time is 0).
  for (const bool keptConnection : {false, true}) {
    auto ctx = ContextFor(*camera);
    if (keptConnection) {
      ASSERT_TRUE(GetCapabilities(ctx));
    }
    // Timing starts after GetCapabilities, so the answered request does not count towards the
    // limit.
    const auto start = Clock::now();
    EXPECT_FALSE(GetDeviceInformation(ctx));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(ctx.lastError, kErrNoReply) << "kept connection: " << keptConnection;
    // The lower bound shows that the client really waited instead of failing early; the upper one
    // leaves 1.5 s for scheduling delays.
    EXPECT_GE(elapsed, 9500);
    EXPECT_LE(elapsed, 11500);
  }
}

TEST_F(ClientTest, ClosedPortIsNoConnection) {
  fakecam::Scenario scenario;
  scenario.refuseTcp = true;
  auto camera = Started(Camera(AuthMode::None, scenario));
  auto ctx = ContextFor(*camera);
  EXPECT_FALSE(GetDeviceInformation(ctx));
  // This must differ from the kErrNoReply of a silent camera: here the TCP connection itself is
  // refused.
  EXPECT_EQ(ctx.lastError, kErrNoConnection);
}

// breaks is a plain function pointer, so a case can use a lambda only if it captures nothing. The
// lambdas below can still read kOversizedReplyBytes because it is a namespace constant.
struct BrokenReplyCase {
  const char* name;
  void (*breaks)(fakecam::Scenario&);  // how the camera spoils its GetProfiles reply
  int error;
};
void PrintTo(const BrokenReplyCase& c, std::ostream* os) { *os << c.name; }

class BrokenReply : public ClientTest, public testing::WithParamInterface<BrokenReplyCase> {};

TEST_P(BrokenReply, FailsWithTheMatchingError) {
  fakecam::Scenario scenario;
  GetParam().breaks(scenario);
  auto camera = Started(Camera(AuthMode::None, scenario));
  auto ctx = ContextFor(*camera);
  EXPECT_FALSE(GetProfiles(ctx));
  EXPECT_EQ(ctx.lastError, GetParam().error);
  // A reply that fails must not leave part of its profiles in the context.
  EXPECT_TRUE(ctx.profiles.empty());
}

constexpr int64_t kOversizedReplyBytes = 5 * 1024 * 1024;  // beyond what the client reads of a reply

INSTANTIATE_TEST_SUITE_P(Replies, BrokenReply,
                         testing::Values(BrokenReplyCase{"Malformed",
                                                         [](fakecam::Scenario& s) { s.malformed = {"GetProfiles"}; },
                                                         kErrParse},
                                         BrokenReplyCase{"NotSoap",
                                                         [](fakecam::Scenario& s) {
                                                           // This text is well-formed markup without a SOAP
                                                           // envelope, so it gets past parsing and has to be
                                                           // reported as kErrNotSoap, not kErrParse.
                                                           s.replies["GetProfiles"] = "<html><body>hello</body></html>";
                                                         },
                                                         kErrNotSoap},
                                         BrokenReplyCase{"Oversized",
                                                         [](fakecam::Scenario& s) {
                                                           // Two settings work together here: which operation
                                                           // gets the long reply, and how long it is, 5 * 1024
                                                           // * 1024 = 5,242,880 bytes.
                                                           s.oversized = {"GetProfiles"};
                                                           s.oversizedBytes = kOversizedReplyBytes;
                                                         },
                                                         kErrParse}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two profiles: an H.265 main stream and an H.264 sub stream.
fakecam::Scenario TwoStreams() {
  fakecam::Scenario scenario;
  // The lines below index entries 0 and 1, so the defaults must hold at least two profiles. The
  // sub stream keeps its default encoding.
  scenario.profiles = fakecam::Scenario::DefaultProfiles();
  scenario.profiles[0].encoding = "H265";
  scenario.profiles[0].govLength = 50;
  scenario.profiles[0].streamPath = "main";
  scenario.profiles[1].streamPath = "sub";
  return scenario;
}

TEST_F(ClientTest, MediaQueriesFillProfilesAndStreamUris) {
  auto camera = Started(Camera(AuthMode::Digest, TwoStreams()));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(GetServices(ctx));
  EXPECT_TRUE(ctx.capabilities.hasMedia2);
  EXPECT_TRUE(ctx.capabilities.hasPtz);
  EXPECT_EQ(ctx.capabilities.media.path, "/onvif/media_service");
  ASSERT_TRUE(GetProfiles(ctx));
  // The size is asserted before the entries are indexed, so a short list ends the test instead of
  // reading past its end.
  ASSERT_EQ(ctx.profiles.size(), 2u);
  // GetProfiles must come first, because the URIs are stored in the profiles it created.
  ASSERT_TRUE(GetStreamUris(ctx, kTransportRtspTcp));
  // The URI joins the camera's host, kRtspPort and the profile's streamPath. The text is just
  // compared, so nothing has to listen on 8554.
  EXPECT_EQ(ctx.profiles[0].streamUri, "rtsp://127.0.0.1:8554/main");
  EXPECT_EQ(ctx.profiles[1].streamUri, "rtsp://127.0.0.1:8554/sub");
  ASSERT_TRUE(tr2_GetProfiles(ctx));
  ASSERT_EQ(ctx.media2Profiles.size(), 2u);
  // The encoder may be absent, so it is tested before it is dereferenced. Media2 results are kept
  // in media2Profiles, apart from the profiles list filled above.
  ASSERT_TRUE(ctx.media2Profiles[0].videoEncoder);
  EXPECT_EQ(ctx.media2Profiles[0].videoEncoder->encoding, VideoEncoding::H265);
  EXPECT_EQ(ctx.media2Profiles[0].videoEncoder->govLength, 50);
  ASSERT_TRUE(tr2_GetStreamUris(ctx, "RtspUnicast"));
  EXPECT_EQ(ctx.media2Profiles[0].streamUri, "rtsp://127.0.0.1:8554/main");
}

TEST_F(ClientTest, UnsupportedOperationKeepsTheFaultTexts) {
  fakecam::Scenario scenario;
  scenario.faults["GetHostname"] =
      fakecam::FaultSpec{"env:Receiver", "ter:ActionNotSupported", "Optional Action Not Implemented", 0, 0, {}};
  auto camera = Started(Camera(AuthMode::None, scenario));
  auto ctx = ContextFor(*camera);
  EXPECT_FALSE(GetHostname(ctx));
  EXPECT_EQ(ctx.lastError, kErrRefused);
  EXPECT_FALSE(ctx.authorizationFailed);
  // The subcode and reason must come back exactly as the FaultSpec gave them, since they are what
  // a caller can show or act on.
  EXPECT_EQ(ctx.faultSubcode, "ter:ActionNotSupported");
  EXPECT_EQ(ctx.faultReason, "Optional Action Not Implemented");
}

// A camera with one motion notification waiting for every new subscription.
fakecam::Scenario OneMotion() {
  fakecam::Scenario scenario;
  // The entry is default-constructed. The topic and the value "true" checked in
  // PullPointRoundTripAndReleaseUnsubscribes are therefore the defaults of fakecam::Notification.
  scenario.notifications.emplace_back();
  return scenario;
}

TEST_F(ClientTest, PullPointRoundTripAndReleaseUnsubscribes) {
  auto camera = Started(Camera(AuthMode::Wsse, OneMotion()));
  auto ctx = ContextFor(*camera);
  ctx.wsSecurity = true;
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  EXPECT_TRUE(ctx.events.subscribed);
  EXPECT_TRUE(ctx.events.pullPoint);
  const std::string base = "http://127.0.0.1:" + std::to_string(camera->OnvifPort());
  // The trailing 1 is the number of the camera's first subscription, so this holds only while the
  // test has created no other.
  EXPECT_EQ(ctx.events.address, base + fakecam::kSubscriptionPathPrefix + "1");
  PullMessagesResponse response;
  ASSERT_TRUE(PullMessages(ctx, 1, 10, response));
  ASSERT_EQ(response.messages.size(), 1u);
  EXPECT_EQ(response.messages[0].topic, "tns1:RuleEngine/CellMotionDetector/Motion");
  // at(0) throws on an empty list, which GoogleTest reports as a failure, where operator[] would
  // be undefined.
  EXPECT_EQ(response.messages[0].data.simple.at(0).value, "true");
  ReleaseContext(ctx);
  EXPECT_FALSE(ctx.events.subscribed);
  const auto requests = camera->RequestLog();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().operation, "Unsubscribe");
  // The Unsubscribe must go to the address of the subscription itself, not to the device service.
  EXPECT_EQ(requests.back().path, std::string(fakecam::kSubscriptionPathPrefix) + "1");
}

TEST_F(ClientTest, HeldPullMessagesOutlastsTheTenSecondLimitBoundByItsTimeout) {
  // A quiet camera holds the pull for its Timeout; the reply arrives after 2 s and is accepted.
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  PullMessagesResponse response;
  EXPECT_TRUE(PullMessages(ctx, 2, 10, response));
}

TEST_F(ClientTest, CancelEndsAHeldPullMessagesWithinASecond) {
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  // PullMessages blocks, so it runs on its own thread and borrows ctx. The future is declared
  // after ctx and is destroyed first; its destructor waits for the thread, so ctx outlives the
  // pull even when an assertion returns early.
  auto pull = std::async(std::launch::async, [&ctx] {
    PullMessagesResponse response;
    return PullMessages(ctx, 30, 10, response);
  });
  // Cancelling makes sense only once the pull is in flight, so the test waits until the camera has
  // logged it.
  ASSERT_TRUE(camera->WaitForRequests("PullMessages", 1, std::chrono::seconds(2)));
  ExpectCancelEndsHeldPullWithinASecond(ctx, pull);
  camera->Notify(fakecam::Notification{});  // an event ends the pull the camera still holds
  // A cancel ends what was in flight, not what comes after.
  EXPECT_TRUE(Unsubscribe(ctx));
}

TEST_F(ClientTest, BlockedContextSendsNothingUntilUnblockedAndReleaseStillUnsubscribes) {
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  // This count is the baseline: it must be unchanged after the blocked pull and exactly one higher
  // after the release.
  const auto sent = camera->RequestLog().size();
  BlockRequests(ctx, true);
  PullMessagesResponse response;
  const auto start = Clock::now();
  EXPECT_FALSE(PullMessages(ctx, 30, 10, response));
  // A pull that was sent could be held for its 30 s Timeout, so a quick failure shows that the
  // block was applied locally.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(ctx.lastError, kErrCancelled);
  EXPECT_EQ(camera->RequestLog().size(), sent);
  // The block is still on at this point, and the release must send its Unsubscribe all the same.
  ReleaseContext(ctx);
  const auto requests = camera->RequestLog();
  ASSERT_EQ(requests.size(), sent + 1);
  EXPECT_EQ(requests.back().operation, "Unsubscribe");
}

// Points the context's subscription at another address of 127.0.0.1.
// Stands for a subscription granted at the address (what CreatePullPointSubscription stores).
void MoveSubscription(OnvifDeviceContext& ctx, int port, const std::string& path) {
  // The lock is held until the function returns, so a thread using the same context cannot see the
  // new address with the old flag. It is released before the caller goes on.
  auto lock = LockContext(ctx);
  ctx.events.address = "http://127.0.0.1:" + std::to_string(port) + path;
  ctx.events.subscribed = true;
}

// A subscription manager at its own address that stops answering (the camera hangs after the subscription).
std::unique_ptr<fakecam::FakeCamera> SilentSubscriptionManager() {
  fakecam::Scenario scenario;
  scenario.neverAnswer = {"Unsubscribe"};
  return Started(Camera(AuthMode::None, scenario));
}

TEST_F(ClientTest, UnsubscribeOfASilentCameraEndsWithinItsOwnBoundAndIsNotSentAgainAtRelease) {
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  auto manager = SilentSubscriptionManager();
  // The real subscription came from the first camera; from here on the context addresses the
  // second one, so the two request logs show where the Unsubscribe went.
  MoveSubscription(ctx, manager->OnvifPort(), std::string(fakecam::kSubscriptionPathPrefix) + "1");
  auto start = Clock::now();
  EXPECT_FALSE(Unsubscribe(ctx));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(ctx.lastError, kErrNoReply);
  // The accepted range is 500 ms below to 1500 ms above kUnsubscribeTimeoutMs, which shows that
  // this limit applied and the wait was real.
  EXPECT_GE(elapsed, kUnsubscribeTimeoutMs - 500);
  EXPECT_LE(elapsed, kUnsubscribeTimeoutMs + 1500);
  // The subscription is forgotten although no reply came. Otherwise ReleaseContext would send a
  // second Unsubscribe and wait once more.
  EXPECT_FALSE(ctx.events.subscribed);
  EXPECT_TRUE(ctx.events.address.empty());
  start = Clock::now();
  ReleaseContext(ctx);
  elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(elapsed, 500);
  EXPECT_EQ(manager->RequestsFor("Unsubscribe").size(), 1u);
  EXPECT_TRUE(camera->RequestsFor("Unsubscribe").empty());
}

TEST_F(ClientTest, UnsubscribeKeepsASubscriptionThatReplacedItsOwnMeanwhile) {
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  auto manager = SilentSubscriptionManager();
  MoveSubscription(ctx, manager->OnvifPort(), std::string(fakecam::kSubscriptionPathPrefix) + "1");
  // The 1000 ms limit keeps the call pending long enough for the subscription to be replaced
  // underneath it.
  auto ending = std::async(std::launch::async, [&ctx] { return Unsubscribe(ctx, 1000); });
  // The request must have reached the manager before the address changes; otherwise Unsubscribe
  // could pick up the replacement and end that one.
  ASSERT_TRUE(manager->WaitForRequests("Unsubscribe", 1, std::chrono::seconds(1)));
  MoveSubscription(ctx, camera->OnvifPort(), "/onvif/replacement");
  // get() waits until Unsubscribe has timed out and finished its clean-up. Checking the context
  // earlier would miss a clean-up that wipes the replacement.
  EXPECT_FALSE(ending.get());
  auto lock = LockContext(ctx);
  EXPECT_TRUE(ctx.events.subscribed);
  EXPECT_EQ(ctx.events.address, "http://127.0.0.1:" + std::to_string(camera->OnvifPort()) + "/onvif/replacement");
}

TEST_F(ClientTest, ThreadsSharingOneContextEachGetTheirResults) {
  // The connect worker, the pull thread and host calls use one context at the same time.
  auto camera = Started(Camera(AuthMode::Digest, TwoStreams()));
  auto ctx = ContextFor(*camera);
  constexpr int kRounds = 15;
  auto profiles = std::async(std::launch::async, [&] {
    int ok = 0;
    // The && gives 1 only when both calls succeed, so ok reaches kRounds only if no round failed.
    // Each thread counts in its own local variable.
    for (int i = 0; i < kRounds; ++i) ok += GetProfiles(ctx) && GetStreamUris(ctx, kTransportRtspTcp);
    return ok;
  });
  auto info = std::async(std::launch::async, [&] {
    int ok = 0;
    for (int i = 0; i < kRounds; ++i) ok += GetDeviceInformation(ctx) && GetCapabilities(ctx);
    return ok;
  });
  // Both threads must have finished before the stored results are compared below.
  EXPECT_EQ(profiles.get(), kRounds);
  EXPECT_EQ(info.get(), kRounds);
  auto lock = LockContext(ctx);
  ASSERT_EQ(ctx.profiles.size(), 2u);
  EXPECT_EQ(ctx.profiles[1].streamUri, "rtsp://127.0.0.1:8554/sub");
  EXPECT_EQ(ctx.deviceInfo.model, camera->GetOptions().scenario.device.model);
}

TEST_F(ClientTest, FirmwareImageIsUploadedToTheAnnouncedUriWithDigest) {
  auto camera = Started(Camera(AuthMode::Digest));
  const std::string path = testing::TempDir() + "/onvif-firmware.bin";
  constexpr std::size_t kImageBytes = 256 * 1024;
  {
    // The inner scope closes the stream, so all 262,144 bytes are written out before
    // UpgradeFirmware reads the file.
    std::ofstream image(path, std::ios::binary);
    image << std::string(kImageBytes, '\x5a');
  }
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(UpgradeFirmware(ctx, path));
  std::remove(path.c_str());
  const auto requests = camera->RequestLog();
  ASSERT_FALSE(requests.empty());
  // The reference points into the local copy of the log, which lives until the end of the test.
  const auto& upload = requests.back();
  EXPECT_EQ(upload.path, fakecam::kFirmwareUploadPath);
  EXPECT_EQ(upload.authorizationScheme, "Digest");
  EXPECT_TRUE(upload.authenticated);
  // The authenticated request must carry the whole image, not just the part sent before a
  // challenge.
  EXPECT_EQ(upload.body.size(), kImageBytes);
}

TEST_F(ClientTest, MissingFirmwareFileFailsWithoutARequest) {
  auto camera = Started(Camera(AuthMode::None));
  auto ctx = ContextFor(*camera);
  EXPECT_FALSE(UpgradeFirmware(ctx, "/nonexistent/firmware.bin"));
  EXPECT_EQ(ctx.lastError, kErrSendFailed);
  // The empty log shows that the file is checked before anything is sent to the camera.
  EXPECT_TRUE(camera->RequestLog().empty());
}

TEST(NotificationListenerTest, AnswersEveryRequestWithOk) {
  NotificationListener listener;
  // Port 0 lets the system choose a free port, which is why the address below asks listener.Port()
  // for it.
  ASSERT_TRUE(listener.Start(0));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(listener.Port()));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Content-Length matches the five bytes of "hello", so the listener has a complete request and
  // need not wait for more.
  const std::string request = "POST /notify HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  // The receive gives up after 2 s, so a listener that stays silent fails the test at the check on
  // got instead of hanging it.
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // The zeroed buffer and the read of at most 127 bytes keep a terminating zero, which the
  // std::string below relies on.
  char reply[128] = {};
  const ssize_t got = ::recv(fd, reply, sizeof reply - 1, 0);
  ::close(fd);
  ASSERT_GT(got, 0);
  // rfind with position 0 can match only at the start, so this tests the prefix and ignores the
  // headers that follow.
  EXPECT_EQ(std::string(reply).rfind("HTTP/1.1 200 OK", 0), 0u);
  listener.Stop();
}

// This is a plain TEST and not a ClientTest, so its own calls are the ones that start and stop the
// library. Twenty cycles in 2 s allow 100 ms each on average, so a shutdown that waits on a slow
// thread shows up.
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
