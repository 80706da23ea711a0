// Many starts and stops on one client: every stopped session lets its pipeline go, and with it the
// descriptors and threads it held (a reference left behind keeps a whole pipeline alive, which
// LeakSanitizer does not see, since the objects stay reachable).
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "rtspclient/RtspClient.h"
#include "rtspclient/RtspSession.h"
#include "tests/rtspclient/TestCallback.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTimeoutSeconds = 5;
constexpr auto kFrameWait = 10s;
// Descriptors a process may open for good along the way (GStreamer's own, made once).
constexpr int kDescriptorSlack = 3;
// The camera's server runs in this process too: it closes its side of a connection on its own
// thread, a moment after the client went.
constexpr auto kSettleBound = 2s;
constexpr auto kSettlePoll = 20ms;

// What each open descriptor of the process refers to ("socket:[123]", a path, ...).
std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> targets;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return targets;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    targets.push_back(length > 0 ? std::string(target, static_cast<size_t>(length)) : "?");
  }
  closedir(folder);
  return targets;
}

// The descriptors once they are no more than `most`, or after the settling bound.
std::vector<std::string> SettledDescriptors(size_t most) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleBound;
  std::vector<std::string> open = OpenDescriptors();
  while (open.size() > most && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kSettlePoll);
    open = OpenDescriptors();
  }
  return open;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + " ";
  return joined;
}

struct CycleCase {
  const char* name;
  bool udp;
  bool decode;  // a decoded picture in every cycle
  int cycles;
};

class RtspSessionCycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(RtspSessionCycles, EveryStoppedSessionLetsItsPipelineAndDescriptorsGo) {
  const CycleCase& c = GetParam();
  fakecam::RtspServer server(fakecam::RtspServerConfig{});
  ASSERT_TRUE(server.Start());
  const std::string uri = server.Uri(fakecam::RtspServer::kH264Path);
  rtspclient::RtspClient client;
  if (c.udp) {
    int32_t udp = 1;
    ASSERT_TRUE(client.Control(RTSP_CTRL_TWO_WAY_UDP, &udp));
  }
  const auto cycle = [&](int number) {
    SCOPED_TRACE("cycle " + std::to_string(number));
    TestCallback callback;
    ASSERT_TRUE(client.RTSP_Start(uri.c_str(), server.Config().user.c_str(), server.Config().password.c_str(), 1, 0,
                                  false, &callback, kTimeoutSeconds));
    ASSERT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 1; }));
    if (c.decode) {
      EXPECT_TRUE(client.RTSP_Decode());
    }
    ASSERT_TRUE(client.RTSP_Stop());
    EXPECT_EQ(rtspclient::RtspSession::LivePipelines(), 0) << "a stopped session left its pipeline alive";
  };
  cycle(0);  // the first start loads GStreamer's plugins, once per process
  const std::vector<std::string> before = OpenDescriptors();
  for (int i = 1; i <= c.cycles; ++i) cycle(i);
  const std::vector<std::string> after = SettledDescriptors(before.size() + kDescriptorSlack);
  EXPECT_LE(after.size(), before.size() + kDescriptorSlack)
      << "descriptors grew over " << c.cycles << " cycles: before " << Joined(before) << "; after " << Joined(after);
}

INSTANTIATE_TEST_SUITE_P(Transports, RtspSessionCycles,
                         ::testing::Values(CycleCase{"Tcp", false, false, 20}, CycleCase{"Udp", true, false, 20},
                                           CycleCase{"TcpDecoding", false, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
