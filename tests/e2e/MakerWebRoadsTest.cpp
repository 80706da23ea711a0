// The makers' own web interfaces through the real plug-in: camera-sim serves the interface of the
// maker its Manufacturer names, and the capability text and the stream settings go through it. Each
// case checks the answers, the requests the camera took, and that a write changes the next read.
#include <gtest/gtest.h>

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

struct MakerCase {
  const char* name;
  const char* manufacturer;
  const char* service;                    // the maker, as camera-sim's request log names it
  std::vector<std::string> textLines;     // lines of the maker's capability text
  int mainWidth;                          // the main stream's width as the camera starts
  std::vector<std::string> requestOrder;  // paths (and queries) the camera must take, in this order
};

const MakerCase kMakers[] = {
    {"Tvt",
     "tarnovale_6",
     "tvt",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=h264,h265,mjpeg",
      "Stream00.RateControl.h264=VBR,CBR,SmartStreaming",
      "Stream00.All.1920x1080.FPS=25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1"},
     1920,
     {"/GetStreamCaps", "/GetVideoStreamConfig/1", "/GetVideoStreamConfig/1", "/SetVideoStreamConfig/1",
      "/GetVideoStreamConfig/1"}},
    {"Milesight",
     "tarnovale_7",
     "milesight",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=H264,H265,MJPEG", "Stream01.ResolutionType=704x576,640x360",
      "Stream00.RateControl.H265=VBR,CBR,SmartStreaming"},
     1920,
     {"/cgi-bin/operator/operator.cgi?action=get.video.framerate", "/ipc_config?JSON&maincodec",
      "/cgi-bin/operator/operator.cgi?action=set.video.general&media_profile_codec_0=3", "/ipc_config?JSON&maincodec"}},
    {"Ability",
     "tarnovale_8",
     "ability",
     {"nCam=1", "StreamTotal=2", "Stream00.ResolutionType=1920x1080,1280x720,640x360",
      "Stream00.h264.Resolution.Ratio=0_0", "Stream00.GOP=1,120", "VBR.h264.1920x1080.Bitrate=384,16384"},
     1920,
     {"/cgi-bin/pwdgrp.cgi?action=login", "/cgi-bin/param.cgi?action=list&group=Image.I0,Image.I1",
      "/cgi-bin/param.cgi?action=update&Image.StreamStartTrigger=2",
      "/cgi-bin/param.cgi?action=update&Image.I0.Enabled=yes&Image.I0.Appearance.VideoInfo=h265,1280,720",
      "/cgi-bin/param.cgi?action=update&Image.SettingFinish"}},
    {"RaySharp",
     "tarnovale_9",
     "raysharp",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=H264,H265", "Stream00.ResolutionType=1920x1080,1280x720",
      "CBR.FPS.LAYER=30", "Stream00.GOP=1,150", "Stream01.VBR.H264.704x480.Bitrate=128,2048"},
     1920,
     {"/API/Web/Login", "/API/Login/DeviceInfo/Get", "/API/StreamConfig/MainStream/Range",
      "/API/StreamConfig/SubStream/Range", "/API/StreamConfig/MainStream/Set", "/API/StreamConfig/MainStream/Get"}},
    {"Lilin",
     "tarnovale_11",
     "lilin",
     {"nCam=1", "StreamTotal=2", "Stream00.CodecType=h265,h264,jpeg", "Stream01.CodecType=h265,h264",
      "Stream00.GOP=1,30", "Stream01.ResolutionType=720x480,640x360"},
     1920,
     {"/get_sresolution_list", "/get_sencode_info", "/get_sencode_info", "/set_sencode_info?stream1_etype=3",
      "/get_sencode_info"}},
};

// The case's name in test output instead of its bytes.
void PrintTo(const MakerCase& maker, std::ostream* out) { *out << maker.name; }

class MakerWebRoads : public ::testing::TestWithParam<MakerCase> {};

// The requests of the maker's interface the camera took with the right credentials, in order.
std::vector<std::string> TakenRequests(const CameraSim& sim, const std::string& service) {
  std::vector<std::string> taken;
  for (const Json::Value& line : sim.RequestLog())
    if (line["service"].asString() == service && line["authenticated"].asBool())
      taken.push_back(line["operation"].asString());
  return taken;
}

// True when each expected text begins some taken request, in the expected order.
bool InOrder(const std::vector<std::string>& taken, const std::vector<std::string>& expected) {
  size_t next = 0;
  for (const std::string& request : taken)
    if (next < expected.size() && request.rfind(expected[next], 0) == 0) ++next;
  return next == expected.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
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
  EXPECT_EQ(maker.mainWidth, lines[1]["streams"][0]["width"].asInt());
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
