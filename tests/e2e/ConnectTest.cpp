// Connecting a camera through the plug-in: the connection result and the capability record.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/Processes.h"

namespace {

std::vector<std::string> ConnectArguments(int port, const std::string& password, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"connect", "--host", "127.0.0.1", "--port", std::to_string(port),
                                        "--user", "admin", "--password", password, "--camera-number", "7"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

int FreePortWithNobodyListening() {
  CameraSim probe({"--auth", "none"});
  return probe.Port();  // the simulator is stopped when probe goes out of scope
}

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
  const Json::Value& ability = status[0]["ability"];
  // A camera of another maker.
  EXPECT_EQ(131072, ability["firmware_number"].asInt());
  EXPECT_EQ(730, ability["model_code"].asInt());
  EXPECT_EQ(1, ability["channel_count"].asInt());
  EXPECT_EQ(0u, ability["flags2609"].asUInt() & 0x4);
  EXPECT_NE(0u, ability["flags2592"].asUInt() & (1u << 27));
  EXPECT_EQ(0xC0u, ability["flags2604"].asUInt());
  EXPECT_FALSE(ability["model"].asString().empty());
  const std::string manufacturer = ability["manufacturer"].asString();
  EXPECT_FALSE(manufacturer.empty());
  for (char c : manufacturer) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << manufacturer;
  EXPECT_NE("00:00:00:00:00:00", ability["macs"][0].asString());
  EXPECT_EQ(1, ability["capability_words"][0].asInt());
  const auto reg = run.Of("result", "RegCallback");
  ASSERT_EQ(1u, reg.size());
  EXPECT_EQ(1, reg[0]["result"].asInt());
  EXPECT_TRUE(reg[0]["interfaces"].asBool());
}

TEST(Connect, RefusedProbeAnswersMinusOneAfterReportingStatusOne) {
  const HostRun run = RunHost(ConnectArguments(FreePortWithNobodyListening(), "x"));
  EXPECT_NE(0, run.exitCode);
  ASSERT_EQ(1u, run.Of("result", "VistrelConnect").size());
  EXPECT_EQ(-1, run.Of("result", "VistrelConnect")[0]["result"].asInt());
  ASSERT_EQ(1u, run.Of("connect_status").size());
  EXPECT_EQ(1, run.Of("connect_status")[0]["status"].asInt());
}

TEST(Connect, WrongPasswordReportsInvalidPassword) {
  CameraSim sim({"--user", "admin", "--password", "secret-1", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), "not-it"));
  EXPECT_NE(0, run.exitCode);
  ASSERT_EQ(1u, run.Of("connect_status").size()) << run.stderrText;
  EXPECT_EQ(3, run.Of("connect_status")[0]["status"].asInt());
  EXPECT_EQ(std::string::npos, run.stderrText.find("not-it")) << "a password reached the log";
}

TEST(Connect, LongPasswordStillLogsIn) {
  const std::string password(63, 'p');
  CameraSim sim({"--user", "admin", "--password", password, "--auth", "digest"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(ConnectArguments(sim.Port(), password));
  ASSERT_EQ(1u, run.Of("connect_status").size()) << run.stderrText;
  EXPECT_EQ(0, run.Of("connect_status")[0]["status"].asInt());
}

}  // namespace
