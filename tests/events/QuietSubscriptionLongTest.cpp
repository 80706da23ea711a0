// A quiet camera connected for seventy seconds with the default 15 s subscription time (long test,
// label "long"): one subscription kept by Renew, every pull answered, and the camera's initial
// input and relay states reaching the host once.
#include <gtest/gtest.h>

#include "core/host/EventPackets.h"
#include "tests/events/SimScenario.h"

namespace {

TEST(QuietSubscription, SeventySecondsKeepOneSubscriptionAndReportInitialStatesOnce) {
  Json::Value s;
  AppendInitialIoStates(s);
  EventScenario scenario(s);  // pulls are held the whole PT30S
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "70000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;

  ASSERT_EQ(1u, Requests(sim, "CreatePullPointSubscription").size());
  const auto renewals = Requests(sim, "Renew");
  EXPECT_GE(renewals.size(), 2u);
  for (const auto& renew : renewals) EXPECT_EQ(200, renew["status"].asInt()) << renew["body"].asString();
  auto pulls = Requests(sim, "PullMessages");
  ASSERT_GE(pulls.size(), 3u);
  pulls.pop_back();  // held at the disconnect, ended by the Unsubscribe
  for (const auto& pull : pulls) EXPECT_EQ(200, pull["status"].asInt()) << pull["body"].asString();
  EXPECT_EQ(1u, Requests(sim, "Unsubscribe").size());
  // The input and the relay state, each once (a fresh subscription would have replayed both).
  EXPECT_EQ(2u, EventsOf(run, EVENT_TYPE_IO).size());
  EXPECT_EQ(std::string::npos, run.stderrText.find("Renew Subscribe failed."));
}

}  // namespace
