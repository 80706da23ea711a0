// The profile dialog as the host gets it: vistrel-host calls ProfileEditDlg of the real plug-in
// against camera-sim on a virtual X display; the test waits for the dialog, keeps a screenshot and
// confirms it with the Enter key as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>

#include "tests/e2e/Processes.h"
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

TEST(ProfileDialog, ShowsTheCamerasProfilesAndReturnsTheirTokensOnOk) {
  XvfbDisplay display;
  ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
  CameraSim sim({"--user", "admin", "--password", "dialog-1", "--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  auto host = std::async(std::launch::async, [&] {
    return RunHost({"profiledlg", "--host", "127.0.0.1", "--port", std::to_string(sim.Port()), "--user", "admin",
                    "--password", "dialog-1"},
                   std::chrono::seconds(60), {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY="});
  });
  std::string window = XdoTool(display.Name(), "search --sync --onlyvisible --name \"^Select Profile$\"");
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty()) << "the profile dialog did not appear";
  const Geometry g = WindowGeometry(display.Name(), window);
  EXPECT_GT(g.width, 400);
  EXPECT_TRUE(SaveScreenPng(display.Name(), g.x, g.y, g.width, g.height, ArtifactFolder() + "/profile-dialog-e2e.png"));
  XdoTool(display.Name(), "windowfocus --sync " + window + " key Return");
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

}  // namespace
