// Connection roads through the host that only unit tests reached before: the camera's clock (116),
// the recorder channel list (384), the thermal flag of the capability record and the event pull
// thread started again after a stop.
#include <gtest/gtest.h>

#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

namespace {

// Sends connection commands through the host program to a simulated camera and checks both sides:
// what the host reports, and for some tests which requests the camera logged. SimArguments and the
// host command lines share this password, so a login succeeds unless a test changes it.
// ExtendLines gives the command answers in the order they were sent, and RequestsOf counts one
// operation in the camera's log. The two pull thread tests depend on the thread that the
// connection itself starts, so they wait a second before sending their command.
constexpr const char* kPassword = "conn-roads-1";
constexpr unsigned kThermalBit = 0x80;        // bit 7 of the capability record's byte 2609
// Used from both sides: a start after a stop must take less than half of it, a refused start
// nearly all of it.
constexpr int kPreviousThreadWaitMs = 10000;  // a start waits this long for the previous thread's end

std::vector<std::string> SimArguments(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = {"--password", kPassword, "--auth", "any"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

std::vector<Json::Value> ExtendLines(const HostRun& run) { return run.Of("result", "Extend"); }

// Counts the logged requests by operation name alone, without looking at whether they were
// authenticated.
size_t RequestsOf(const CameraSim& sim, const std::string& operation) {
  size_t count = 0;
  for (const auto& line : sim.RequestLog()) count += line["operation"].asString() == operation ? 1 : 0;
  return count;
}

// The offset is 11820 seconds. Its odd 17 minutes keep a time zone shift from passing for the
// camera's clock, and three hours are far outside the tolerance below.
TEST(ConnectionRoads, CameraTimeIsTheCameraClockNotThePcs) {
  constexpr int kCameraAheadSeconds = 3 * 3600 + 17 * 60;
  CameraSim sim(SimArguments({"--clock-offset", std::to_string(kCameraAheadSeconds)}));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostCommandLine("conn", sim.Port(), kPassword, {"--command", "116"}));
  const auto lines = ExtendLines(run);
  ASSERT_EQ(1u, lines.size()) << run.stderrText;
  EXPECT_EQ(1, lines[0]["result"].asInt());
  const std::string text = lines[0]["time"].asString();
  std::tm tm{};
  ASSERT_NE(nullptr, strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) << text;
  // timegm reads the fields as UTC, so the time zone of the machine running the test does not
  // matter.
  const auto cameraUtc = static_cast<int64_t>(timegm(&tm));
  const auto pcUtc = static_cast<int64_t>(std::time(nullptr));
  // The PC's time is taken after the host has ended, so the tolerance of 10 seconds has to cover
  // the rest of that run.
  EXPECT_NEAR(pcUtc + kCameraAheadSeconds, cameraUtc, 10) << text;
  EXPECT_GE(RequestsOf(sim, "GetSystemDateAndTime"), 1u);
}

// The two scenarios differ only in PTZ and audio, and both must list two entries: a missing
// feature changes an entry's fields, not the number of entries.
TEST(ConnectionRoads, RecorderChannelListHasOneEntryPerMedia2Profile) {
  struct Case {
    const char* name;
    std::string scenario;
    int ptz, audio;
  };
  for (const Case& c :
       {Case{"ptz and audio", R"({})", 1, 1}, Case{"neither", R"({"ptz": false, "audio": false})", 0, 0}}) {
    TempScenario scenario(c.scenario);
    CameraSim sim(SimArguments({"--scenario", scenario.Path()}));
    ASSERT_TRUE(sim.Ready()) << c.name;
    const HostRun run = RunHost(HostCommandLine("conn", sim.Port(), kPassword, {"--command", "384"}));
    const auto lines = ExtendLines(run);
    ASSERT_EQ(1u, lines.size()) << c.name << run.stderrText;
    EXPECT_EQ(1, lines[0]["result"].asInt()) << c.name;
    // Stops the test on a wrong count, because the loop below would pass without checking anything
    // if the list were empty.
    ASSERT_EQ(2, lines[0]["count"].asInt()) << c.name;
    for (const auto& entry : lines[0]["entries"]) {
      EXPECT_EQ(c.ptz, entry["ptz"].asInt()) << c.name;
      EXPECT_EQ(c.audio, entry["audio_outputs"].asInt()) << c.name;
      EXPECT_EQ(c.audio, entry["audio_decoder"].asInt()) << c.name;
    }
    EXPECT_TRUE(lines[0]["released"].asBool()) << c.name;
  }
}

TEST(ConnectionRoads, AModelOnTheThermalListIsFlaggedThermal) {
  // The list is read from the Windows folder, which the plug-in takes from the environment.
  char folder[] = "/tmp/vistrel-thermal-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string list = std::string(folder) + "/TnvVistrelList.ini";
  struct Case {
    const char* name;
    const char* settings;
    bool thermal;
  };
  // In the third case FC-200 is in the file at PD2, but Num=1 ends the search after PD1, so the
  // count limits what is looked at even when more entries follow.
  const Case cases[] = {
      {"listed", "[THERMAL_CAM]\nNum=2\nPD1=TH-1\nPD2=FC-200\n", true},
      {"listed after a gap", "[THERMAL_CAM]\nNum=3\nPD1=TH-1\nPD3=FC-200\n", true},
      {"past the count", "[THERMAL_CAM]\nNum=1\nPD1=TH-1\nPD2=FC-200\n", false},
      {"not listed", "[THERMAL_CAM]\nNum=1\nPD1=TH-1\n", false},
  };
  // No model is passed to the simulator, so the listed cases rest on its default model being
  // FC-200.
  CameraSim sim(SimArguments());
  ASSERT_TRUE(sim.Ready());
  for (const Case& c : cases) {
    std::ofstream(list, std::ios::trunc) << c.settings;
    // A new host process for each case reads the list afresh, so no answer can come from the
    // previous case's file.
    const HostRun run = RunHost(HostCommandLine("connect", sim.Port(), kPassword), std::chrono::seconds(90),
                                {std::string("VISTREL_WINDOWS_DIR=") + folder});
    const auto status = run.Of("connect_status");
    ASSERT_EQ(1u, status.size()) << c.name << run.stderrText;
    ASSERT_EQ(0, status[0]["status"].asInt()) << c.name;
    EXPECT_EQ(c.thermal, (status[0]["ability"]["flags2609"].asUInt() & kThermalBit) != 0) << c.name;
  }
  std::remove(list.c_str());
  rmdir(folder);
}

TEST(ConnectionRoads, PullThreadStartsAgainAtOnceAfterAStop) {
  CameraSim sim(SimArguments());
  ASSERT_TRUE(sim.Ready());
  // The connect worker starts the pull thread itself after reporting the connection: wait for it.
  const HostRun run =
      RunHost(HostCommandLine("conn", sim.Port(), kPassword,
                              {"--after-ms", "1000", "--command", "376,376", "--value", "0,1", "--hold-ms", "1500"}));
  const auto lines = ExtendLines(run);
  ASSERT_EQ(2u, lines.size()) << run.stderrText;
  // The first line answers the stop (value 0), the second the start (value 1).
  EXPECT_EQ(1, lines[0]["result"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  // The stop ends the held pull, so the new start need not wait out the previous thread.
  EXPECT_LT(lines[1]["ms"].asInt(), kPreviousThreadWaitMs / 2);
  EXPECT_EQ(std::string::npos, run.stderrText.find("Thread Already Running"));
  // One subscription comes from the thread the connection started, the other from the thread
  // started after the stop. A third would mean that a thread subscribed twice.
  EXPECT_EQ(2u, RequestsOf(sim, "CreatePullPointSubscription")) << "one subscription per thread";
}

// No stop is sent, so the thread started by the connection is still running when the start
// arrives. The start has to wait its full time for that thread to end and then answer 0, leaving
// the running thread in place.
TEST(ConnectionRoads, ASecondStartWhileTheThreadRunsWaitsThenRefuses) {
  CameraSim sim(SimArguments());
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(
      HostCommandLine("conn", sim.Port(), kPassword, {"--after-ms", "1000", "--command", "376", "--value", "1"}));
  const auto lines = ExtendLines(run);
  ASSERT_EQ(1u, lines.size()) << run.stderrText;
  EXPECT_EQ(0, lines[0]["result"].asInt());
  // The 100 ms of slack allow for rounding between the timer of the wait and the host's
  // measurement.
  EXPECT_GE(lines[0]["ms"].asInt(), kPreviousThreadWaitMs - 100);
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] CreatePullThread Failed: Thread Already Running.\n"));
}

}  // namespace
