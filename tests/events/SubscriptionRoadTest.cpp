// Subscriptions through the real plug-in against camera-sim: a camera whose PullMessages replies
// are broken gets its replaced subscriptions ended and its retries paced.
#include <gtest/gtest.h>

#include "tests/events/SimScenario.h"

namespace {

TEST(EventSubscription, BrokenPullRepliesLeaveAtMostTwoSubscriptionsAndAreRetriedWithPauses) {
  Json::Value s;
  s["malformed"].append("PullMessages");
  s["pull_hold_limit_ms"] = 100;  // the broken reply comes at once
  EventScenario scenario(s);
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "15000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;

  EXPECT_LE(MostLiveSubscriptions(sim), 2);
  const auto subscriptions = Requests(sim, "CreatePullPointSubscription");
  // Without pauses this was dozens; with them about seven (0.5, 1, 2, 4, 5 s more after failures in a row).
  EXPECT_GE(subscriptions.size(), 4u);
  EXPECT_LE(subscriptions.size(), 10u);
  size_t ended = 0;
  for (const auto& unsubscribe : Requests(sim, "Unsubscribe"))
    if (unsubscribe["status"].asInt() == 200) ++ended;
  EXPECT_GE(ended + 1, subscriptions.size());  // every replaced one, and the last at the disconnect
  // Each fresh subscription is reported as the cycle's empty JSON event; broken pulls report nothing.
  EXPECT_EQ(subscriptions.size() - 1, EventsOf(run, 0xB008).size());
}

}  // namespace
