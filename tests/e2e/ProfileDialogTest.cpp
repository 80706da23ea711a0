// The profile dialog as the host gets it: vistrel-host calls ProfileEditDlg of the real plug-in
// against camera-sim on a virtual X display; the test waits for the dialog, keeps a screenshot and
// confirms it with the Enter key as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Processes.h"
#include "tests/platform/TempFolder.h"
#include "tests/ui/XvfbDisplay.h"

namespace {

constexpr int kWindowWaitSeconds = 30;  // the dialog is on screen within this time

// Runs a shell command and answers its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

// xdotool on the display, bounded.
std::string XdoTool(const std::string& display, const std::string& arguments) {
  return Output("DISPLAY=" + display + " timeout " + std::to_string(kWindowWaitSeconds) + " xdotool " + arguments +
                " 2>/dev/null");
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry WindowGeometry(const std::string& display, const std::string& window) {
  std::istringstream lines(XdoTool(display, "getwindowgeometry --shell " + window));
  Geometry g;
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

// The first visible window whose title matches the pattern and that is not the one given (a dialog
// closed a moment ago may still be listed); "" when none appears within the bound.
std::string WaitForWindow(const std::string& display, const std::string& titlePattern,
                          const std::string& notThis = "") {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWindowWaitSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream windows(XdoTool(display, "search --onlyvisible --name \"" + titlePattern + "\""));
    for (std::string window; std::getline(windows, window);)
      if (!window.empty() && window != notThis) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

void PressEnter(const std::string& display, const std::string& window) {
  XdoTool(display, "windowfocus --sync " + window + " key Return");
}

// Waits for the dialog of that title, keeps its screenshot and confirms it with the Enter key; the
// geometry of its window (width 0 when it did not appear).
Geometry ConfirmDialog(const std::string& display, const std::string& titlePattern, const std::string& screenshot) {
  const std::string window = WaitForWindow(display, titlePattern);
  if (window.empty()) return {};
  const Geometry g = WindowGeometry(display, window);
  EXPECT_TRUE(SaveScreenPng(display, g.x, g.y, g.width, g.height, ArtifactFolder() + "/" + screenshot));
  PressEnter(display, window);
  return g;
}

// vistrel-host's profiledlg against the simulator on the display, run aside while the test plays the user.
std::future<HostRun> ProfileDialogRun(const XvfbDisplay& display, const CameraSim& sim, const std::string& password,
                                      const std::vector<std::string>& options = {},
                                      const std::vector<std::string>& environment = {}) {
  std::vector<std::string> env = {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY="};
  env.insert(env.end(), environment.begin(), environment.end());
  return std::async(std::launch::async, [arguments = HostCommandLine("profiledlg", sim.Port(), password, options),
                                         env] { return RunHost(arguments, std::chrono::seconds(90), env); });
}

TEST(ProfileDialog, ShowsTheCamerasProfilesAndReturnsTheirTokensOnOk) {
  XvfbDisplay display;
  ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
  CameraSim sim({"--user", "admin", "--password", "dialog-1", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  auto host = ProfileDialogRun(display, sim, "dialog-1");
  const Geometry g = ConfirmDialog(display.Name(), "^Select Profile$", "profile-dialog-e2e.png");
  ASSERT_GT(g.width, 0) << "the profile dialog did not appear";
  EXPECT_GT(g.width, 400);
  const HostRun run = host.get();
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto result = run.Of("result", "ProfileEditDlg");
  ASSERT_EQ(1u, result.size()) << run.stderrText;
  EXPECT_EQ(1, result[0]["result"].asInt());
  EXPECT_EQ(1, result[0]["ok"].asInt());
  EXPECT_EQ(1, result[0]["dual"].asInt());
  EXPECT_EQ("Profile_1", result[0]["main_token"].asString());
  EXPECT_EQ("Profile_2", result[0]["sub_token"].asString());
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] Snapshot URI verified successfully\n"));
  // The simulator served the snapshot to the camera's own account.
  bool snapshotServed = false;
  for (const auto& request : sim.RequestLog())
    snapshotServed =
        snapshotServed || (request["operation"].asString() == "snapshot" && request["status"].asInt() == 200);
  EXPECT_TRUE(snapshotServed);
}

// The toolkit belongs to no host thread: a second host thread gets its own dialog and its answer,
// and the plug-in unloads cleanly after the dialogs.
TEST(ProfileDialog, ASecondHostThreadGetsItsDialogAndTheUnloadAfterItEnds) {
  XvfbDisplay display;
  ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
  CameraSim sim({"--user", "admin", "--password", "dialog-2", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  auto host = ProfileDialogRun(display, sim, "dialog-2", {"--again-from-thread", "1", "--unload", "1"});
  const std::string first = WaitForWindow(display.Name(), "^Select Profile$");
  ASSERT_FALSE(first.empty()) << "the first dialog did not appear";
  PressEnter(display.Name(), first);
  const std::string second = WaitForWindow(display.Name(), "^Select Profile$", first);
  ASSERT_FALSE(second.empty()) << "the second thread's dialog did not appear";
  PressEnter(display.Name(), second);
  const HostRun run = host.get();
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto results = run.Of("result", "ProfileEditDlg");
  ASSERT_EQ(2u, results.size()) << run.stderrText;
  for (const auto& result : results) {
    EXPECT_EQ(1, result["result"].asInt()) << result["thread"].asString();
    EXPECT_EQ(1, result["ok"].asInt()) << result["thread"].asString();
    EXPECT_EQ("Profile_1", result["main_token"].asString()) << result["thread"].asString();
    EXPECT_EQ("Profile_2", result["sub_token"].asString()) << result["thread"].asString();
  }
  EXPECT_EQ("second", results[1]["thread"].asString());
  EXPECT_EQ(1u, run.Of("result", "unload").size()) << run.stderrText;
}

// English has no built-in texts of its own: under en_GB the language file's extra language for
// English of the United Kingdom gives the dialog its texts.
TEST(ProfileDialog, BritishEnglishShowsTheTextsOfItsExtraLanguage) {
  XvfbDisplay display;
  ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
  // A host installation of its own, whose language file has the extra language.
  TempFolder install;
  const std::filesystem::path stage = std::filesystem::path(BinDir()).parent_path() / "stage" / "plugins";
  for (const char* module : {"ONVIF_64.so", "ONVIF_64_dialogs.so"})
    std::filesystem::copy_file(stage / module, std::filesystem::path(install.Path()) / module);
  install.Write("ONVIF.xml",
                "<?xml version=\"1.0\"?><ONVIF>"
                "<IDS_SELECT_PROFILE><EN>Select Profile</EN><ENGB>Choose a Profile</ENGB></IDS_SELECT_PROFILE>"
                "<IDS_OK><EN>OK</EN><ENGB>Right</ENGB></IDS_OK>"
                "<IDS_NEW_LANGUAGE><LAN_NAME_1>English (UK)</LAN_NAME_1><LAN_OS_PRIID_1>9</LAN_OS_PRIID_1>"
                "<LAN_OS_SUBID_1>2</LAN_OS_SUBID_1><LAN_XMLID_1>ENGB</LAN_XMLID_1><LAN_FONT_1>Sans</LAN_FONT_1>"
                "<LAN_RIGHTLEFT_1>0</LAN_RIGHTLEFT_1></IDS_NEW_LANGUAGE></ONVIF>");
  CameraSim sim({"--user", "admin", "--password", "dialog-3", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  auto host =
      ProfileDialogRun(display, sim, "dialog-3", {"--plugin", install.File("ONVIF_64.so")},
                       {"LANG=en_GB.UTF-8", "LC_ALL=", "LC_MESSAGES=", "VISTREL_WINDOWS_DIR=" + install.Path()});
  ASSERT_GT(ConfirmDialog(display.Name(), "^Choose a Profile$", "profile-dialog-en-gb.png").width, 0)
      << "no dialog with the British title appeared";
  const HostRun run = host.get();
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto result = run.Of("result", "ProfileEditDlg");
  ASSERT_EQ(1u, result.size()) << run.stderrText;
  EXPECT_EQ(1, result[0]["result"].asInt());
}

}  // namespace
