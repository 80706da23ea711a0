// The PTZ road end to end: vistrel-host loads the plug-in, connects camera-sim and runs PTZ steps;
// the simulator's request log shows the ONVIF requests they became.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

namespace {

// Drives the host program against a simulated ONVIF camera and checks both ends of PTZ commands:
// the results the host reports and the requests the camera logs. Each test starts its own
// simulator, runs one host process with a semicolon-separated list of steps, then filters the host
// output by call name and the camera log by operation or path. Counts are asserted before entries
// are indexed, so a missing entry ends the test instead of reading past the end. The password goes
// to both processes so that Digest login works, and a refused command shows as result 0 while the
// host still exits with 0.
constexpr const char* kPassword = "ptz-e2e-pw";

// All steps share one host process and one connection setup. Extra host switches go in more; when
// it is empty, the test names no media profile and the choice is left to the host side.
HostRun RunPtz(int port, const std::string& steps, const std::vector<std::string>& more = {}) {
  return RunHost(HostCommandLine("ptz", port, kPassword, {"--event-mode", "5", "--steps", steps}, more));
}

// PTZ and imaging requests the camera answered, in order.
std::vector<Json::Value> PtzRequests(const CameraSim& sim) {
  std::vector<Json::Value> found;
  for (const auto& line : sim.RequestLog()) {
    const std::string service = line["service"].asString();
    // A Digest exchange normally opens with a request that the camera rejects with a challenge.
    // Dropping unauthenticated entries keeps one entry per command, which the exact size checks
    // rely on. Imaging is kept beside PTZ because the focus commands go to that service.
    if (line["authenticated"].asBool() && (service == "ptz" || service == "imaging")) found.push_back(line);
  }
  return found;
}

// This is a plain substring search in the raw body, so namespace prefixes, attribute order and
// number formatting in the expected text must match the request exactly.
bool Holds(const Json::Value& request, const std::string& text) {
  return request["body"].asString().find(text) != std::string::npos;
}

// Log order is kept, so the nth entry can be matched with the nth step that causes it. An
// operation name can occur in both services: Stop is sent to PTZ and to imaging.
std::vector<Json::Value> Of(const std::vector<Json::Value>& requests, const std::string& operation) {
  std::vector<Json::Value> found;
  for (const auto& r : requests)
    if (r["operation"].asString() == operation) found.push_back(r);
  return found;
}

TEST(PtzHost, MovesStopsZoomsAndFocusesThroughTheRealPlugin) {
  CameraSim sim({"--user", "admin", "--password", kPassword, "--auth", "digest"});
  ASSERT_TRUE(sim.Ready());
  // Move and zoom speeds count in 24ths: 12 gives 0.5 and 6 gives 0.25. Speed 0 turns a code into
  // a Stop for its own axes, so code 13 stops pan and tilt while code 4 stops zoom. Codes 6 and 7
  // move the focus in opposite directions, and code 35 stops it.
  const HostRun run = RunPtz(sim.Port(),
                             "info; action code=13 speed=12; sleep ms=200; action code=13 speed=0;"
                             "action code=4 speed=6; action code=5 speed=6; action code=4 speed=0;"
                             "action code=6 speed=1; action code=7 speed=1; action code=35;"
                             "action code=17; action code=18; action code=10; action code=15 speed=1",
                             {"--profile-token", "Profile_2"});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto results = run.Of("result", "SetPTZAction");
  ASSERT_EQ(results.size(), 12u);
  // The loop ends one short because the last step is the one expected to fail.
  for (size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i]["result"].asInt(), 1) << i;
  EXPECT_EQ(results.back()["result"].asInt(), 0);  // code 15 has no command
  const auto info = run.Of("result", "GetPTZInfo");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0]["has_ptz"].asInt(), 1);
  EXPECT_EQ(info[0]["name"].asString(), "ONVIF");

  const auto requests = PtzRequests(sim);
  const auto moves = Of(requests, "ContinuousMove");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_TRUE(Holds(moves[0], "<tt:PanTilt x=\"-0.5\" y=\"0.5\"/></tptz:Velocity>"));
  // Zoom directly after the opening Velocity element proves that a zoom command leaves pan and
  // tilt out instead of sending zeros for them.
  EXPECT_TRUE(Holds(moves[1], "<tptz:Velocity><tt:Zoom x=\"0.25\"/>"));
  EXPECT_TRUE(Holds(moves[2], "<tptz:Velocity><tt:Zoom x=\"-0.25\"/>"));
  const auto stops = Of(requests, "Stop");
  ASSERT_EQ(stops.size(), 3u);  // pan-tilt, zoom, focus
  EXPECT_TRUE(Holds(stops[0], "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>false</tptz:Zoom>"));
  EXPECT_TRUE(Holds(stops[1], "<tptz:PanTilt>false</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom>"));
  for (const auto& r : moves) EXPECT_TRUE(Holds(r, "<tptz:ProfileToken>Profile_2</tptz:ProfileToken>"));
  // The third stop is left out because it is the focus stop, which goes to the imaging service.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Holds(stops[i], "<tptz:ProfileToken>Profile_2</tptz:ProfileToken>"));
  EXPECT_EQ(stops[2]["service"].asString(), "imaging");
  const auto focus = Of(requests, "Move");
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_TRUE(Holds(focus[0], "<tt:Speed>0.5</tt:Speed>"));
  EXPECT_TRUE(Holds(focus[1], "<tt:Speed>-0.5</tt:Speed>"));
  const auto imaging = Of(requests, "SetImagingSettings");
  ASSERT_EQ(imaging.size(), 2u);
  EXPECT_TRUE(Holds(imaging[0], "<tt:AutoFocusMode>AUTO</tt:AutoFocusMode>"));
  EXPECT_TRUE(Holds(imaging[1], "<tt:AutoFocusMode>MANUAL</tt:AutoFocusMode>"));
  ASSERT_EQ(Of(requests, "GotoHomePosition").size(), 1u);
}

TEST(PtzHost, AbsoluteMoveAndPresetsByPacketAndCode) {
  CameraSim sim({"--user", "admin", "--password", kPassword, "--auth", "digest"});
  ASSERT_TRUE(sim.Ready());
  // The host streams by index: the absolute move still names a profile. pan 250, tilt 750, zoom 1000.
  const HostRun run = RunPtz(sim.Port(),
                             "packet kind=9 bytes=00,34,00,fa,00,ee,02,e8,03; action code=8 speed=3;"
                             "action code=9 token=2; action code=9 token=99; byspeed code=1 speed=11");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto packet = run.Of("result", "SetPTZAction(packet)");
  ASSERT_EQ(packet.size(), 1u);
  EXPECT_EQ(packet[0]["result"].asInt(), 1);
  const auto actions = run.Of("result", "SetPTZAction");
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0]["result"].asInt(), 1);  // preset stored; the camera chose token "2"
  EXPECT_EQ(actions[1]["result"].asInt(), 1);  // and goes there
  EXPECT_EQ(actions[2]["result"].asInt(), 0);  // no preset 99
  const auto bySpeed = run.Of("result", "SetPTZActionBySpeed");
  ASSERT_EQ(bySpeed.size(), 1u);
  EXPECT_EQ(bySpeed[0]["result"].asInt(), 1);

  const auto requests = PtzRequests(sim);
  const auto absolute = Of(requests, "AbsoluteMove");
  ASSERT_EQ(absolute.size(), 1u);
  EXPECT_TRUE(Holds(absolute[0], "<tptz:ProfileToken>Profile_1</tptz:ProfileToken>"));
  EXPECT_TRUE(Holds(absolute[0], "<tt:PanTilt x=\"-0.5\" y=\"0.5\"/><tt:Zoom x=\"1\"/>"));
  const auto set = Of(requests, "SetPreset");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE(Holds(set[0], "<tptz:PresetName>3</tptz:PresetName>"));
  const auto go = Of(requests, "GotoPreset");
  // Token 99 is sent as well, so its result 0 comes after asking the camera and not from a check
  // made beforehand.
  ASSERT_EQ(go.size(), 2u);
  EXPECT_TRUE(Holds(go[0], "<tptz:PresetToken>2</tptz:PresetToken>"));
  const auto moves = Of(requests, "ContinuousMove");
  ASSERT_EQ(moves.size(), 1u);  // down at speed 12 of 24
  // The step passed speed 11, yet the velocity is 12/24, so the by-speed call counts one higher
  // than SetPTZAction, where 12 itself gives 0.5.
  EXPECT_TRUE(Holds(moves[0], "<tt:PanTilt x=\"0\" y=\"-0.5\"/>"));
}

// camera-sim's arguments for a Digest camera playing one of this folder's scenarios.
std::vector<std::string> ScenarioArguments(const std::string& file) {
  return {"--user", "admin",  "--password", kPassword,
          "--auth", "digest", "--scenario", std::string(PTZ_TEST_SOURCE_DIR) + "/" + file};
}

// The requests the camera took on this path, with their status.
std::vector<Json::Value> OnPath(const CameraSim& sim, const std::string& path) {
  std::vector<Json::Value> found;
  for (const auto& line : sim.RequestLog())
    if (line["path"].asString() == path && line["authenticated"].asBool()) found.push_back(line);
  return found;
}

TEST(PtzHost, LapiDomeTakesVendorCgiPatrolsAndAutoTracking) {
  CameraSim sim(ScenarioArguments("lapi-dome.json"));
  ASSERT_TRUE(sim.Ready());
  // The second packet byte is the CGI index: hex 1a is 26 and hex 31 is 49, one past the last
  // index that has a path. For codes 40 and 41 the speed argument serves as the patrol number,
  // which is why 3 and 2 turn up inside the LAPI paths below.
  const HostRun run = RunPtz(sim.Port(),
                             "info; packet kind=2 bytes=00,1a; packet kind=2 bytes=00,31; action code=40 speed=3;"
                             "action code=41 speed=2; action code=47 speed=1; action code=48 speed=1");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto info = run.Of("result", "GetPTZInfo");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0]["name"].asString(), "ONVIF");  // the camera's LAPI says it has PTZ
  const auto packets = run.Of("result", "SetPTZAction(packet)");
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0]["result"].asInt(), 1);  // index 26: start cruise 0
  EXPECT_EQ(packets[1]["result"].asInt(), 0);  // index 49: no such request
  for (const auto& r : run.Of("result", "SetPTZAction")) EXPECT_EQ(r["result"].asInt(), 1) << r["code"];

  // Unknown firmware takes the HTTP client: Digest, and the path after one more slash.
  const auto cgi = OnPath(sim, "//cgi-bin/setcruise.cgi");
  // The logged path carries no query string, so this count covers the page and not the cruise
  // number.
  ASSERT_EQ(cgi.size(), 1u);
  EXPECT_EQ(cgi[0]["status"].asInt(), 200);
  EXPECT_EQ(cgi[0]["authorization_scheme"].asString(), "Digest");
  EXPECT_EQ(OnPath(sim, "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols").size(), 2u);
  EXPECT_EQ(OnPath(sim, "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols/3/Start").size(), 1u);
  EXPECT_EQ(OnPath(sim, "/LAPI/V1.0/Channels/0/PTZ/Patrols/2/Stop").size(), 1u);
  const auto working = OnPath(sim, "/LAPI/V1.0/Channels/0/Smart/WorkingStatus");
  // Working status and tracking rule are each requested twice. The log is in order, so index 1 is
  // the later request and has to be the write.
  ASSERT_EQ(working.size(), 2u);
  EXPECT_EQ(working[1]["method"].asString(), "PUT");
  const auto rule = OnPath(sim, "/LAPI/V1.0/Channels/0/Smart/ObjTrack/Rule");
  ASSERT_EQ(rule.size(), 2u);
  EXPECT_EQ(rule[1]["method"].asString(), "PUT");
}

TEST(PtzHost, ConnectedDomeTakesTheHttpClientWhateverItsFirmware) {
  // The PTZ object takes its firmware number before the connect reads the device information, so
  // a connected dome counts as one of unknown firmware. It offers Basic too, and gets Digest.
  CameraSim sim(ScenarioArguments("old-firmware-dome.json"));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunPtz(sim.Port(), "packet kind=2 bytes=00,0e; packet kind=2 bytes=00,0f");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto packets = run.Of("result", "SetPTZAction(packet)");
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0]["result"].asInt(), 1);  // index 14: cruise 2, a page the camera has
  EXPECT_EQ(packets[1]["result"].asInt(), 0);  // index 15: cruise 3, not found
  const auto cgi = OnPath(sim, "//cgi-bin/com/ptz.cgi");
  // Two packets were sent, but just one authenticated request is on this path, the one answered
  // with 200.
  ASSERT_EQ(cgi.size(), 1u);
  EXPECT_EQ(cgi[0]["authorization_scheme"].asString(), "Digest");
  EXPECT_EQ(cgi[0]["status"].asInt(), 200);
}

TEST(PtzHost, CameraWithoutPtzServiceAnswersFalse) {
  CameraSim sim(ScenarioArguments("no-ptz.json"));
  ASSERT_TRUE(sim.Ready());
  // The stop (speed 0) and the home command are included so that no kind of step is reported as
  // done on a camera without PTZ.
  const HostRun run = RunPtz(sim.Port(), "info; action code=0 speed=12; action code=0 speed=0; action code=10");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto info = run.Of("result", "GetPTZInfo");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0]["result"].asInt(), 0);
  EXPECT_EQ(info[0]["has_ptz"].asInt(), 0);
  for (const auto& r : run.Of("result", "SetPTZAction")) EXPECT_EQ(r["result"].asInt(), 0);
}

}  // namespace
