// Subscriptions through the real plug-in against camera-sim: a camera whose PullMessages replies
// are broken gets its replaced subscriptions ended and its retries paced; one that answers quiet
// pulls at once is paced; one that ignores Renew keeps one subscription and repeats no state.
#include <gtest/gtest.h>

#include "core/host/EventPackets.h"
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

TEST(EventSubscription, QuietPullsAnsweredAtOnceGiveAFewJsonReportsASecond) {
  Json::Value s;
  s["pull_hold_limit_ms"] = 1;  // the PT30S hold is ignored
  EventScenario scenario(s);
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "3000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto reports = EventsOf(run, EVENT_TYPE_VA_PAYLOAD);
  // Two a second at most (thousands in three seconds without the pause).
  EXPECT_GE(reports.size(), 2u);
  EXPECT_LE(reports.size(), 8u);
  EXPECT_EQ(1u, Requests(sim, "CreatePullPointSubscription").size());
}

TEST(EventSubscription, CameraIgnoringRenewKeepsOneSubscriptionAndRepeatsNoState) {
  Json::Value s;
  s["renew_ignored"] = true;
  AppendInitialIoStates(s);
  EventScenario scenario(s);  // pulls are held the whole PT30S
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  // A 3 s subscription time: the first subscription ends within the first held pull.
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--timeout", "3", "--hold-ms", "12000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;

  const auto subscriptions = Requests(sim, "CreatePullPointSubscription");
  ASSERT_EQ(2u, subscriptions.size());
  EXPECT_NE(std::string::npos, subscriptions[1]["body"].asString().find("InitialTerminationTime>PT600S<"));
  auto pulls = Requests(sim, "PullMessages");
  ASSERT_GE(pulls.size(), 2u);
  pulls.pop_back();  // held at the disconnect, ended by the Unsubscribe
  size_t failed = 0;
  for (const auto& pull : pulls) failed += pull["status"].asInt() != 200 ? 1 : 0;
  EXPECT_LE(failed, 1u);
  // The input and the relay state, each once: the second subscription's "Initialized" ones were the same.
  EXPECT_EQ(2u, EventsOf(run, EVENT_TYPE_IO).size());
}

}  // namespace
