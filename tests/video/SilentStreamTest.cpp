// A camera whose streams go silent while its RTSP connection stands: the plug-in's session ends as
// a closed one does, and the host's next start streams.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Processes.h"

namespace {

constexpr int kStreamingMs = 3000;      // of every session of the camera, before its streams go silent
constexpr int kSilenceBoundMs = 10000;  // the client's bound on a session without media
constexpr int kRestartSlackMs = 2000;   // past the bound, when the host starts again

TEST(SilentStream, TheEndIsLoggedWithinTheBoundAndAStartAfterItStreams) {
  CameraSim sim({"--auth", "any", "--media-stall-ms", std::to_string(kStreamingMs)});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostCommandLine(
      "stream", sim.Port(), "admin123", {},
      {"--frames", "100", "--seconds", "40", "--restart-after-ms",
       std::to_string(kStreamingMs + kSilenceBoundMs + kRestartSlackMs), "--restart-without-stop", "1"}));
  const auto results = run.Of("stream_result");
  ASSERT_EQ(results.size(), 1u) << run.stderrText;
  const Json::Value& result = results[0];
  EXPECT_GT(result["frames_before_restart"].asInt(), 0);
  EXPECT_NE(run.stderrText.find("ended: the camera sent no media for 10 s"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("[ONVIF_64] Stream ended by the camera, starting again"), std::string::npos);
  EXPECT_EQ(run.stderrText.find("GetStream Start twice"), std::string::npos);
  ASSERT_EQ(1u, run.Of("result", "GetStream(restart)").size());
  EXPECT_EQ(1, run.Of("result", "GetStream(restart)")[0]["result"].asInt());
  EXPECT_GE(result["frames_after_restart"].asInt(), 100);
  EXPECT_EQ(0, run.exitCode);
}

}  // namespace
