// Unload while a camera's thread is still held in a call to the host: the plug-in's code must stay in
// place until the thread has left it, however long the host holds the call.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/Processes.h"

namespace {

// The plug-in waits this long for the cameras' threads (twice at unload: the application object and
// the registry each release the cameras) before the log says that one holds the unload up.
constexpr int kUnloadDrainBoundMs = 30000;
// The host's status call is held this long: past both of those waits and the thread group's own
// final 5 s, so a plug-in that gave up waiting would be unmapped under the held thread.
constexpr int kStatusCallHeldMs = 75000;

TEST(Unload, AConnectWorkerHeldInTheHostsCallKeepsThePluginInPlaceUntilItReturns) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost(HostCommandLine("connect", sim.Port(), "admin123",
                              {"--block-status-ms", std::to_string(kStatusCallHeldMs), "--unload", "1"}),
              std::chrono::seconds(120));
  // The held call returning into code the loader had unmapped would end the harness with a signal.
  ASSERT_EQ(0, run.exitCode) << run.stderrText.substr(run.stderrText.size() > 3000 ? run.stderrText.size() - 3000 : 0);
  ASSERT_EQ(1u, run.Of("connect_status").size());
  EXPECT_EQ(0, run.Of("connect_status")[0]["status"].asInt());
  const auto disconnect = run.Of("result", "VistrelDisconnect");
  ASSERT_EQ(1u, disconnect.size());
  EXPECT_TRUE(disconnect[0]["held_call_returned"].asBool());
  // The unload outlasts its bound: it ends only once the held call has returned.
  EXPECT_GT(disconnect[0]["unload_ms"].asInt(), kUnloadDrainBoundMs);
  EXPECT_NE(std::string::npos, run.stderrText.find("camera threads still running at unload, waiting for them"));
  EXPECT_NE(std::string::npos, run.stderrText.find("the last camera thread has ended"));
}

}  // namespace
