// Logging in the way real cameras ask for it, through the real plug-in: a camera that requires HTTP
// Digest and hangs up on a POST without a body, and a connect whose device information query finds
// a silent or broken camera.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Processes.h"

namespace {

constexpr const char* kPassword = "digest-pw-1";
constexpr int kUnauthorized = 401;
constexpr int kMotionEvent = 0x8051;      // stream metadata motion record
constexpr int kJsonReportEvent = 0xB008;  // one per pull cycle of the event pull thread

std::vector<std::string> HostArguments(const std::string& command, int port, std::vector<std::string> extra) {
  return HostCommandLine(command, port, kPassword, {"--camera-number", "5"}, extra);
}

// Anything but exactly one status record gives -100, a value no test expects, so a missing or
// repeated report fails the comparison instead of being read as a result.
int ConnectStatus(const HostRun& run) {
  const auto status = run.Of("connect_status");
  return status.size() == 1 ? status[0]["status"].asInt() : -100;
}

// One run covers login, streaming and both event sources; the simulator's request log then shows
// how the plug-in got there.
TEST(DigestLogin, CameraThatHangsUpOnBodilessPostsConnectsStreamsAndSendsEventsWithOneChallenge) {
  TempScenario scenario(R"({"close_on_bodiless_post":true,"pull_hold_limit_ms":300})");
  CameraSim sim({"--user", "admin", "--password", kPassword, "--auth", "digest", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("stream", sim.Port(), {"--frames", "60", "--seconds", "15"}));
  // Stops here on a failed login, since the stream and event checks would only repeat that
  // failure.
  ASSERT_EQ(0, ConnectStatus(run)) << run.stderrText;
  const auto results = run.Of("stream_result");
  ASSERT_EQ(1u, results.size()) << run.stderrText;
  EXPECT_GE(results[0]["frames"].asInt(), 60) << run.stderrText;
  // Events may come in any order and number, so the loop just remembers whether each kind was seen
  // at least once.
  bool motion = false;
  bool report = false;
  for (const auto& event : run.Of("event")) {
    motion = motion || event["event_type"].asInt() == kMotionEvent;
    report = report || event["event_type"].asInt() == kJsonReportEvent;
  }
  EXPECT_TRUE(motion) << "stream metadata events";
  EXPECT_TRUE(report) << "pull-point events";

  const auto log = sim.RequestLog();
  ASSERT_FALSE(log.empty());
  int challenges = 0;
  for (const auto& request : log) {
    // The body rule concerns POSTs alone; other requests may have no body.
    if (request["method"].asString() != "POST") continue;
    EXPECT_FALSE(request["body"].asString().empty()) << "a POST without a body, seq " << request["seq"];
    // Status 0 in the log stands for a request that got no answer because the simulator closed the
    // connection.
    EXPECT_NE(0, request["status"].asInt()) << "a request the camera hung up on, seq " << request["seq"];
    if (request["status"].asInt() == kUnauthorized) ++challenges;
  }
  // Exactly one: 0 would mean that Digest was not demanded, while 2 or more would mean that a
  // later request went out without using the challenge already received.
  EXPECT_EQ(1, challenges) << "after the first challenge every request answers it at once";
}

// GetDeviceInformation finds a camera that is broken or silent: a connection failure, not a wrong user.
struct BrokenInfoCase {
  const char* name;
  const char* scenario;
};

// The credentials are right in each case, so only the broken reply can decide the status.
class BrokenDeviceInformation : public testing::TestWithParam<BrokenInfoCase> {};

TEST_P(BrokenDeviceInformation, EndsTheConnectAsAConnectionFailure) {
  TempScenario scenario(GetParam().scenario);
  CameraSim sim({"--user", "admin", "--password", kPassword, "--auth", "digest", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("connect", sim.Port(), {}));
  // Status 1 is the connection failure; a well-formed fault from the same operation gives 2, as
  // the last test shows.
  EXPECT_EQ(1, ConnectStatus(run)) << run.stderrText;
}

// The three cases cover no reply, a reply that cannot be parsed, and one of 5,000,000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenDeviceInformation,
    testing::Values(BrokenInfoCase{"NeverAnswered", R"({"never_answer":["GetDeviceInformation"]})"},
                    BrokenInfoCase{"Malformed", R"({"malformed":["GetDeviceInformation"]})"},
                    BrokenInfoCase{"Oversized", R"({"oversized":["GetDeviceInformation"],"oversized_bytes":5000000})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the camera does answer, with a readable fault whose subcode is not about authorization.
// That keeps the status at 2 instead of the 1 of a silent or broken camera.
TEST(DigestLogin, NonAuthorizationFaultOfGetDeviceInformationStaysInvalidUser) {
  TempScenario scenario(R"({"faults":{"GetDeviceInformation":{"code":"env:Receiver","subcode":"ter:Action",
                          "reason":"The requested action failed"}}})");
  CameraSim sim({"--user", "admin", "--password", kPassword, "--auth", "digest", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("connect", sim.Port(), {}));
  EXPECT_EQ(2, ConnectStatus(run)) << run.stderrText;
}

}  // namespace
