// Connection command 116 through the real plug-in against camera-sim: the host is given the
// camera's clock only when the camera answered the clock query.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/e2e/Processes.h"

namespace {

Json::Value ClockAnswer(const CameraSim& sim, HostRun& run) {
  run = RunHost(HostCommandLine("conn", sim.Port(), "admin123", {"--event-mode", "5", "--command", "116"}));
  const auto results = run.Of("result", "Extend");
  return results.empty() ? Json::Value() : results.front();
}

struct UnansweredCase {
  const char* name;
  const char* scenario;
};

class CameraClockUnanswered : public ::testing::TestWithParam<UnansweredCase> {};

TEST_P(CameraClockUnanswered, AnswersFalseAndWritesNoTime) {
  TempScenario scenario(GetParam().scenario);
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const Json::Value answer = ClockAnswer(sim, run);
  ASSERT_TRUE(answer.isObject()) << run.stderrText;
  EXPECT_EQ(0, answer["result"].asInt());
  EXPECT_EQ("", answer["time"].asString()) << "the PC's clock was handed over as the camera's";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CameraClockUnanswered,
    ::testing::Values(UnansweredCase{"CutOffEnvelope", R"({"malformed":["GetSystemDateAndTime"]})"},
                      UnansweredCase{"WebPageInstead",
                                     R"({"replies":{"GetSystemDateAndTime":"<html><body>Login</body></html>"}})"},
                      UnansweredCase{"EnvelopeWithoutTheTime",
                                     R"({"replies":{"GetSystemDateAndTime":"<?xml version=\"1.0\"?><env:Envelope )"
                                     R"(xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body/>)"
                                     R"(</env:Envelope>"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraClock, ACameraThatAnswersGivesItsOwnTime) {
  // A camera clock two days ahead of the PC's: the answer is the camera's, not the PC's.
  constexpr long kAheadSeconds = 2 * 24 * 3600;
  CameraSim sim({"--auth", "any", "--clock-offset", std::to_string(kAheadSeconds)});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const Json::Value answer = ClockAnswer(sim, run);
  ASSERT_TRUE(answer.isObject()) << run.stderrText;
  EXPECT_EQ(1, answer["result"].asInt()) << run.stderrText;
  const std::time_t ahead = std::time(nullptr) + kAheadSeconds;
  std::tm utc{};
  gmtime_r(&ahead, &utc);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
  // The day of the camera's clock (a run across midnight would read the next one).
  EXPECT_EQ(0u, answer["time"].asString().rfind(day, 0)) << answer["time"].asString();
}

}  // namespace
