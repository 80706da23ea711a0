// A camera whose RTSP server goes away mid-stream: the client notices, says why, lets the socket
// go and counts as stopped, so that a start once the server is back streams at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/DebugOutput.h"
#include "rtspclient/InterleavedSource.h"
#include "rtspclient/RtspClient.h"
#include "tests/rtspclient/TestCallback.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "Gone-pass-9";
constexpr int kTimeoutSeconds = 5;
constexpr auto kFrameWait = 10s;
constexpr auto kNoticeBound = 3s;  // the end must show within a few seconds
constexpr auto kPoll = 20ms;
constexpr const char* kEndedText = "ended: ";
constexpr int kTcpStateCloseWait = 8;  // state column of /proc/net/tcp

// Polls a condition until the bound (the log capture and /proc have no event to wait on).
template <typename Condition>
bool Within(std::chrono::milliseconds bound, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Sockets of this process's network namespace toward the port that sit in CLOSE-WAIT.
int CloseWaitSocketsToward(int port) {
  int count = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      char remote[64] = {};
      unsigned state = 0;
      if (std::sscanf(line.c_str(), "%*d: %*s %63s %x", remote, &state) != 2) continue;
      const std::string text(remote);
      const size_t colon = text.rfind(':');
      if (colon == std::string::npos) continue;
      if (std::stoi(text.substr(colon + 1), nullptr, 16) == port && static_cast<int>(state) == kTcpStateCloseWait) {
        ++count;
      }
    }
  }
  return count;
}

int32_t SessionEnded(rtspclient::RtspClient& client) {
  int32_t ended = -1;
  EXPECT_TRUE(client.Control(RTSP_CTRL_SESSION_ENDED, &ended));
  return ended;
}

struct TransportCase {
  const char* name;
  bool udp;
};

class RtspSessionEndTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(RtspSessionEndTest, AServerGoneMidStreamEndsTheSessionVisiblyAndTheNextStartStreamsWhenItIsBack) {
  fakecam::RtspServerConfig config;
  config.user = kUser;
  config.password = kPassword;
  auto server = std::make_unique<fakecam::RtspServer>(config);
  ASSERT_TRUE(server->Start());
  const int port = server->Port();
  const std::string uri = server->Uri(fakecam::RtspServer::kH264Path);

  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  if (GetParam().udp) {
    int32_t udp = 1;
    ASSERT_TRUE(client.Control(RTSP_CTRL_TWO_WAY_UDP, &udp));
  }
  TestCallback first;
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), kUser, kPassword, 1, 0, false, &first, kTimeoutSeconds));
  ASSERT_TRUE(first.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  EXPECT_EQ(0, SessionEnded(client));

  server.reset();  // every connection closed, nothing listens
  EXPECT_TRUE(Within(kNoticeBound, [&] { return capture.Contains(kEndedText); })) << "no line says the stream ended";
  EXPECT_TRUE(Within(kNoticeBound, [&] { return SessionEnded(client) == 1; }));
  EXPECT_TRUE(Within(kNoticeBound, [&] { return CloseWaitSocketsToward(port) == 0; }))
      << "a socket stays in CLOSE-WAIT";
  EXPECT_FALSE(client.RTSP_Decode());
  for (const std::string& line : capture.Lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;

  // The camera's streaming service comes back on its port; a start, without a stop first, streams.
  config.port = port;
  fakecam::RtspServer again(config);
  ASSERT_TRUE(again.Start());
  first.MarkStopped();
  TestCallback second;
  capture.Clear();
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), kUser, kPassword, 1, 0, false, &second, kTimeoutSeconds));
  EXPECT_FALSE(capture.Contains("old session stops first")) << "the ended session still counted as running";
  EXPECT_TRUE(second.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  EXPECT_EQ(0, SessionEnded(client));
  ASSERT_TRUE(client.RTSP_Stop());
  EXPECT_EQ(0, first.LateCalls());
}

INSTANTIATE_TEST_SUITE_P(Transports, RtspSessionEndTest,
                         ::testing::Values(TransportCase{"Tcp", false}, TransportCase{"Udp", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera that keeps the connection and answers, but sends no more media: the session ends as a
// closed one does, within the silence bound, and a start without a stop first streams again.
TEST(RtspSessionSilence, AStreamThatGoesSilentEndsVisiblyWithinTheBoundAndTheNextStartStreams) {
  constexpr auto kStreamingFor = 2s;  // of the first session, before the camera's streams go silent
  constexpr auto kEndSlack = 2s;      // past the bound, until the end shows
  fakecam::RtspServerConfig config;
  config.mediaStallAfter = kStreamingFor;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  TestCallback first;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), config.user.c_str(), config.password.c_str(), 1, 0, false, &first,
                                kTimeoutSeconds));
  ASSERT_TRUE(first.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  EXPECT_TRUE(Within(kStreamingFor + rtspclient::InterleavedSource::kMediaSilenceBound + kEndSlack, [&] {
    return capture.Contains("ended: the camera sent no media");
  })) << "no line says the stream ended";
  EXPECT_GE(std::chrono::steady_clock::now() - started, rtspclient::InterleavedSource::kMediaSilenceBound)
      << "ended before the bound";
  EXPECT_TRUE(Within(kNoticeBound, [&] { return SessionEnded(client) == 1; }));

  first.MarkStopped();
  TestCallback second;
  capture.Clear();
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), config.user.c_str(), config.password.c_str(), 1, 0, false, &second,
                                kTimeoutSeconds));
  EXPECT_FALSE(capture.Contains("old session stops first")) << "the ended session still counted as running";
  EXPECT_TRUE(second.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  EXPECT_EQ(0, SessionEnded(client));
  ASSERT_TRUE(client.RTSP_Stop());
  EXPECT_EQ(0, first.LateCalls());
}

TEST(RtspSessionEndByClient, AStopOfOursIsNoEndOfTheStream) {
  fakecam::RtspServer server(fakecam::RtspServerConfig{});
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  platform::ScopedDebugCapture capture;
  rtspclient::RtspClient client;
  TestCallback callback;
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), server.Config().user.c_str(), server.Config().password.c_str(), 1, 0,
                                false, &callback, kTimeoutSeconds));
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 5; }));
  ASSERT_TRUE(client.RTSP_Stop());
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(capture.Contains(kEndedText));
  EXPECT_EQ(0, SessionEnded(client));
}

// A camera ends a session that nothing refreshed within its time-out: the client's keep-alives
// and receiver reports hold it open over many time-outs.
TEST(RtspSessionKeepAlive, AStreamOutlivesTheCamerasSessionTimeOut) {
  fakecam::RtspServerConfig config;
  config.sessionTimeout = 2s;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  rtspclient::RtspClient client;
  TestCallback callback;
  ASSERT_TRUE(client.RTSP_Start(uri.c_str(), config.user.c_str(), config.password.c_str(), 1, 0, false, &callback,
                                kTimeoutSeconds));
  const auto outlived = 3 * config.sessionTimeout + 2s;  // the sweep ends a session a second late at most
  std::this_thread::sleep_for(outlived);
  int frames = 0;
  callback.WaitFor(0ms, [&](const auto& seen) { return (frames = seen.videoFrames) >= 0; });
  // still flowing: a second more brings frames at the served rate
  EXPECT_TRUE(callback.WaitFor(kFrameWait, [&](const auto& seen) { return seen.videoFrames >= frames + 10; }))
      << "the stream stopped after " << frames << " frames";
  EXPECT_EQ(0, SessionEnded(client));
  ASSERT_TRUE(client.RTSP_Stop());
}

}  // namespace
