// The video interface's commands end to end: vistrel-host drives the real plug-in's Extend against
// camera-sim and the test checks the answers and what the camera received.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/video/VideoRun.h"

namespace {

// The password passed here is the one the log test searches for, so the two must change together.
std::vector<std::string> HostArguments(const std::string& command, int port, const std::string& steps) {
  return HostCommandLine(command, port, "admin123", {"--steps", steps});
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether one request of the operation carried every part (the checks run after the whole run).
bool AnyRequestWith(const CameraSim& sim, const std::string& service, const std::string& operation,
                    const std::vector<std::string>& parts, const std::vector<std::string>& absent = {}) {
  for (const auto& request : Requests(sim, service, operation)) {
    const std::string body = request["body"].asString();
    // Both lists are judged on one body at a time, so parts spread over two requests do not add up
    // to a match.
    bool all = true;
    for (const auto& part : parts) all = all && Contains(body, part);
    for (const auto& part : absent) all = all && !Contains(body, part);
    if (all) return true;
  }
  return false;
}

// The result is the answer the host must get, and 0 is a correct one for commands the camera
// cannot serve. The check sees the step's printed line and the simulator with its complete log.
struct ExtendCase {
  const char* name;
  const char* step;
  int result;
  std::function<void(const Json::Value& line, const CameraSim& sim)> check;
};

// For cases where the result alone is the expectation.
void NoCheck(const Json::Value&, const CameraSim&) {}

// Every command id of the video interface, run in one connection in this order.
const std::vector<ExtendCase>& ExtendCases() {
  // The order is part of the test: a read such as id 112 expects what id 111 wrote just before it.
  // The list is static because the set-up builds the steps from it and the test later matches the
  // answers to it by index.
  static const std::vector<ExtendCase> cases = {
      {"KeyFrame", "extend id=22", 1, NoCheck},
      {"KeyFrame2", "extend id=336", 1,
       [](const Json::Value&, const CameraSim& sim) {
         // The two key frame commands, ids 22 and 336, send one request each. Counts are taken
         // over the complete run, so a new case that sends the same operation changes the numbers
         // expected here.
         EXPECT_EQ(2u, Requests(sim, "media2", "SetSynchronizationPoint").size());
       }},
      {"Reboot", "extend id=64", 1, NoCheck},
      {"Reboot2", "extend id=109", 1,
       [](const Json::Value&, const CameraSim& sim) { EXPECT_EQ(2u, Requests(sim, "device", "SystemReboot").size()); }},
      {"GetBrightness", "extend id=91 attr=2", 1,
       [](const Json::Value& line, const CameraSim&) {
         EXPECT_EQ(1, line["attribute"]["state"].asInt());
         EXPECT_EQ(0, line["attribute"]["minimum"].asInt());
         EXPECT_EQ(100, line["attribute"]["maximum"].asInt());
         // The printed line keeps the value of its own moment, so 50 is right although a later
         // step sets 70.
         EXPECT_EQ(50, line["attribute"]["current"].asInt());
       }},
      {"GetOrientationOfAnOnvifCamera", "extend id=91 attr=14", 1,
       [](const Json::Value& line, const CameraSim&) { EXPECT_EQ(14, line["attribute"]["attr_id"].asInt()); }},
      {"SetBrightness", "extend id=92 attr=2 kind=0 current=70", 1,
       [](const Json::Value&, const CameraSim& sim) {
         EXPECT_TRUE(AnyRequestWith(sim, "imaging", "SetImagingSettings", {"Brightness>70<"}));
       }},
      {"SetCamRes",
       "extend id=111 stream=1 rate_mode=2 bitrate=768 fps=20 quality=3 gop=25 width=640 height=360 codec=3", 1,
       [](const Json::Value&, const CameraSim& sim) {
         // The host counts streams from 0 and the camera's tokens from 1, so stream 1 is
         // VideoEncoderConfig_2.
         EXPECT_TRUE(AnyRequestWith(sim, "media2", "SetVideoEncoderConfiguration",
                                    {"VideoEncoderConfig_2", "BitrateLimit>768<", "FrameRateLimit>20<"}));
       }},
      {"GetCamRes", "extend id=112 stream=1", 1,
       [](const Json::Value& line, const CameraSim&) {
         // These are the values id 111 wrote, read back through a different command. The next case
         // asks for stream 2, which does not exist with two streams, and gets 0.
         EXPECT_EQ(640, line["width"].asInt());
         EXPECT_EQ(20, line["fps"].asInt());
         EXPECT_EQ(768, line["bitrate"].asInt());
         EXPECT_EQ(2, line["rate_mode"].asInt());
         EXPECT_EQ(3, line["codec"].asInt());
       }},
      {"GetCamResPastTheStreams", "extend id=112 stream=2", 0, NoCheck},
      {"SetTimeSync", "extend id=115 offset=60", 1,
       [](const Json::Value&, const CameraSim& sim) {
         EXPECT_FALSE(Requests(sim, "device", "SetSystemDateAndTime").empty());
       }},
      {"GetTimeSync", "extend id=116", 0,
       [](const Json::Value& line, const CameraSim&) { EXPECT_TRUE(line["unchanged"].asBool()); }},
      {"LoadDefault", "extend id=166", 1,
       [](const Json::Value&, const CameraSim& sim) {
         EXPECT_EQ(1u, Requests(sim, "device", "SetSystemFactoryDefault").size());
       }},
      {"FishEyeOfAnOnvifCamera", "extend id=169", 0,
       [](const Json::Value& line, const CameraSim&) { EXPECT_TRUE(line["zeroed"].asBool()); }},
      {"FishEyeWithoutRecord", "extend id=169 null=1", 0, NoCheck},
      {"GetCamRes2", "extend id=174 stream=0", 1,
       [](const Json::Value& line, const CameraSim&) {
         // Up to this step no command has written to stream 0, so it shows the camera's initial
         // size and GOP.
         EXPECT_EQ(1920, line["width"].asInt());
         EXPECT_EQ(50, line["gop"].asInt());
         EXPECT_EQ(0, line["stream_echo"].asInt());
       }},
      {"CodecDetail", "extend id=191 stream=0 entry=0", 1,
       [](const Json::Value& line, const CameraSim&) {
         EXPECT_EQ(4, line["codec"].asInt());
         EXPECT_EQ(3, line["count"].asInt()) << "one per option set";
         EXPECT_EQ(5, line["pairs"].asInt());
         EXPECT_EQ(1920, line["first_width"].asInt());
       }},
      {"OnvifProfile", "extend id=317", 1,
       [](const Json::Value& line, const CameraSim&) {
         // A failed ASSERT leaves only this lambda, so the entries are not indexed when the count
         // is wrong, and the remaining cases are still checked.
         ASSERT_EQ(2, line["count"].asInt());
         EXPECT_EQ("Profile_1", line["entries"][0]["token"].asString());
         EXPECT_EQ(0, line["entries"][0]["camera_index"].asInt());
         EXPECT_TRUE(Contains(line["entries"][1]["uri"].asString(), "rtsp://"));
       }},
      {"SetOnvifProfile", "extend id=318", 0, NoCheck},
      {"SetVSSettingsConstantBitrate",
       "extend id=327 stream=0 rc=2 rc2_bitrate=3072 rc2_fps=15 width=1920 height=1080 codec=6 gop=50", 1,
       [](const Json::Value&, const CameraSim& sim) {
         // Rate control 2 must take the second pair, 3072 and 15, and all parts must stand in the
         // same request.
         EXPECT_TRUE(AnyRequestWith(
             sim, "media2", "SetVideoEncoderConfiguration",
             {"VideoEncoderConfig_1", "ConstantBitRate=\"true\"", "BitrateLimit>3072<", "FrameRateLimit>15<"}));
       }},
      {"GetVSSettingsReadsTheChangeBack", "extend id=328", 1,
       [](const Json::Value& line, const CameraSim&) {
         // The read comes directly after the write of id 327 and must show the new values, not
         // remembered ones.
         ASSERT_EQ(2, line["count"].asInt());
         const Json::Value& main = line["streams"][0];
         EXPECT_EQ(2, main["rate_control"].asInt());
         EXPECT_EQ(3072, main["rc2_bitrate"].asInt());
         EXPECT_EQ(15, main["rc2_fps"].asInt());
         EXPECT_EQ(6, main["codec"].asInt());
         // The second stream reads as 1, variable, so the constant bit rate written to stream 0
         // did not spread to it.
         EXPECT_EQ(1, line["streams"][1]["rate_control"].asInt());
       }},
      {"CapabilityText", "extend id=335", 1,
       [](const Json::Value& line, const CameraSim&) {
         EXPECT_TRUE(Contains(line["text"].asString(), "StreamTotal=5\n"));
         // The needed size counts the terminating zero, hence one more than the length of the
         // text.
         EXPECT_EQ(line["text"].asString().size() + 1, line["needed"].asUInt());
       }},
      {"OnvifProfileList", "extend id=338", 0, NoCheck},
      {"SnapshotUrl", "extend id=355", 0,
       [](const Json::Value& line, const CameraSim&) { EXPECT_TRUE(line["unchanged"].asBool()); }},
      {"EnableSubStreamWithoutTheWebInterface", "extend id=365 value=1", 0, NoCheck},
      {"OnvifProfile2", "extend id=381", 1,
       [](const Json::Value& line, const CameraSim&) {
         ASSERT_EQ(2, line["count"].asInt());
         EXPECT_EQ("H264", line["entries"][1]["codec"].asString());
         EXPECT_EQ(640, line["entries"][1]["width"].asInt());
         // The second stream reports 25 here, while the first one showed 50 under id 174, so the
         // GOP is reported for each stream by itself.
         EXPECT_EQ(25, line["entries"][1]["gov"].asInt());
       }},
      {"GetRotate", "extend id=7709", 1, NoCheck},
      {"SetRotateOn", "extend id=7710 degree=90", 1,
       [](const Json::Value&, const CameraSim& sim) {
         // Switching on carries the angle; the case after it gives no angle, which means off.
         EXPECT_TRUE(AnyRequestWith(sim, "media2", "SetVideoSourceConfiguration", {"Mode>ON<", "Degree>90<"}));
       }},
      {"SetRotateOff", "extend id=7710", 1,
       [](const Json::Value&, const CameraSim& sim) {
         // One request for on and one for off. The request for off must not mention Degree at all,
         // which is what the list of absent parts is for.
         EXPECT_EQ(2u, Requests(sim, "media2", "SetVideoSourceConfiguration").size());
         EXPECT_TRUE(AnyRequestWith(sim, "media2", "SetVideoSourceConfiguration", {"Mode>OFF<"}, {"Degree"}));
       }},
      {"UnknownId", "extend id=9999", 0, NoCheck},
  };
  return cases;
}

// The whole command list runs once for the suite, and the tests only read its output and the
// camera's log. That keeps the commands in one connection and saves a run for each test.
class VideoExtend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The rotation commands at the end of the list need a camera that offers rotation.
    scenario_ = new TempScenario(R"({"rotation":true})");
    sim_ = new CameraSim({"--auth", "any", "--scenario", scenario_->Path()});
    ASSERT_TRUE(sim_->Ready());
    std::string steps;
    // Each step ends with a semicolon, the last one too. The empty piece after it must not print a
    // line, or the count of lines would no longer match the cases.
    for (const auto& c : ExtendCases()) steps += std::string(c.step) + ";";
    run_ = new HostRun(RunHost(HostArguments("video", sim_->Port(), steps)));
    // Only the lines of the video command are kept, so that the index of a line is the index of
    // its case.
    lines_ = new std::vector<Json::Value>(run_->Of("video"));
  }
  // Deleted in the reverse order of their creation: the simulator was started with the scenario's
  // path, so the scenario goes last.
  static void TearDownTestSuite() {
    delete lines_;
    delete run_;
    delete sim_;
    delete scenario_;
  }
  static TempScenario* scenario_;
  static CameraSim* sim_;
  static HostRun* run_;
  static std::vector<Json::Value>* lines_;
};
// The pointers start as null. If the set-up stops at its ASSERT, the tear-down deletes null
// pointers for the run and its lines, which does nothing.
TempScenario* VideoExtend::scenario_ = nullptr;
CameraSim* VideoExtend::sim_ = nullptr;
HostRun* VideoExtend::run_ = nullptr;
std::vector<Json::Value>* VideoExtend::lines_ = nullptr;

TEST_F(VideoExtend, EveryCommandIdAnswersAsItsWorkDid) {
  const auto& cases = ExtendCases();
  // Lines and cases are matched by position, so one missing line would shift all answers after it.
  // The test stops here instead of reporting a row of misleading failures.
  ASSERT_EQ(cases.size(), lines_->size()) << run_->stderrText;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Names the case in each failure message, including those raised inside its check.
    SCOPED_TRACE(cases[i].name);
    const Json::Value& line = (*lines_)[i];
    EXPECT_EQ(cases[i].result, line["result"].asInt()) << cases[i].step;
    cases[i].check(line, *sim_);
  }
}

// Reads the log of the shared run, so each text expected here depends on a step in the command
// list.
TEST_F(VideoExtend, EachCommandLogsItsNameAndItsTime) {
  const std::string& log = run_->stderrText;
  EXPECT_TRUE(Contains(log, "[ONVIF_64] IPCamVideo: CMD_VS_GET_VS_SETTING3\n"));
  // The time differs from run to run, so the search text stops before it.
  EXPECT_TRUE(Contains(log, "[ONVIF_64] IPCamVideo::Extend:328 after ,"));
  EXPECT_TRUE(Contains(log, "[ONVIF_64] ONVIF_GET_ROTATE\n"));
  // Written by the step that passes null=1 in place of a record.
  EXPECT_TRUE(Contains(log, "[ONVIF_64] IPCamVideo: CMD_VS_GET_FISH_EYES_SETTING ptr is null  Fail!!\n"));
  EXPECT_TRUE(Contains(log, "[ONVIF_64] IPCamVideo Extend:9999 function incomplete."));
  EXPECT_FALSE(Contains(log, "IPCamVideo: CMD_VS_GET_CAM_EXTRA_ATTRIBUTE")) << "command 91 writes no line";
  EXPECT_FALSE(Contains(log, "admin123")) << "a password reached the log";
}

TEST(VideoSettings, TwoReadsWithinFiveSecondsAskTheCameraOnce) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=328; extend id=328");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(1, lines[0]["result"].asInt());
  // Compares the complete stream lists, so a cached answer must match the fetched one in each
  // printed field.
  EXPECT_EQ(lines[0]["streams"], lines[1]["streams"]);
  EXPECT_EQ(1u, Requests(sim, "media2", "GetVideoEncoderConfigurations").size());
}

TEST(VideoSettings, AFailedReadIsNotKept) {
  // The fault is limited to one request, so only the first read fails and the second finds a
  // working camera.
  TempScenario scenario(R"({"faults":{"media2/GetVideoEncoderConfigurations":{"times":1}}})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=328; extend id=328");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0, lines[0]["result"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << "the second read asks the camera again";
  // The second answer must be complete, with both streams, not just successful.
  EXPECT_EQ(2, lines[1]["count"].asInt());
}

TEST(CapabilityTextEndToEnd, Media2CameraGetsItsOptionsInTheGrammarsOrder) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=335 size=100; extend id=335");
  ASSERT_EQ(2u, lines.size());
  const std::string text = lines[1]["text"].asString();
  ASSERT_EQ(1, lines[1]["result"].asInt());
  // Samples in the order of the text. The one that ends in "Stream01.CodecType=" ties the last
  // bitrate line of the first stream directly to the start of the next. 704x576 is listed under
  // 16_9 too, so that label is not worked out from the size.
  const std::vector<std::string> ordered = {
      "nCam=1\nStreamTotal=5\nStream00.CodecType=H265,H264,MJPEG\n",
      "Stream00.ResolutionType=1920x1080,1280x720,704x576,640x360,352x288\n",
      "Stream00.1920x1080=1920x1080\n",
      "Stream00.MJPEG.Resolution.Ratio.16_9=1920x1080,1280x720,704x576,640x360,352x288\n",
      "Stream00.All.352x288.FPS=30,25,20,15,10,5,1\n",
      "Stream00.GOP=1,120\n",
      "Stream00.RateControl.MJPEG=VBR,CBR,SmartStreaming\n",
      "VBR.H265.1920x1080.Bitrate=32,16384\n",
      "CBR.MJPEG.352x288.Bitrate=32,16384\nStream01.CodecType=",
      "Stream04.CodecType="};
  size_t at = 0;
  for (const auto& part : ordered) {
    // Each search begins where the previous part was found, so a part that stands too early in the
    // text is not found and the order is enforced.
    const size_t found = text.find(part, at);
    ASSERT_NE(std::string::npos, found) << part;
    at = found;
  }
  const std::string last = "CBR.MJPEG.352x288.Bitrate=32,16384\n";
  // The last occurrence has to begin exactly its own length before the end, which leaves no room
  // for text after it.
  EXPECT_EQ(text.size() - last.size(), text.rfind(last)) << "the text ends with the last stream's CBR lines";
  // Too small a buffer: nothing copied, the needed size reported.
  EXPECT_EQ(0, lines[0]["result"].asInt());
  EXPECT_TRUE(lines[0]["untouched"].asBool());
  EXPECT_EQ(text.size() + 1, lines[0]["needed"].asUInt());
}

// Tests both sides of the limit. The needed size includes the terminating zero, so a buffer one
// smaller holds the characters but not the zero and is refused whole, not cut short.
TEST(CapabilityTextEndToEnd, ABufferOfExactlyTheTextLengthGetsNothing) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  // A buffer of one byte is refused as well and serves only to learn the needed size.
  const auto first = VideoLines(sim, "extend id=335 size=1");
  ASSERT_EQ(1u, first.size());
  const int needed = first[0]["needed"].asInt();
  const auto lines = VideoLines(
      sim, "extend id=335 size=" + std::to_string(needed - 1) + "; extend id=335 size=" + std::to_string(needed));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0, lines[0]["result"].asInt());
  EXPECT_TRUE(lines[0]["untouched"].asBool());
  EXPECT_EQ(1, lines[1]["result"].asInt());
}

// Without media2 there are no ONVIF options to build the text from, and this camera's brand has no
// adapter to supply it, so the host's buffer stays as it was.
TEST(CapabilityTextEndToEnd, Media1OnlyCameraWithoutAdapterGetsNone) {
  TempScenario scenario(R"({"media2":false})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=335");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0, lines[0]["result"].asInt());
  EXPECT_TRUE(lines[0]["untouched"].asBool());
}

// The brand tag selects an adapter and the scenario switches off the web interface that adapter
// talks to. The failure is final: the command does not fall back to the ONVIF options, which the
// empty request list shows.
TEST(CapabilityTextEndToEnd, AMakersCameraWhoseWebInterfaceFailsGetsNone) {
  TempScenario scenario(R"({"device":{"manufacturer":"TARNOVALE_10"},"maker_web":false})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const auto lines = VideoLines(sim, "extend id=335", &run);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0, lines[0]["result"].asInt());
  EXPECT_TRUE(Requests(sim, "media2", "GetVideoEncoderConfigurationOptions").empty()) << "no ONVIF text for a maker";
}

// Type and radius are the values expected in the answer; both are 0 where the command fails.
struct FishEyeCase {
  const char* name;
  const char* scenario;
  int result;
  int type;
  int radius;
};

class FishEye : public ::testing::TestWithParam<FishEyeCase> {};

// The type and the lens come from different sources, so a brand can be answered with its type
// while the radius stays 0.
TEST_P(FishEye, TypeByBrandAndTheLensFromTheParameterList) {
  TempScenario scenario(GetParam().scenario);
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=169");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(GetParam().result, lines[0]["result"].asInt());
  EXPECT_EQ(GetParam().type, lines[0]["type"].asInt());
  EXPECT_EQ(GetParam().radius, lines[0]["radius"].asInt());
  // A failed command must hand back a zeroed record, not one that is half filled.
  if (GetParam().result == 0) {
    EXPECT_TRUE(lines[0]["zeroed"].asBool());
  }
}

// The diameter of 2001 becomes a radius of 1000, since the half is cut to a whole number. The same
// brand without a parameter list fails, whereas the third row's brand succeeds with its type
// alone.
INSTANTIATE_TEST_SUITE_P(
    Brands, FishEye,
    ::testing::Values(
        FishEyeCase{"ParameterList",
                    R"({"device":{"manufacturer":"tarnovale_4"},"fish_eye":{"view":"Fisheye","width":2048,"height":2048,
                        "center_x":1024,"center_y":1020,"diameter":2001}})",
                    1, 104, 1000},
        FishEyeCase{"NoParameterList", R"({"device":{"manufacturer":"tarnovale_4"}})", 0, 0, 0},
        FishEyeCase{"TypeAlone", R"({"device":{"manufacturer":"Tarnovale_10"}})", 1, 106, 0},
        FishEyeCase{"NoStreamInformationYet", R"({"device":{"manufacturer":"tarnovale_2"}})", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraAttributes, ByteToRangeAndBackThroughTheCamera) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  // Brightness 0xFF is the maximum, contrast 0x80 (signed -128) the minimum, saturation 0 the middle.
  const auto lines = VideoLines(sim, "setattr bytes=00,FF,80,00,00,33; getattr; getattr defaults=1");
  // One line for the set, one for the read of the camera's values and one for the read of the
  // defaults.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(1, lines[0]["result"].asInt());
  const auto sets = Requests(sim, "imaging", "SetImagingSettings");
  // All the attributes travel in a single request.
  ASSERT_EQ(1u, sets.size());
  const std::string body = sets[0]["body"].asString();
  EXPECT_TRUE(Contains(body, "Brightness>100<")) << body;
  EXPECT_TRUE(Contains(body, "Contrast>0<")) << body;
  // 0x33 is 51, and 51 of 255 is one fifth, which gives 20 on a range of 0 to 100.
  EXPECT_TRUE(Contains(body, "Sharpness>20<")) << body;
  const Json::Value& bytes = lines[1]["bytes"];
  // The read returns values on the camera's range and not the bytes that were set: FF comes back
  // as 100, 80 as 0 and 33 as 20. The index is the position in the list of bytes.
  EXPECT_EQ(100, bytes[1].asInt());
  EXPECT_EQ(0, bytes[2].asInt());
  EXPECT_EQ(20, bytes[5].asInt());
  // The defaults are independent of the set before them: position 1 gives 128, not 100, and
  // position 5 gives 8, not 20.
  EXPECT_EQ(128, lines[2]["bytes"][1].asInt());
  EXPECT_EQ(8, lines[2]["bytes"][5].asInt());
}

struct ImageInfoCase {
  const char* name;
  std::string scenario;
  // The length of the list is also the number of profiles the call must report.
  std::vector<int> brightnessFlags;  // per profile entry
};

class ProfileImageInfo : public ::testing::TestWithParam<ImageInfoCase> {};

TEST_P(ProfileImageInfo, ImagingComesFromTheVideoSources) {
  TempScenario scenario(GetParam().scenario);
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  // Goes through the separate ONVIFSetInfo call and not through Extend, hence its own command
  // line.
  const HostRun run = RunHost({"onvifsetinfo", "--command", "7", "--a", "1", "--host", "127.0.0.1", "--port",
                               std::to_string(sim.Port()), "--user", "admin", "--password", "admin123"});
  const auto results = run.Of("result", "ONVIFSetInfo");
  ASSERT_EQ(1u, results.size()) << run.stderrText;
  // The harness shows every slot of the host's array; the answer counts the camera's profiles.
  const Json::Value& entries = results[0]["entries"];
  ASSERT_EQ(static_cast<int>(GetParam().brightnessFlags.size()), results[0]["result"].asInt());
  // The array must have a slot for each expected profile before the loop reads from it.
  ASSERT_LE(GetParam().brightnessFlags.size(), entries.size());
  for (size_t i = 0; i < GetParam().brightnessFlags.size(); ++i) {
    // The cast is needed because Json::Value can be indexed by signed and unsigned integers, and a
    // size_t would fit neither better than the other.
    const Json::Value& entry = entries[static_cast<int>(i)];
    EXPECT_EQ(GetParam().brightnessFlags[i], entry["imaging"]["brightness"]["present"].asInt()) << i;
  }
  // Imaging settings belong to a video source, so the request must carry the source's token and
  // not that of a source configuration.
  for (const auto& request : Requests(sim, "imaging", "GetImagingSettings"))
    EXPECT_FALSE(Contains(request["body"].asString(), "VideoSourceConfig")) << "asked with a configuration token";
}

// Only the first profile keeps the default size. The fragment has no outer braces, because each
// case puts its own keys in front of it.
constexpr const char* kThreeProfiles =
    R"("profiles":[{"token":"Profile_1"},{"token":"Profile_2","width":640,"height":360},
                                          {"token":"Profile_3","width":640,"height":360}])";

// Both cases have three configurations and differ only in the number of sources. With two sources
// each of the three profiles reports brightness; with one source only the first does, and the
// others must be marked as not present.
INSTANTIATE_TEST_SUITE_P(
    Sources, ProfileImageInfo,
    ::testing::Values(
        ImageInfoCase{"TwoSourcesThreeConfigurations",
                      std::string(R"({"video_sources":2,"video_source_configs":3,)") + kThreeProfiles + "}",
                      {1, 1, 1}},
        ImageInfoCase{"OneSourceThreeConfigurations",
                      std::string(R"({"video_sources":1,"video_source_configs":3,)") + kThreeProfiles + "}",
                      {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
