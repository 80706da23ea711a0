// Connecting a camera through the plug-in: the connection result and the capability record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/e2e/Processes.h"

namespace {

// Starts a simulated camera for a test, runs the host program against its port and checks the
// lines the host prints: the results of its calls and the connection status with the capability
// record. ConnectArguments builds the command line, RunHost waits for the host to end, and
// HostRun::Of picks out the lines of one kind. The simulator has to be ready before its port is
// used and has to outlive the host run, so it is a local of the test. The Registry tests reuse the
// same arguments and exchange the first one for another host command.
std::vector<std::string> ConnectArguments(int port, const std::string& password, std::vector<std::string> extra = {}) {
  return HostCommandLine("connect", port, password, {"--camera-number", "7"}, extra);
}

// The port number is read before probe is destroyed, so it outlives the simulator that held it.
// Nothing reserves the port afterwards, so the number is meant to be used at once.
int FreePortWithNobodyListening() {
  CameraSim probe({"--auth", "none"});
  return probe.Port();  // the simulator is stopped when probe goes out of scope
}

// Covers a camera outside the maker's own brand; MakerBrandFillsModelCodeFirmwareNumberAndFlags is
// its counterpart, and the two together show which flags depend on the brand.
TEST(Connect, SuccessReportsStatusZeroWithTheCapabilityRecord) {
  CameraSim sim({"--user", "admin", "--password", "secret-1", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "secret-1"));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto connect = run.Of("result", "VistrelConnect");
  ASSERT_EQ(1u, connect.size());
  EXPECT_GE(connect[0]["result"].asInt(), 1);
  EXPECT_TRUE(connect[0]["camera"].asBool());
  const auto status = run.Of("connect_status");
  ASSERT_EQ(1u, status.size());
  EXPECT_EQ(0, status[0]["status"].asInt());
  EXPECT_EQ(512, status[0]["message"].asInt());
  const Json::Value ability = status[0]["ability"];
  // A camera of another maker.
  EXPECT_EQ(131072, ability["firmware_number"].asInt());
  EXPECT_EQ(730, ability["model_code"].asInt());
  EXPECT_EQ(1, ability["channel_count"].asInt());
  // Bit 0x4 has to be clear here, while the maker's brand sets it.
  EXPECT_EQ(0u, ability["flags2609"].asUInt() & 0x4);
  EXPECT_NE(0u, ability["flags2592"].asUInt() & (1u << 27));
  // The whole word is compared: 0xC0 is 0x40 and 0x80, the two bits the maker's brand has as well,
  // and a further bit would fail the test.
  EXPECT_EQ(0xC0u, ability["flags2604"].asUInt());
  EXPECT_FALSE(ability["model"].asString().empty());
  const std::string manufacturer = ability["manufacturer"].asString();
  EXPECT_FALSE(manufacturer.empty());
  // The record carries the manufacturer in upper case. The cast is needed because islower is
  // undefined for negative values, which a plain char can hold for bytes above 127.
  for (char c : manufacturer) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << manufacturer;
  EXPECT_NE("00:00:00:00:00:00", ability["macs"][0].asString());
  EXPECT_EQ(1, ability["capability_words"][0].asInt());
  const auto reg = run.Of("result", "RegCallback");
  ASSERT_EQ(1u, reg.size());
  EXPECT_EQ(1, reg[0]["result"].asInt());
  EXPECT_TRUE(reg[0]["interfaces"].asBool());
}

// A failed connection still has to produce exactly one status line, so the host learns the reason
// from the status (1) and the failure from the call's own result (-1).
TEST(Connect, RefusedProbeAnswersMinusOneAfterReportingStatusOne) {
  const HostRun run = RunHost(ConnectArguments(FreePortWithNobodyListening(), "x"));
  EXPECT_NE(0, run.exitCode);
  ASSERT_EQ(1u, run.Of("result", "VistrelConnect").size());
  EXPECT_EQ(-1, run.Of("result", "VistrelConnect")[0]["result"].asInt());
  ASSERT_EQ(1u, run.Of("connect_status").size());
  EXPECT_EQ(1, run.Of("connect_status")[0]["status"].asInt());
}

// Status 3 keeps a refused login apart from a camera that cannot be reached, which gives 1. The
// wrong password is a distinctive text, so finding it in stderr can only mean that it was logged.
TEST(Connect, WrongPasswordReportsInvalidPassword) {
  CameraSim sim({"--user", "admin", "--password", "secret-1", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "not-it"));
  EXPECT_NE(0, run.exitCode);
  ASSERT_EQ(1u, run.Of("connect_status").size()) << run.stderrText;
  EXPECT_EQ(3, run.Of("connect_status")[0]["status"].asInt());
  EXPECT_EQ(std::string::npos, run.stderrText.find("not-it")) << "a password reached the log";
}

// The simulator takes digest alone here, so a password cut short anywhere on its way would give a
// different hash and be refused.
TEST(Connect, LongPasswordStillLogsIn) {
  const std::string password(63, 'p');
  CameraSim sim({"--user", "admin", "--password", password, "--auth", "digest"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), password));
  ASSERT_EQ(1u, run.Of("connect_status").size()) << run.stderrText;
  EXPECT_EQ(0, run.Of("connect_status")[0]["status"].asInt());
}

}  // namespace

namespace {

// Gives -100 unless there is exactly one status line, so a missing or repeated report fails the
// comparison with any status expected below, and an empty list is never indexed.
int ConnectStatus(const HostRun& run) {
  const auto status = run.Of("connect_status");
  return status.size() == 1 ? status[0]["status"].asInt() : -100;
}

// The password is right and the fault comes with HTTP 401 and NotAuthorized, so the words in the
// fault's reason alone must turn the outcome into status 10 instead of the invalid password's 3.
TEST(Connect, FirstLoginFaultInAnyLetterCaseAsksForANewPassword) {
  TempScenario scenario(R"({"faults":{"GetDeviceInformation":{"code":"env:Sender","subcode":"ter:NotAuthorized",
                          "reason":"Device needs FirstLogin password change","http_status":401}}})");
  CameraSim sim({"--user", "admin", "--password", "secret-1", "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "secret-1"));
  EXPECT_EQ(10, ConnectStatus(run)) << run.stderrText;
}

// None of the listed operations gets an answer, though the port accepts connections. The outcome
// has to be the same status 1 as for a refused port, reached through timeouts. The 20 seconds
// cover the whole host run, so the waits of the single requests must not add up beyond that.
TEST(Connect, CameraThatNeverAnswersReportsFailureWithinTheBound) {
  TempScenario scenario(R"({"never_answer":["GetSystemDateAndTime","GetCapabilities","GetServices","GetProfiles",
                          "GetStreamUri","GetDeviceInformation","GetVideoAnalyticsConfigurations"]})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto started = std::chrono::steady_clock::now();
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "admin123"));
  EXPECT_EQ(1, ConnectStatus(run)) << run.stderrText;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(Connect, MakerBrandFillsModelCodeFirmwareNumberAndFlags) {
  TempScenario scenario(
      R"({"device":{"manufacturer":"tarnovale_2","model":"IPC-3228","firmware_version":"V1.0.2_2023_05_10"}})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "admin123"));
  ASSERT_EQ(0, ConnectStatus(run)) << run.stderrText;
  const Json::Value ability = run.Of("connect_status")[0]["ability"];
  EXPECT_EQ(202, ability["model_code"].asInt());
  // V1.0.2_2023_05_10 becomes 102230510: the version digits 102, then the date with a two-digit
  // year, 230510.
  EXPECT_EQ(102230510, ability["firmware_number"].asInt());
  // Compared as a whole word, 0x0A000004, so an extra bit fails as much as a missing one. Bit 27
  // is also set for a camera of another maker.
  EXPECT_EQ(0x4u | (1u << 27) | (1u << 25), ability["flags2592"].asUInt());
  // The sum is 0x6C4: the 0xC0 of any other maker's camera in these tests plus 0x4, 0x200 and
  // 0x400.
  EXPECT_EQ(0x4u | 0x200u | 0x400u | 0x40u | 0x80u, ability["flags2604"].asUInt());
  EXPECT_EQ(0x4u, ability["flags2609"].asUInt());
  // The camera reports tarnovale_2 in lower case; the record holds it in upper case.
  EXPECT_EQ("TARNOVALE_2", ability["manufacturer"].asString());
  EXPECT_EQ(1, ability["channel_count"].asInt());
}

// A model list beside the plug-in whose thermal section says "Num=-1" (4294967295 as read).
TEST(Connect, ThermalListCountingMinusOneReportsStatusZeroAtOnce) {
  TempScenario scenario(R"({"device":{"model":"TH-100"}})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  // A writable array is needed, as mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/vistrel-thermal-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string list = std::string(folder) + "/TnvVistrelList.ini";
  struct Case {
    const char* name;
    const char* section;
    unsigned thermalBit;
  };
  // The second list leaves out PD2, so TH-100 at PD3 is found only if the search goes on past a
  // missing key. The first never names the model and makes the search run to its bound.
  const Case cases[] = {{"unlisted", "[THERMAL_CAM]\nNum=-1\nPD1=OTHER\n", 0},
                        {"listed after a gap", "[THERMAL_CAM]\nNum=-1\nPD1=OTHER\nPD3=TH-100\n", 0x80}};
  for (const Case& c : cases) {
    // The temporary stream closes the file at the end of the statement, so the host process
    // started next reads a complete list.
    std::ofstream(list, std::ios::trunc) << c.section;
    const HostRun run = RunHost(ConnectArguments(sim.Port(), "admin123"), std::chrono::seconds(60),
                                {std::string("VISTREL_WINDOWS_DIR=") + folder});
    ASSERT_EQ(0, ConnectStatus(run)) << c.name << run.stderrText.substr(0, 2000);
    const Json::Value status = run.Of("connect_status")[0];
    EXPECT_LT(status["connect_ms"].asDouble(), 5000.0) << c.name;
    EXPECT_EQ(c.thermalBit, status["ability"]["flags2609"].asUInt() & 0x80u) << c.name;
  }
  // The list goes first, because rmdir removes only an empty folder.
  std::remove(list.c_str());
  rmdir(folder);
}

// A new index is one above the largest still listed, not the number of entries plus one. With a at
// 1 and b at 2, dropping a leaves 2 as the largest, so c gets 3; dropping b leaves 1, so c gets 2
// again.
TEST(Registry, IndicesFollowTheLargestListedIndex) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  for (const auto& [drop, expectedC] : {std::pair{"a", 3}, std::pair{"b", 2}}) {
    std::vector<std::string> arguments = ConnectArguments(sim.Port(), "admin123", {"--drop", drop});
    // The host's command is the first argument, so replacing it keeps the port, the password and
    // the other options.
    arguments[0] = "indices";
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(1u, run.Of("result", "indices").size()) << run.stderrText;
    const Json::Value r = run.Of("result", "indices")[0];
    EXPECT_EQ(1, r["a"].asInt());
    EXPECT_EQ(2, r["b"].asInt());
    EXPECT_EQ(expectedC, r["c"].asInt()) << "dropped " << drop;
  }
}

// Runs all cycles in one host process, so anything a disconnect leaves registered can build up or
// be called during a later cycle. The longer limit of 240 seconds is for the 100 connections.
TEST(Registry, HundredConnectDisconnectCyclesLeaveNoCallbackBehind) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  std::vector<std::string> arguments =
      ConnectArguments(sim.Port(), "admin123", {"--cycles", "100", "--settle-ms", "1"});
  arguments[0] = "cycle";
  const HostRun run = RunHost(arguments, std::chrono::seconds(240));
  ASSERT_EQ(1u, run.Of("result", "cycle").size()) << run.stderrText;
  EXPECT_EQ(100, run.Of("result", "cycle")[0]["succeeded"].asInt());
  EXPECT_EQ(0, run.Of("result", "cycle")[0]["late_callbacks"].asInt());
  EXPECT_EQ(0, run.exitCode);
}

}  // namespace
