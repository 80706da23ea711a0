// Disconnect and unload against cameras that stop answering or a host whose event handler hangs:
// each removal keeps its bounds, and nothing the plug-in's threads still use goes before them.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "tests/events/SimScenario.h"

namespace {

// A quiet camera answers a held PullMessages after this long instead of the whole PT30S.
constexpr int kQuietHoldMs = 300;
// The plug-in gives an Unsubscribe this long (kUnsubscribeTimeoutMs of the client library).
constexpr int kUnsubscribeBoundMs = 3000;
// The relay's take-away waits 2 s for a held call, the pull thread is given 5 s from its stop;
// the two waits run side by side.
constexpr int kPullEndBoundMs = 5000;
// Time the tests allow beyond a bound for the rest of the removal (sanitizer builds are slow).
constexpr int kMarginMs = 1500;
// How long a test waits for the cameras' subscriptions before it silences the simulator.
constexpr auto kSubscriptionWait = std::chrono::seconds(30);

Json::Value QuietScenario() {
  Json::Value s;
  s["pull_hold_limit_ms"] = kQuietHoldMs;
  return s;
}

// Waits until the simulator has had a PullMessages on as many different subscriptions.
bool WaitForPulls(const CameraSim& sim, size_t subscriptions) {
  const auto deadline = std::chrono::steady_clock::now() + kSubscriptionWait;
  while (std::chrono::steady_clock::now() < deadline) {
    std::set<std::string> paths;
    for (const auto& pull : Requests(sim, "PullMessages")) paths.insert(pull["path"].asString());
    if (paths.size() >= subscriptions) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Stops the simulator's process (it keeps accepting TCP in the kernel, answering nothing) and
// lets it run again when the test ends.
class Silence {
 public:
  explicit Silence(const CameraSim& sim) : sim_(sim) { sim_.Signal(SIGSTOP); }
  ~Silence() { sim_.Signal(SIGCONT); }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  const CameraSim& sim_;
};

// Runs the harness against the simulator and silences the simulator once it has had pulls on as
// many subscriptions, while the harness holds its cameras; empty when the pulls never came.
std::optional<HostRun> RunSilencedOnceSubscribed(const CameraSim& sim, const std::string& command,
                                                 std::vector<std::string> extra, size_t subscriptions) {
  auto host = std::async(std::launch::async, [&] { return RunHost(HostArguments(command, sim.Port(), extra)); });
  const bool subscribed = WaitForPulls(sim, subscriptions);
  Silence silence(sim);
  HostRun run = host.get();
  if (!subscribed) return std::nullopt;
  return run;
}

TEST(Teardown, SilentCameraDisconnectsWithinTheUnsubscribeBound) {
  EventScenario scenario(QuietScenario());
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const auto silenced = RunSilencedOnceSubscribed(sim, "events", {"--hold-ms", "4000"}, 1);
  ASSERT_TRUE(silenced.has_value());
  const HostRun& run = *silenced;
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto disconnect = run.Of("result", "VistrelDisconnect");
  ASSERT_EQ(1u, disconnect.size());
  // The Unsubscribe went unanswered; releasing the camera did not send it a second time.
  EXPECT_GE(disconnect[0]["disconnect_ms"].asInt(), kUnsubscribeBoundMs - 500);
  EXPECT_LT(disconnect[0]["disconnect_ms"].asInt(), kUnsubscribeBoundMs + kMarginMs) << run.stderrText;
  EXPECT_NE(std::string::npos, run.stderrText.find("Unsubscribe failed"));
  EXPECT_EQ(run.stderrText.find("Unsubscribe failed"), run.stderrText.rfind("Unsubscribe failed")) << run.stderrText;
}

TEST(Teardown, ThreeSilentCamerasAreReleasedAtUnloadSideBySide) {
  EventScenario scenario(QuietScenario());
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const auto silenced = RunSilencedOnceSubscribed(sim, "many", {"--count", "3", "--hold", "5", "--unload", "1"}, 3);
  ASSERT_TRUE(silenced.has_value());
  const HostRun& run = *silenced;
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto result = run.Of("result", "many");
  ASSERT_EQ(1u, result.size());
  EXPECT_EQ(3, result[0]["connected"].asInt());
  // About one Unsubscribe bound, not three of them one after another.
  EXPECT_GE(result[0]["unload_ms"].asDouble(), kUnsubscribeBoundMs - 500);
  EXPECT_LT(result[0]["unload_ms"].asDouble(), kUnsubscribeBoundMs + kMarginMs) << run.stderrText;
}

TEST(Teardown, EventHandlerHeldEightSecondsDuringTheDisconnectKeepsItsBounds) {
  EventScenario scenario(QuietScenario());
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--block-event-ms", "8000", "--hold-ms", "200"}));
  // A sanitizer report ends the harness with an error code and its text in stderr.
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  EXPECT_EQ(std::string::npos, run.stderrText.find("ERROR: AddressSanitizer")) << run.stderrText;
  const auto disconnect = run.Of("result", "VistrelDisconnect");
  ASSERT_EQ(1u, disconnect.size());
  // The disconnect ends at its own bound while the host's call is still held, and the call
  // returns later into a relay and a record that are still there.
  EXPECT_LT(disconnect[0]["disconnect_ms"].asInt(), kPullEndBoundMs + kMarginMs) << run.stderrText;
  EXPECT_FALSE(disconnect[0]["held_call_returned_before"].asBool());
  EXPECT_TRUE(disconnect[0]["held_call_returned"].asBool());
  EXPECT_NE(std::string::npos, run.stderrText.find("PullEvent: thread end"));
  // Only the subscription's own Unsubscribe: the record released after the thread sends none.
  EXPECT_EQ(1u, Requests(sim, "Unsubscribe").size());
}

}  // namespace
