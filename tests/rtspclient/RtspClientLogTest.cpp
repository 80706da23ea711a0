// Credentials of a camera URI travel as rtspsrc properties and never into a log line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/DebugOutput.h"
#include "rtspclient/RtspClient.h"
#include "tests/rtspclient/TestCallback.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

using namespace std::chrono_literals;

// Runs an RtspClient against a fakecam server in the same process while a ScopedDebugCapture
// gathers the debug output, then searches the gathered lines. Two tests look for credentials,
// after a working stream and after a refused login, and the parameterized one compares the
// transport in the log with what the server recorded. The capture is created before the client so
// that it covers the client's whole life.
constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "Secret-77";
constexpr int kTimeoutSeconds = 5;

TEST(RtspClientLogTest, UriWithUserInformationStreamsAndIsLoggedRedacted) {
  fakecam::RtspServerConfig config;
  config.user = kUser;
  config.password = kPassword;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  // Put together by hand so that the user name and password stand inside the URI, in front of the
  // '@'.
  const std::string uri = "rtsp://" + std::string(kUser) + ":" + kPassword +
                          "@127.0.0.1:" + std::to_string(server.Port()) + std::string(fakecam::RtspServer::kH264Path);
  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  TestCallback callback;
  // No user name given: the URI's own user information is used, as properties.
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), "", "", 1, 0, false, &callback, kTimeoutSeconds));
  EXPECT_TRUE(callback.WaitFor(10s, [](const auto& seen) { return seen.videoFrames >= 5; }));
  ASSERT_TRUE(client.RTSP_Stop());
  // Shows that the URI was logged at all; without this, the searches below would also pass on an
  // empty log.
  EXPECT_TRUE(capture.Contains("rtsp://***@127.0.0.1:"));
  for (const std::string& line : capture.Lines()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    // The colon is part of the search, so the user name alone elsewhere in a line does not fail
    // the test.
    EXPECT_EQ(line.find(std::string(kUser) + ":"), std::string::npos) << line;
  }
}

TEST(RtspClientLogTest, FailedStartLogsTheReasonWithoutCredentials) {
  fakecam::RtspServerConfig config;
  config.user = kUser;
  config.password = kPassword;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  TestCallback callback;
  EXPECT_FALSE(client.RTSP_Start(uri.c_str(), kUser, "not-the-password", 1, 0, false, &callback, kTimeoutSeconds));
  // The refusal must reach the log, so the search below runs over real output of the failed login.
  EXPECT_TRUE(capture.Contains("Unauthorized"));
  for (const std::string& line : capture.Lines()) EXPECT_EQ(line.find("not-the-password"), std::string::npos) << line;
}

// One setting of the transport control, with what the log and the server should then show.
struct TransportCase {
  const char* name;
  int32_t twoWayUdp;  // -1: code 17 not sent
  const char* logged;
  const char* served;  // the lower transport the server set every stream up with
};

class RtspTransportTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(RtspTransportTest, TheStreamTravelsOverTheChosenTransport) {
  fakecam::RtspServer server(fakecam::RtspServerConfig{});
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  int32_t udp = GetParam().twoWayUdp;
  // The control is sent before the start. With -1 it is left out, which tests the client's own
  // default; that case expects tcp, just as an explicit 0 does.
  if (udp >= 0) {
    ASSERT_TRUE(client.Control(RTSP_CTRL_TWO_WAY_UDP, &udp));
  }
  TestCallback callback;
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), server.Config().user.c_str(), server.Config().password.c_str(), 1, 0,
                                false, &callback, kTimeoutSeconds));
  // Waiting for frames shows that media really flowed over the transport, not merely that the
  // setup was accepted.
  EXPECT_TRUE(callback.WaitFor(10s, [](const auto& seen) { return seen.videoFrames >= 20; }));
  ASSERT_TRUE(client.RTSP_Stop());
  EXPECT_TRUE(capture.Contains(GetParam().logged));
  // video, audio and metadata: each set up over the transport, so the frames above came over it
  const std::vector<std::string> transports = server.StreamTransports();
  EXPECT_EQ(3u, transports.size());
  for (const std::string& transport : transports) EXPECT_EQ(GetParam().served, transport);
}

// The logged texts begin with a space and end with a newline, so they match only where the
// transport is the last word of a line.
INSTANTIATE_TEST_SUITE_P(Transports, RtspTransportTest,
                         ::testing::Values(TransportCase{"TwoWayUdpCode", 1, " udp\n", "udp"},
                                           TransportCase{"Default", -1, " tcp\n", "tcp"},
                                           TransportCase{"TwoWayUdpCodeZero", 0, " tcp\n", "tcp"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
