// Many starts and stops on one client: every stopped session lets its pipeline go, and with it the
// descriptors and threads it held (a reference left behind keeps a whole pipeline alive, which
// LeakSanitizer does not see, since the objects stay reachable).
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

int OpenDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(folder);
  return count;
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
  const int before = OpenDescriptors();
  for (int i = 1; i <= c.cycles; ++i) cycle(i);
  EXPECT_LE(OpenDescriptors(), before + kDescriptorSlack) << "descriptors grew over " << c.cycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(Transports, RtspSessionCycles,
                         ::testing::Values(CycleCase{"Tcp", false, false, 20}, CycleCase{"Udp", true, false, 20},
                                           CycleCase{"TcpDecoding", false, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
