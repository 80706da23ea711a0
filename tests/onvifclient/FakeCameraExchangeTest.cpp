// The client library against the shared fake camera: the connect-time queries, authentication
// forms, time limits, broken replies and a cancelled pull.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "onvifclient/OnvifClient.h"
#include "tests/onvifclient/HeldPull.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace onvif {
namespace {

using Clock = std::chrono::steady_clock;
// StartCamera and the default argument of ContextFor share this value, so a test that names no
// password logs in correctly, and one that wants a refusal passes another.
constexpr const char* kPassword = "pa55-word";

// Startup and Shutdown run once per test suite, not per test. The two parameterized suites below
// inherit them, so the pair runs again for each of those within the same process.
class FakeCameraTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Startup(); }
  static void TearDownTestSuite() { Shutdown(); }

  // The caller owns the camera, and destroying it ends the test's server. Tests declare it before
  // their context, so it is destroyed after the context. Start is checked with EXPECT because
  // ASSERT needs a function that returns void; after a failed start the test still gets a non-null
  // camera and goes on.
  std::unique_ptr<fakecam::FakeCamera> StartCamera(fakecam::AuthMode auth, fakecam::Scenario scenario = {},
                                                   int64_t clockOffsetSeconds = 0) {
    fakecam::Options options;
    options.password = kPassword;
    options.auth = auth;
    options.clockOffsetSeconds = clockOffsetSeconds;
    options.scenario = std::move(scenario);
    auto camera = std::make_unique<fakecam::FakeCamera>(options);
    EXPECT_TRUE(camera->Start());
    return camera;
  }

  // Takes the port from a running camera, so StartCamera has to come first.
  static OnvifDeviceContext ContextFor(const fakecam::FakeCamera& camera, const std::string& password = kPassword) {
    OnvifDeviceContext ctx;
    SetDeviceServiceAddress(ctx, "127.0.0.1", camera.OnvifPort(), "admin", password);
    return ctx;
  }
};

TEST_F(FakeCameraTest, ConnectQueriesFillTheContext) {
  auto camera = StartCamera(fakecam::AuthMode::Any);
  auto ctx = ContextFor(*camera);
  ctx.wsSecurity = true;
  // These steps use ASSERT because later ones read what earlier ones stored: the stream addresses
  // are fetched for the profiles already in the context, and the media2 calls follow the service
  // query.
  ASSERT_TRUE(GetSystemDateAndTime(ctx));
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(GetServices(ctx));
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.deviceInfo.manufacturer, "FakeCam");
  EXPECT_EQ(ctx.deviceInfo.model, "FC-200");
  ASSERT_TRUE(GetProfiles(ctx));
  ASSERT_FALSE(ctx.profiles.empty());
  ASSERT_TRUE(GetStreamUris(ctx, kTransportRtspTcp));
  for (const auto& profile : ctx.profiles) EXPECT_EQ(profile.streamUri.rfind("rtsp://", 0), 0u) << profile.token;
  EXPECT_TRUE(ctx.capabilities.hasMedia2);
  ASSERT_TRUE(tr2_GetProfiles(ctx));
  ASSERT_FALSE(ctx.media2Profiles.empty());
  ASSERT_TRUE(tr2_GetStreamUris(ctx, "RtspUnicast"));
  EXPECT_EQ(ctx.media2Profiles[0].streamUri.rfind("rtsp://", 0), 0u);
  EXPECT_TRUE(GetNetworkInterfaces(ctx));
  EXPECT_TRUE(GetVideoEncoderConfigurations(ctx));
  std::vector<RelayOutput> relays;
  EXPECT_TRUE(GetRelayOutputs(ctx, relays));
  EXPECT_EQ(relays.size(), 2u);
}

TEST_F(FakeCameraTest, DigestCameraFirstRequestCarriesNoCredentialsAndNoBasicEver) {
  auto camera = StartCamera(fakecam::AuthMode::Digest);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetDeviceInformation(ctx));
  const auto log = camera->RequestLog();
  ASSERT_FALSE(log.empty());
  // A Digest answer is computed from the nonce in the server's challenge, so the first request
  // can't carry one. The log therefore holds the challenged request at the front and the
  // authenticated repeat at the back.
  EXPECT_FALSE(log.front().authorizationSent);
  // Basic would send the password in readable form, so the whole log is checked and not just the
  // last request.
  for (const auto& request : log) EXPECT_NE(request.authorizationScheme, "Basic");
  EXPECT_EQ(log.back().authorizationScheme, "Digest");
  EXPECT_TRUE(log.back().authenticated);
}

TEST_F(FakeCameraTest, WsseCameraAnHourAheadAcceptsTokensOnTheCameraClock) {
  auto camera = StartCamera(fakecam::AuthMode::Wsse, {}, 3600);
  auto ctx = ContextFor(*camera);
  ctx.wsSecurity = true;
  // A WS-Security token carries its creation time. The camera clock is 3600 seconds ahead, so at
  // 10:00 here it reads 11:00, and the client must learn this before it sends its first token.
  ASSERT_TRUE(GetSystemDateAndTime(ctx));
  ASSERT_TRUE(GetDeviceInformation(ctx));
  EXPECT_FALSE(ctx.authorizationFailed);
}

class FakeCameraWrongPassword : public FakeCameraTest, public testing::WithParamInterface<fakecam::AuthMode> {};

TEST_P(FakeCameraWrongPassword, FailsRefusedWithTheAuthorizationFlag) {
  auto camera = StartCamera(GetParam());
  auto ctx = ContextFor(*camera, "not-the-password");
  // The context uses tokens only for the Wsse case, so the Digest case is refused through the HTTP
  // challenge.
  ctx.wsSecurity = GetParam() == fakecam::AuthMode::Wsse;
  EXPECT_FALSE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrRefused);
  EXPECT_TRUE(ctx.authorizationFailed);
  // An upper bound leaves the client free to change its number of attempts, while an endless retry
  // loop still fails.
  EXPECT_LE(camera->RequestsFor("GetDeviceInformation").size(), 8u);  // bounded retries
}

INSTANTIATE_TEST_SUITE_P(Modes, FakeCameraWrongPassword,
                         testing::Values(fakecam::AuthMode::Digest, fakecam::AuthMode::Wsse),
                         [](const auto& info) { return std::string(fakecam::AuthModeName(info.param)); });

TEST_F(FakeCameraTest, CameraThatNeverAnswersFailsAfterTheTenSecondLimit) {
  fakecam::Scenario scenario;
  scenario.neverAnswer.insert("GetDeviceInformation");
  auto camera = StartCamera(fakecam::AuthMode::None, scenario);
  auto ctx = ContextFor(*camera);
  // A steady clock keeps the measurement right if the system time is changed during the wait.
  const auto start = Clock::now();
  EXPECT_FALSE(GetDeviceInformation(ctx));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(ctx.lastError, kErrNoReply);
  // The window around ten seconds catches both a client that gives up early and one that waits
  // through the limit a second time, which would take about 20 seconds.
  EXPECT_GE(elapsed, 9500);
  EXPECT_LE(elapsed, 11500);
}

TEST_F(FakeCameraTest, MalformedAndOversizedRepliesFailWithoutCrashing) {
  fakecam::Scenario scenario;
  scenario.malformed.insert("GetProfiles");
  scenario.oversized.insert("GetDeviceInformation");
  scenario.oversizedBytes = 5 * 1024 * 1024;
  auto camera = StartCamera(fakecam::AuthMode::None, scenario);
  auto ctx = ContextFor(*camera);
  EXPECT_FALSE(GetProfiles(ctx));
  EXPECT_EQ(ctx.lastError, kErrParse);
  EXPECT_FALSE(GetDeviceInformation(ctx));
  EXPECT_EQ(ctx.lastError, kErrParse);
  EXPECT_TRUE(GetSystemDateAndTime(ctx));  // the context stays usable
}

TEST_F(FakeCameraTest, PulledNotificationArrivesParsed) {
  auto camera = StartCamera(fakecam::AuthMode::Any);
  auto ctx = ContextFor(*camera);
  ctx.wsSecurity = true;
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  EXPECT_EQ(camera->LiveSubscriptions(), 1);
  // The topic, operation and IsMotion item expected below are the defaults of Notification. It is
  // sent after the subscription exists, so there is a subscriber to receive it.
  camera->Notify(fakecam::Notification{});
  PullMessagesResponse response;
  ASSERT_TRUE(PullMessages(ctx, 5, 10, response));
  ASSERT_EQ(response.messages.size(), 1u);
  EXPECT_EQ(response.messages[0].topic, "tns1:RuleEngine/CellMotionDetector/Motion");
  EXPECT_EQ(response.messages[0].propertyOperation, "Changed");
  ASSERT_EQ(response.messages[0].data.simple.size(), 1u);
  EXPECT_EQ(response.messages[0].data.simple[0].name, "IsMotion");
  // No Unsubscribe is called here, so the count falling from 1 to 0 shows that the release itself
  // ends the subscription at the camera.
  ReleaseContext(ctx);
  EXPECT_EQ(camera->LiveSubscriptions(), 0);
}

TEST_F(FakeCameraTest, APullEndedByAnUnsubscribeFindsTheSubscriptionAlreadyEnded) {
  auto camera = StartCamera(fakecam::AuthMode::Digest);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  // The async policy forces a real thread; a deferred call would not start until get, and the wait
  // for the request below would fail. The lambda holds ctx by reference. That stays valid even if
  // an ASSERT returns early, because the future is destroyed before ctx and its destructor waits
  // for the thread.
  auto pull = std::async(std::launch::async, [&ctx] {
    PullMessagesResponse response;
    const bool pulled = PullMessages(ctx, 10, 10, response);
    // The main thread's Unsubscribe changes the same event state, so the flag is read under the
    // context lock, taken only once the pull has returned.
    auto lock = LockContext(ctx);
    return std::make_pair(pulled, ctx.events.subscribed);  // what a pull loop sees on its failure
  });
  // Without this wait the Unsubscribe could overtake the pull, and the test would not exercise a
  // held request.
  ASSERT_TRUE(camera->WaitForRequests("PullMessages", 1, std::chrono::seconds(2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // held by the camera now
  EXPECT_TRUE(Unsubscribe(ctx));
  const auto [pulled, subscribed] = pull.get();
  EXPECT_FALSE(pulled);
  EXPECT_FALSE(subscribed) << "the loop would subscribe afresh while its camera is being removed";
  EXPECT_EQ(camera->LiveSubscriptions(), 0);
}

TEST_F(FakeCameraTest, ARefusedUnsubscribeIsNotSentAgainAtTheRelease) {
  fakecam::Scenario scenario;
  scenario.faults["Unsubscribe"] = fakecam::FaultSpec{"env:Receiver", "ter:Action", "busy", 0, 1, {}};
  auto camera = StartCamera(fakecam::AuthMode::Digest, scenario);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  EXPECT_FALSE(Unsubscribe(ctx));
  // The flag is cleared although the camera refused, and the release below then sends no second
  // Unsubscribe.
  EXPECT_FALSE(ctx.events.subscribed);
  ReleaseContext(ctx);
  // One Unsubscribe per subscription: the camera ends the refused one at its termination time.
  EXPECT_EQ(camera->RequestsFor("Unsubscribe").size(), 1u);
}

TEST_F(FakeCameraTest, CancelEndsAHeldPullWithinASecond) {
  auto camera = StartCamera(fakecam::AuthMode::Digest);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetCapabilities(ctx));
  ASSERT_TRUE(CreatePullPointSubscription(ctx, 60));
  auto pull = std::async(std::launch::async, [&ctx] {
    PullMessagesResponse response;
    return PullMessages(ctx, 30, 10, response);
  });
  // The cancel ends the request wherever it is (connecting, sent, held); give it time to be held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The pull asks for 30 seconds, so an end within one second can come only from the cancel. The
  // helper takes the result out of the future, so it must not be read again here.
  ExpectCancelEndsHeldPullWithinASecond(ctx, pull);
}

// Service and path of every request the camera received past its device service, in order (a
// request at a path it does not serve was not read: its service is empty).
std::vector<std::string> MediaPaths(const fakecam::FakeCamera& camera) {
  std::vector<std::string> paths;
  // Leaving out the device service path drops GetServices, so tests can compare the complete list
  // with their media requests alone.
  for (const auto& request : camera.RequestLog())
    if (request.path != "/onvif/device_service") paths.push_back(request.service + " " + request.path);
  return paths;
}

// A port on which nothing listens: bound once, then closed.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port makes bind choose a free one, which getsockname then reads back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  ::close(fd);
  // The port is stored in network byte order; without the conversion, port 40000 (0x9C40) would
  // read as 16540 (0x409C) on a little-endian machine.
  return ntohs(addr.sin_port);
}

TEST_F(FakeCameraTest, Media2RequestsGoToTheAnnouncedMedia2Address) {
  fakecam::Scenario scenario;
  scenario.ownPathOnly = {"media2"};  // a media2 request at another path would get a fault
  auto camera = StartCamera(fakecam::AuthMode::Any, scenario);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetServices(ctx));
  ASSERT_TRUE(tr2_GetProfiles(ctx));
  ASSERT_TRUE(tr2_GetVideoEncoderConfigurations(ctx));
  EXPECT_EQ(MediaPaths(*camera),
            (std::vector<std::string>{"media2 /onvif/media2_service", "media2 /onvif/media2_service"}));
  EXPECT_FALSE(ctx.media2AtMediaAddress);
}

// A fault proves that the service at that address was reached, so the client must not go on to the
// media address: one request is logged and the fallback flag stays false.
TEST_F(FakeCameraTest, AFaultAtTheAnnouncedMedia2AddressIsTheAnswer) {
  fakecam::Scenario scenario;
  scenario.faults["media2/GetProfiles"] = fakecam::FaultSpec{};
  auto camera = StartCamera(fakecam::AuthMode::Any, scenario);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetServices(ctx));
  EXPECT_FALSE(tr2_GetProfiles(ctx));
  EXPECT_EQ(MediaPaths(*camera), (std::vector<std::string>{"media2 /onvif/media2_service"}));
  EXPECT_FALSE(ctx.media2AtMediaAddress);
}

struct FailingAddressCase {
  const char* name;
  bool refused;  // else a path the camera's web server does not serve (404)
};

class Media2AddressFallback : public FakeCameraTest, public testing::WithParamInterface<FailingAddressCase> {};

TEST_P(Media2AddressFallback, TheMediaAddressIsTriedOnceAndThenKept) {
  auto camera = StartCamera(fakecam::AuthMode::Any);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetServices(ctx));
  const std::string announced = GetParam().refused
                                    ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/onvif/media2_service"
                                    : "http://127.0.0.1:" + std::to_string(camera->OnvifPort()) + "/onvif/Media2";
  // Replaced after GetServices, which fills in the working address and would otherwise overwrite
  // this one.
  ctx.capabilities.media2 = ServiceAddress::FromUrl(announced);
  ASSERT_TRUE(ctx.capabilities.media2.present);
  ASSERT_TRUE(tr2_GetProfiles(ctx));
  EXPECT_FALSE(ctx.media2Profiles.empty());
  EXPECT_TRUE(ctx.media2AtMediaAddress);
  // The second operation shows that the choice is remembered, since it must go straight to the
  // media address.
  ASSERT_TRUE(tr2_GetVideoEncoderConfigurations(ctx));
  std::vector<std::string> expected = {"media2 /onvif/media_service", "media2 /onvif/media_service"};
  // A refused connection never reaches the camera, so that case logs two requests. The unserved
  // path is logged first with an empty service, hence the leading space, which makes three.
  if (!GetParam().refused) expected.insert(expected.begin(), " /onvif/Media2");
  EXPECT_EQ(MediaPaths(*camera), expected) << "one try at the announced address, then the media address alone";
}

INSTANTIATE_TEST_SUITE_P(Addresses, Media2AddressFallback,
                         testing::Values(FailingAddressCase{"Refused", true}, FailingAddressCase{"NotFound", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeCameraTest, ACameraThatAnnouncesNoMedia2IsAskedAtTheMediaAddress) {
  fakecam::Scenario scenario;
  scenario.media2 = false;
  auto camera = StartCamera(fakecam::AuthMode::Any, scenario);
  auto ctx = ContextFor(*camera);
  ASSERT_TRUE(GetServices(ctx));
  ASSERT_FALSE(ctx.capabilities.media2.present);
  // The result is ignored because only the address the request went to matters here.
  tr2_GetProfiles(ctx);
  EXPECT_EQ(MediaPaths(*camera), (std::vector<std::string>{"media2 /onvif/media_service"}));
}

}  // namespace
}  // namespace onvif
