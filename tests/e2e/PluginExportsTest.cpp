// The plug-in as a host loads it: its exported surface, load and unload, the one-off exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/Processes.h"

namespace {

std::string PluginPath() { return BinDir() + "/../stage/plugins/ONVIF_64.so"; }

// Returns what the command printed to standard output, or an empty string when the pipe cannot be
// opened. Lines longer than the buffer arrive in pieces and are joined by the appending.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

// True when some socket listens on the TCP port (IPv4 or IPv6).
bool Listening(int port) {
  char portHex[8];
  // The kernel tables show ports as four upper-case hex digits, so 30100 is looked up as 7594.
  std::snprintf(portHex, sizeof portHex, "%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line of each table holds column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A is a listening socket. The port is the last four characters of the local address
      // for IPv4 and IPv6 alike, so one comparison serves both tables; the length test keeps
      // substr within the string.
      if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex) return true;
    }
  }
  return false;
}

TEST(PluginModule, ExportsExactlyTheEightHostFunctions) {
  const std::string symbols = RunCommand("nm -D --defined-only " + PluginPath());
  std::set<std::string> functions;
  std::istringstream lines(symbols);
  std::string address, type, name;
  while (lines >> address >> type >> name) {
    // Counts code symbols, weak symbols and indirect functions; data symbols are left out.
    if (type == "T" || type == "W" || type == "i") functions.insert(name);
  }
  const std::set<std::string> expected = {"VistrelConnect", "VistrelDisconnect", "VistrelSetInfo", "ONVIFSetInfo",
                                          "CreateOnvifPtr", "DeleteOnvifPtr",    "ProfileEditDlg", "ReleaseDlgRes"};
  // The sets must be equal, so an extra exported function fails the test just as a missing one
  // does.
  EXPECT_EQ(expected, functions) << symbols;
}

// All loads happen inside one host process, so something left behind by an unload can disturb the
// next load.
TEST(PluginModule, LoadsAndUnloadsTwentyTimesInOneProcess) {
  const HostRun run = RunHost({"load", "--times", "20"});
  EXPECT_EQ(0, run.exitCode) << run.stderrText;
  ASSERT_EQ(1u, run.Of("result", "load").size());
  EXPECT_EQ(20, run.Of("result", "load")[0]["result"].asInt());
}

// The result 2 shows that the value of --times was taken on whichever side of the command it
// stood. Having no command or two of them ends with exit code 2, and no result is looked for then.
TEST(PluginModule, OptionsStandBeforeOrAfterTheCommand) {
  const std::string plugin = BinDir() + "/../stage/plugins/ONVIF_64.so";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"plugin before", {"--plugin", plugin, "load", "--times", "2"}, 0},
      {"all before", {"--times", "2", "--plugin", plugin, "load"}, 0},
      {"plugin after", {"load", "--plugin", plugin, "--times", "2"}, 0},
      {"no command", {"--plugin", plugin}, 2},
      {"two commands", {"load", "exports"}, 2},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << c.name << ": " << run.stderrText;
    if (c.exitCode == 0) {
      ASSERT_EQ(1u, run.Of("result", "load").size()) << c.name;
      EXPECT_EQ(2, run.Of("result", "load")[0]["result"].asInt()) << c.name;
    }
  }
}

TEST(PluginModule, NotificationListenerRunsWhileLoaded) {
  constexpr int kListenerPort = 30100;
  // The host runs in the background while this thread polls. The future's destructor waits for the
  // task, so the test cannot end with the host still running.
  auto host = std::async(std::launch::async, [] { return RunHost({"load", "--hold-ms", "4000"}); });
  bool seen = false;
  // At most 60 waits of 50 ms, about 3 seconds, which is shorter than the 4 seconds the plug-in
  // stays loaded; the listener has to appear within that time.
  for (int i = 0; i < 60 && !seen; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = Listening(kListenerPort);
  }
  EXPECT_TRUE(seen);
  // Waits for the host to finish before its exit code is checked.
  EXPECT_EQ(0, host.get().exitCode);
}

TEST(PluginModule, ExportsWithoutACameraAnswerAsDocumented) {
  // Without a display the profile dialog refuses at once, as it does when the login fails.
  const HostRun run = RunHost({"exports"}, std::chrono::seconds(90), {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(0, run.exitCode) << run.stderrText;
  // at(0) throws when the call left no result, and gtest reports that as a failure of this test
  // instead of reading past the end.
  EXPECT_EQ(0, run.Of("result", "CreateOnvifPtr").at(0)["result"].asInt());
  EXPECT_EQ(0, run.Of("result", "DeleteOnvifPtr").at(0)["result"].asInt());
  EXPECT_EQ(0, run.Of("result", "DeleteOnvifPtr(null)").at(0)["result"].asInt());
  EXPECT_EQ(1u, run.Of("result", "ReleaseDlgRes").size());
  ASSERT_EQ(1u, run.Of("result", "ProfileEditDlg").size());
  EXPECT_EQ(0, run.Of("result", "ProfileEditDlg")[0]["result"].asInt());
  EXPECT_TRUE(run.Of("result", "ProfileEditDlg")[0]["tokens_null"].asBool());
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] No display for the dialogs\n"));
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] CreateOnvifPtr\n"));
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] ReleaseDlgRes\n"));
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] VistrelDisconnect sucess in thread:"));
}

// A null record is told apart from an unknown command by the result, -1 against 0. The command
// number is logged in both cases, so a refused call can still be traced.
TEST(VistrelSetInfo, NullRecordsAndUnknownCommands) {
  struct Case {
    std::vector<std::string> arguments;
    int result;
    const char* log;
  };
  const Case cases[] = {
      {{"--command", "365", "--null-record", "1"}, -1, "[ONVIF_64] VistrelSetInfo nIndex = 365\n"},
      {{"--command", "366", "--null-record", "1"}, -1, "[ONVIF_64] VistrelSetInfo nIndex = 366\n"},
      {{"--command", "1"}, 0, "[ONVIF_64] IPCamSetInfo:1 Command incomplete\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"setinfo"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(1u, run.Of("result", "VistrelSetInfo").size()) << run.stderrText;
    EXPECT_EQ(c.result, run.Of("result", "VistrelSetInfo")[0]["result"].asInt());
    EXPECT_NE(std::string::npos, run.stderrText.find(c.log)) << run.stderrText;
  }
}

// gtest builds a new fixture object for each test, so each gets its own simulator and a request
// log that starts empty. Readiness is checked in the tests because a fatal assertion cannot be
// used in a constructor.
struct OneOffFixture : ::testing::Test {
  CameraSim sim{{"--user", "admin", "--password", "secret-1", "--auth", "any"}};

  // The default password is the simulator's own, so a test passes another one only to make the
  // login fail.
  HostRun Query(const std::vector<std::string>& extra, const std::string& password = "secret-1") {
    return RunHost(HostCommandLine("onvifsetinfo", sim.Port(), password, {}, extra));
  }
};

// The host is given a working port and the right password, so the empty log at the end shows that
// these commands made no request, not that they were unable to.
TEST_F(OneOffFixture, CommandsThatNeedNoCameraAnswerWithoutContactingIt) {
  ASSERT_TRUE(sim.Ready());
  for (const auto& [command, a, expected] : {std::tuple{"7", "0", -1}, {"3", "0", 0}, {"6", "0", 0}, {"2", "0", 0}}) {
    const HostRun run = Query({"--command", command, "--a", a});
    ASSERT_EQ(1u, run.Of("result", "ONVIFSetInfo").size()) << command;
    EXPECT_EQ(expected, run.Of("result", "ONVIFSetInfo")[0]["result"].asInt()) << command;
  }
  EXPECT_TRUE(sim.RequestLog().empty());
}

// The result is 0 either way, so a caller cannot tell the outcomes apart by it. The model text
// does: filled after a good login, empty after a refused one, with the host's exit code following
// suit.
TEST_F(OneOffFixture, ModelNameAnswersZeroWhetherOrNotTheLoginWorked) {
  ASSERT_TRUE(sim.Ready());
  const HostRun good = Query({"--command", "1"});
  ASSERT_EQ(1u, good.Of("result", "ONVIFSetInfo").size()) << good.stderrText;
  EXPECT_EQ(0, good.Of("result", "ONVIFSetInfo")[0]["result"].asInt());
  EXPECT_FALSE(good.Of("result", "ONVIFSetInfo")[0]["model"].asString().empty());
  EXPECT_EQ(0, good.exitCode);

  const HostRun refused = Query({"--command", "1"}, "wrong");
  ASSERT_EQ(1u, refused.Of("result", "ONVIFSetInfo").size());
  EXPECT_EQ(0, refused.Of("result", "ONVIFSetInfo")[0]["result"].asInt());
  EXPECT_TRUE(refused.Of("result", "ONVIFSetInfo")[0]["model"].asString().empty());
  EXPECT_NE(0, refused.exitCode);
}

// The two commands use the result differently: for the names 0 means success, while for the video
// sources the result is the count itself, hence at least 1.
TEST_F(OneOffFixture, ProfileNamesAndVideoSourceCount) {
  ASSERT_TRUE(sim.Ready());
  const HostRun names = Query({"--command", "4", "--a", "1", "--b", "32"});
  ASSERT_EQ(1u, names.Of("result", "ONVIFSetInfo").size()) << names.stderrText;
  EXPECT_EQ(0, names.Of("result", "ONVIFSetInfo")[0]["result"].asInt());
  const HostRun sources = Query({"--command", "5"});
  EXPECT_GE(sources.Of("result", "ONVIFSetInfo").at(0)["result"].asInt(), 1);
}

}  // namespace
