// The makers' own web interfaces through the real plug-in: camera-sim serves the interface of the
// maker its Manufacturer names, and the capability text, the stream settings, the image orientation,
// the illumination, the patrols and the clock go through it. Each case checks the answers, the
// requests the camera took, and that a write changes what the camera answers next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

namespace {

constexpr const char* kPassword = "maker-e2e-1";
// A capability text and a settings round trip are a handful of requests on loopback.
constexpr auto kRoadBound = std::chrono::seconds(10);
// What every case writes to the main stream: H.265 (host code 28), 1280x720, GOP 40, CBR (2) at
// 2048 kbit/s and 20 frames per second, which every simulated camera offers.
constexpr const char* kWrite =
    "extend id=327 count=1 stream=0 codec=28 width=1280 height=720 gop=40 rc=2 rc2_bitrate=2048 rc2_fps=20";

// An expected request: the beginning of its operation and a text its body holds ("" for any).
struct Expected {
  std::string operation;
  std::string body;
};

struct MakerCase {
  const char* name;
  const char* manufacturer;
  const char* service;                 // the maker, as camera-sim's request log names it
  std::vector<std::string> textLines;  // lines of the maker's capability text
  std::vector<Expected> requestOrder;  // requests the camera must take, in this order
};

const MakerCase kMakers[] = {
    {"Tvt",
     "tarnovale_6",
     "tvt",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=h264,h265,mjpeg",
      "Stream00.RateControl.h264=VBR,CBR,SmartStreaming",
      "Stream00.All.1920x1080.FPS=25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1"},
     {{"/GetStreamCaps", ""},
      {"/GetVideoStreamConfig/1", ""},
      {"/GetVideoStreamConfig/1", ""},
      {"/SetVideoStreamConfig/1", "<encodeType>h265</encodeType><resolution>1280x720</resolution>"},
      {"/GetVideoStreamConfig/1", ""}}},
    {"Milesight",
     "tarnovale_7",
     "milesight",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=H264,H265,MJPEG", "Stream01.ResolutionType=704x576,640x360",
      "Stream00.RateControl.H265=VBR,CBR,SmartStreaming"},
     {{"/cgi-bin/operator/operator.cgi?action=get.video.framerate", ""},
      {"/ipc_config?JSON&maincodec", ""},
      {"/cgi-bin/operator/operator.cgi?action=set.video.general&media_profile_codec_0=3", ""},
      {"/ipc_config?JSON&maincodec", ""}}},
    {"Ability",
     "tarnovale_8",
     "ability",
     {"nCam=1", "StreamTotal=2", "Stream00.ResolutionType=1920x1080,1280x720,640x360",
      "Stream00.h264.Resolution.Ratio=0_0", "Stream00.GOP=1,120", "VBR.h264.1920x1080.Bitrate=384,16384"},
     {{"/cgi-bin/pwdgrp.cgi?action=login", ""},
      {"/cgi-bin/param.cgi?action=list&group=Image.I0,Image.I1", ""},
      {"/cgi-bin/param.cgi?action=update&Image.StreamStartTrigger=2", ""},
      {"/cgi-bin/param.cgi?action=update&Image.I0.Enabled=yes&Image.I0.Appearance.VideoInfo=h265,1280,720", ""},
      {"/cgi-bin/param.cgi?action=update&Image.SettingFinish", ""}}},
    {"RaySharp",
     "tarnovale_9",
     "raysharp",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=H264,H265", "Stream00.ResolutionType=1920x1080,1280x720",
      "CBR.FPS.LAYER=30", "Stream00.GOP=1,150", "Stream01.VBR.H264.704x480.Bitrate=128,2048"},
     {{"/API/Web/Login", ""},
      {"/API/Login/DeviceInfo/Get", ""},
      {"/API/StreamConfig/MainStream/Range", ""},
      {"/API/StreamConfig/SubStream/Range", ""},
      {"/API/StreamConfig/MainStream/Set", R"("resolution":"1280 x 720")"},
      {"/API/StreamConfig/MainStream/Get", ""}}},
    {"Lilin",
     "tarnovale_11",
     "lilin",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=h265,h264,jpeg", "Stream01.CodecType=h265,h264",
      "Stream00.GOP=1,30", "Stream01.ResolutionType=720x480,640x360"},
     {{"/get_sresolution_list", ""},
      {"/get_sencode_info", ""},
      {"/get_sencode_info", ""},
      {"/set_sencode_info?stream1_etype=3", ""},
      {"/get_sencode_info", ""}}},
};

// The case's name in test output instead of its bytes.
void PrintTo(const MakerCase& maker, std::ostream* out) { *out << maker.name; }

class MakerWebRoads : public ::testing::TestWithParam<MakerCase> {};

// A request the camera took: its operation (for the maker's interface the path and query) and body.
struct Taken {
  std::string operation;
  std::string body;
};

// The requests of the maker's interface, and the ONVIF clock settings, that the camera took with the
// right credentials, in order.
std::vector<Taken> TakenRequests(const CameraSim& sim, const std::string& service) {
  std::vector<Taken> taken;
  for (const Json::Value& line : sim.RequestLog())
    if ((line["service"].asString() == service || line["operation"].asString() == "SetSystemDateAndTime") &&
        line["authenticated"].asBool())
      taken.push_back({line["operation"].asString(), line["body"].asString()});
  return taken;
}

// True when each expected request matches some taken one, in the expected order.
bool InOrder(const std::vector<Taken>& taken, const std::vector<Expected>& expected) {
  size_t next = 0;
  for (const Taken& request : taken)
    if (next < expected.size() && request.operation.rfind(expected[next].operation, 0) == 0 &&
        request.body.find(expected[next].body) != std::string::npos)
      ++next;
  return next == expected.size();
}

std::string Joined(const std::vector<Taken>& requests) {
  std::string text;
  for (const Taken& request : requests) text += request.operation + " " + request.body + "\n";
  return text;
}

std::string ScenarioOf(const std::string& manufacturer) {
  return R"({"device":{"manufacturer":")" + manufacturer + R"(","model":"IPC-X1"}})";
}

// The host's options that aim every road at the simulated camera's one port and its channel 1.
std::vector<std::string> HostOptions(const CameraSim& sim) {
  return {"--event-mode", "5", "--web-port", std::to_string(sim.Port()), "--camera-number", "0"};
}

}  // namespace

TEST_P(MakerWebRoads, CapabilityTextAndStreamSettingsGoThroughTheMakersInterface) {
  const MakerCase& maker = GetParam();
  TempScenario scenario(std::string(R"({"device":{"manufacturer":")") + maker.manufacturer + R"(","model":"IPC-X1"}})");
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto started = std::chrono::steady_clock::now();
  const HostRun run =
      RunHost(HostCommandLine("video", sim.Port(), kPassword,
                              {"--event-mode", "5", "--web-port", std::to_string(sim.Port()), "--camera-number", "0"},
                              {"--steps", std::string("extend id=335; extend id=328; ") + kWrite + "; extend id=328"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, kRoadBound);
  const auto lines = run.Of("video");
  ASSERT_EQ(4u, lines.size()) << run.stderrText;

  EXPECT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  const std::string text = lines[0]["text"].asString();
  for (const std::string& line : maker.textLines)
    EXPECT_NE(std::string::npos, ("\n" + text).find("\n" + line + "\n")) << line << "\n" << text;
  EXPECT_EQ(text.size() + 1, lines[0]["needed"].asUInt());

  ASSERT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(2, lines[1]["count"].asInt());
  EXPECT_EQ(1920, lines[1]["streams"][0]["width"].asInt()) << "every camera starts at 1920x1080";
  EXPECT_EQ(6, lines[1]["streams"][0]["codec"].asInt()) << "the camera starts with H.264";

  EXPECT_EQ(1, lines[2]["result"].asInt()) << run.stderrText;
  ASSERT_EQ(1, lines[3]["result"].asInt()) << run.stderrText;
  const Json::Value& main = lines[3]["streams"][0];
  EXPECT_EQ(28, main["codec"].asInt());
  EXPECT_EQ(1280, main["width"].asInt());
  EXPECT_EQ(720, main["height"].asInt());
  EXPECT_EQ(40, main["gop"].asInt());
  EXPECT_EQ(2, main["rate_control"].asInt());
  EXPECT_EQ(2048, main["rc2_bitrate"].asInt());
  EXPECT_EQ(20, main["rc2_fps"].asInt());
  EXPECT_EQ(lines[1]["streams"][1], lines[3]["streams"][1]) << "the sub stream is left as it was";

  const auto taken = TakenRequests(sim, maker.service);
  EXPECT_TRUE(InOrder(taken, maker.requestOrder)) << Joined(taken);
}

INSTANTIATE_TEST_SUITE_P(Makers, MakerWebRoads, ::testing::ValuesIn(kMakers),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// One of the other roads that reach the maker's interface.
struct RoadCase {
  const char* name;
  const char* manufacturer;
  const char* service;
  const char* command;             // vistrel-host's command: "video", "ptz" or "conn"
  std::vector<std::string> extra;  // its arguments after the connection's
  std::vector<int> results;        // the results it prints for its steps, in order
  std::vector<Expected> requestOrder;
  int lastListIndex = -1;  // >= 0: the list index the last video step reads back
};

const RoadCase kRoads[] = {
    {"TvtMirrorTogglesFromWhatTheCameraHolds",
     "tarnovale_6",
     "tvt",
     "video",
     {"--steps", "extend id=92 attr=14 index=2; extend id=92 attr=14 index=2"},
     {1, 1},
     {{"/GetImageConfig/1", ""},
      {"/SetImageConfig/1", "<mirrorSwitch>true</mirrorSwitch>"},
      {"/GetImageConfig/1", ""},
      {"/SetImageConfig/1", "<mirrorSwitch>false</mirrorSwitch>"}}},
    {"TvtIlluminationIsWrittenAndReadBack",
     "tarnovale_6",
     "tvt",
     "video",
     {"--steps", "extend id=92 attr=40 kind=2 index=1; extend id=91 attr=40"},
     {1, 1},
     {{"/SetImageConfig/1", "<illuminationMode>whiteLight</illuminationMode>"}, {"/GetImageConfigEx/1", ""}},
     1},
    {"TvtPatrolStartsAndStopsTheCruise",
     "tarnovale_6",
     "tvt",
     "ptz",
     {"--steps", "action code=40 speed=2; action code=41 speed=2; action code=41 speed=3"},
     {1, 1, 0},
     {{"/PtzRunCruise", "<id>2</id>"}, {"/PtzStopCruise", "<id>2</id>"}, {"/PtzStopCruise", "<id>3</id>"}}},
    {"TvtClockGoesOverOnvif",
     "tarnovale_6",
     "tvt",
     "conn",
     {"--command", "115"},
     {1},
     {{"SetSystemDateAndTime", "<tt:TZ>CST"}}},
    {"MilesightRotation",
     "tarnovale_7",
     "milesight",
     "video",
     {"--steps", "extend id=92 attr=14 index=3"},
     {1},
     {{"/cgi-bin/operator/operator.cgi?action=set.camera.setting&imaging_settings_image_rotation=1", ""}}},
    {"MilesightClockGoesOverOnvifInUtcForm",
     "tarnovale_7",
     "milesight",
     "conn",
     {"--command", "115"},
     {1},
     {{"SetSystemDateAndTime", "<tt:TZ>UTC"}}},
    {"RaySharpMirrorTogglesFromWhatTheCameraHolds",
     "tarnovale_9",
     "raysharp",
     "video",
     {"--steps", "extend id=92 attr=14 index=2; extend id=92 attr=14 index=2"},
     {1, 1},
     {{"/API/Web/Login", ""},
      {"/API/ChannelConfig/ImageControl/Set", R"("mirror_mode":"HorizontalMirroring")"},
      {"/API/Web/Logout", ""},
      {"/API/Web/Login", ""},
      {"/API/ChannelConfig/ImageControl/Set", R"("mirror_mode":"Close")"}}},
    {"RaySharpClockGoesOverItsInterface",
     "tarnovale_9",
     "raysharp",
     "conn",
     {"--command", "115"},
     {1},
     {{"/API/Web/Login", ""},
      {"/API/SystemConfig/DST/Get", ""},
      {"/API/SystemConfig/DateTime/Set", R"("time_zone":"GMT)"}}},
    {"AbilityFlip",
     "tarnovale_8",
     "ability",
     "video",
     {"--steps", "extend id=92 attr=14 index=1"},
     {1},
     {{"/cgi-bin/pwdgrp.cgi?action=login", ""},
      {"/cgi-bin/param.cgi?action=update&Image.I0.Appearance.FlipType=vertical", ""}}},
    {"AbilityClockGoesOverItsInterface",
     "tarnovale_8",
     "ability",
     "conn",
     {"--command", "115"},
     {1},
     {{"/cgi-bin/pwdgrp.cgi?action=login", ""}, {"/cgi-bin/date.cgi?action=set&year=", ""}}},
    {"LilinClockGoesOverOnvif",
     "tarnovale_11",
     "lilin",
     "conn",
     {"--command", "115"},
     {1},
     {{"SetSystemDateAndTime", "<tt:TZ>CST"}}},
};

void PrintTo(const RoadCase& road, std::ostream* out) { *out << road.name; }

class MakerWebRoadsByCommand : public ::testing::TestWithParam<RoadCase> {};

// The results a run printed for its steps: the video lines, or the PTZ actions and the connection
// command's answer.
std::vector<Json::Value> StepLines(const HostRun& run, const std::string& command) {
  if (command == "video") return run.Of("video");
  return run.Of("result", command == "ptz" ? "SetPTZAction" : "Extend");
}

}  // namespace

TEST_P(MakerWebRoadsByCommand, TheRoadReachesTheMakersInterface) {
  const RoadCase& road = GetParam();
  TempScenario scenario(ScenarioOf(road.manufacturer));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto started = std::chrono::steady_clock::now();
  const HostRun run = RunHost(HostCommandLine(road.command, sim.Port(), kPassword, HostOptions(sim), road.extra));
  EXPECT_LT(std::chrono::steady_clock::now() - started, kRoadBound);
  const auto lines = StepLines(run, road.command);
  ASSERT_EQ(road.results.size(), lines.size()) << run.stderrText;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(road.results[i], lines[i]["result"].asInt()) << "step " << i;
  if (road.lastListIndex >= 0) {
    EXPECT_EQ(road.lastListIndex, lines.back()["attribute"]["list_index"].asInt());
  }
  const auto taken = TakenRequests(sim, road.service);
  EXPECT_TRUE(InOrder(taken, road.requestOrder)) << Joined(taken);
}

INSTANTIATE_TEST_SUITE_P(Makers, MakerWebRoadsByCommand, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The main stream written at 60 frames per second, more than any simulated camera offers at
// 1280x720: each camera refuses it inside a reply of status 200.
constexpr const char* kRefusedWrite =
    "extend id=327 count=1 stream=0 codec=28 width=1280 height=720 gop=40 rc=2 rc2_bitrate=2048 rc2_fps=60";

struct RefusalCase {
  const char* name;
  const char* manufacturer;
  const char* service;
  const char* write;  // the beginning of the settings write's operation
};

const RefusalCase kRefusals[] = {
    {"Tvt", "tarnovale_6", "tvt", "/SetVideoStreamConfig/1"},
    {"Milesight", "tarnovale_7", "milesight", "/cgi-bin/operator/operator.cgi?action=set.video.general"},
    {"RaySharp", "tarnovale_9", "raysharp", "/API/StreamConfig/MainStream/Set"},
    {"Lilin", "tarnovale_11", "lilin", "/set_sencode_info?"},
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class MakerWebRefusals : public ::testing::TestWithParam<RefusalCase> {};

}  // namespace

TEST_P(MakerWebRefusals, AWriteTheCameraRefusesAnswersFalseAndChangesNothing) {
  const RefusalCase& maker = GetParam();
  TempScenario scenario(ScenarioOf(maker.manufacturer));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost(HostCommandLine("video", sim.Port(), kPassword, HostOptions(sim),
                              {"--steps", std::string("extend id=328; ") + kRefusedWrite + "; extend id=328"}));
  const auto lines = run.Of("video");
  ASSERT_EQ(3u, lines.size()) << run.stderrText;
  ASSERT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(0, lines[1]["result"].asInt()) << "the camera refused the values";
  ASSERT_EQ(1, lines[2]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(lines[0]["streams"], lines[2]["streams"]) << "the camera is as it was";
  const auto taken = TakenRequests(sim, maker.service);
  EXPECT_TRUE(InOrder(taken, {{maker.write, ""}})) << "the write reached the camera\n" << Joined(taken);
}

INSTANTIATE_TEST_SUITE_P(Makers, MakerWebRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Far more operations than a RaySharp camera keeps sessions (16) open one session each, done or
// refused: every one still works, and the camera holds no session once each is done.
TEST(MakerWebSessions, RaySharpOperationsInARowLeaveNoSessionOpen) {
  // Each round opens four sessions: the settings read and write of 327, the read of 328 and 335's.
  constexpr int kRounds = 8;
  // Every operation of a round is a handful of requests on loopback.
  constexpr auto kRunBound = std::chrono::seconds(40);
  TempScenario scenario(ScenarioOf("tarnovale_9"));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  std::string steps;
  std::vector<int> results;
  for (int round = 0; round < kRounds; ++round) {
    // A GOP of its own each round, so that every write changes the camera.
    steps += "extend id=327 count=1 stream=0 codec=28 width=1280 height=720 gop=" + std::to_string(40 + round) +
             " rc=2 rc2_bitrate=2048 rc2_fps=20; extend id=328; extend id=335; ";
    results.insert(results.end(), {1, 1, 1});
  }
  steps += std::string(kRefusedWrite) + "; extend id=92 attr=14 index=2; extend id=328";
  results.insert(results.end(), {0, 1, 1});
  const auto started = std::chrono::steady_clock::now();
  const HostRun run = RunHost(HostCommandLine("video", sim.Port(), kPassword, HostOptions(sim), {"--steps", steps}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, kRunBound);
  const auto lines = run.Of("video");
  ASSERT_EQ(results.size(), lines.size()) << run.stderrText;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(results[i], lines[i]["result"].asInt()) << "step " << i;
  EXPECT_EQ(40 + kRounds - 1, lines.back()["streams"][0]["gop"].asInt()) << "the last write holds";

  int logins = 0, logouts = 0, mostOpen = 0, lastOpen = -1;
  for (const Json::Value& line : sim.RequestLog()) {
    if (line["service"].asString() != "raysharp") continue;
    const bool answered = line["status"].asInt() == 200;
    if (line["operation"].asString() == "/API/Web/Login" && answered) ++logins;
    if (line["operation"].asString() == "/API/Web/Logout" && answered) ++logouts;
    ASSERT_TRUE(line.isMember("open_sessions")) << line;
    mostOpen = std::max(mostOpen, line["open_sessions"].asInt());
    lastOpen = line["open_sessions"].asInt();
  }
  EXPECT_GT(logins, 16) << "more sessions than the camera's table holds";
  EXPECT_EQ(logins, logouts) << "every session opened was closed";
  EXPECT_EQ(1, mostOpen) << "one session at a time";
  EXPECT_EQ(0, lastOpen);
}
