// Many stream starts and stops in one host process: what the process holds stays where it was.
#include <gtest/gtest.h>

#include "tests/e2e/Processes.h"

namespace {

constexpr int kCycles = 50;
constexpr int kDescriptorSlack = 3;         // descriptors GStreamer may open once along the way
constexpr int64_t kRssSlackKib = 4 * 1024;  // "flat": a few MB of caches and allocator slack

TEST(StreamCycles, FiftyStartsAndStopsLeaveDescriptorsAndMemoryWhereTheyWere) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostCommandLine("stream", sim.Port(), "admin123", {"--cycles", std::to_string(kCycles)}));
  const auto lines = run.Of("cycles");
  ASSERT_EQ(lines.size(), 1u) << run.stderrText;
  const Json::Value& counts = lines[0];
  EXPECT_EQ(0, run.exitCode) << "a start did not stream";
  EXPECT_EQ(kCycles, counts["cycles"].asInt());
  EXPECT_GT(counts["fds_before"].asInt(), 0);
  EXPECT_LE(counts["fds_after"].asInt(), counts["fds_before"].asInt() + kDescriptorSlack);
#if !defined(__SANITIZE_ADDRESS__)
  // (AddressSanitizer holds freed memory back in its quarantine: the resident size says nothing there.)
  EXPECT_LE(counts["rss_kib_after"].asInt64(), counts["rss_kib_before"].asInt64() + kRssSlackKib);
#endif
  EXPECT_EQ(run.stderrText.find("GStreamer-CRITICAL"), std::string::npos);
}

}  // namespace
