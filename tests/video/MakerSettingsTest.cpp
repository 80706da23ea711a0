// Stream settings of the camera makers' cameras end to end: vistrel-host drives the real plug-in
// against camera-sim (the ONVIF side, with the maker's brand tag) and a fake of the maker's web
// interface on the connect record's web port; the test checks what the host read and what the web
// interface was sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/Processes.h"
#include "tests/webapi/MakerFake.h"

using webapi_test::MakerFake;
using webapi_test::RecordedRequest;

namespace {

// The set step: the main stream to H.265 1280x720, GOP 40, constant bitrate 2048 kbit/s at 20 fps.
constexpr const char* kSetStep =
    "extend id=327 selector=0 codec=28 width=1280 height=720 gop=40 rc=2 rc2_bitrate=2048 rc2_fps=20";

// The answer function runs before the host starts and checkWrite after it has finished, with the
// five numbers compared in between. A row therefore describes both halves of one run: what is read
// first, and what the later set step makes of it.
struct MakerCase {
  const char* name;
  const char* brand;
  // Gives the fake the maker's recorded-shape replies.
  std::function<void(MakerFake&)> answer;
  // The main stream the host reads: width, GOP, rate control, bitrate and frame rate of that mode.
  int width;
  int gop;
  // 1 is variable and 2 is constant bitrate. The value also selects which pair of the host's
  // output the next two fields are compared with: rc1_bitrate and rc1_fps for 1, otherwise
  // rc2_bitrate and rc2_fps.
  int rateControl;
  int bitrate;
  int frameRate;
  // Checks the write the set step made the web interface receive.
  std::function<void(const MakerFake&)> checkWrite;
};

const char* kTvtConfig =
    R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0"><streams type="list" count="1">)"
    R"(<stream><encodeType>h264</encodeType><resolution>1920x1080</resolution><GOP>50</GOP><frameRate>25</frameRate>)"
    R"(<quality>medium</quality><maxBitRate>4096</maxBitRate><bitRateType>VBR</bitRateType></stream></streams></config>)";

// The Milesight row expects 25 fps from framerate1 "24", so this number is not handed on unchanged
// when it is read. The write below does carry 20 for 20 fps.
const char* kMilesightConfig = R"({"config_par":[{"maincodec":"0","pristreamw":"1920","pristreamh":"1080",
 "ipratio1":"50","framerate1":"24","bitrate1":"4096","smartstreamswitch":"0","ratecontrol1":"1","vbrpriquality":"1",
 "enablesubstream":"0"}]})";
// The key given to the fake holds the full query, so a change to the fields the adapter asks for
// has to be made here as well.
const char* kMilesightConfigPath =
    "POST /ipc_config?JSON&maincodec&maincodecres&framerate1&bitrate1&ratecontrol1&smartstreamswitch&smartstreamlevel"
    "&ipratio1&h264priprofile&jpegpriquality&pristreamh&pristreamw&vbrpriquality&enablesubstream&subcodec&subcodecres"
    "&framerate2&bitrate2&ratecontrol2&subsmartstream&subsmartlevel&ipratio2&h264secprofile&jpegsecquality"
    "&substreamh&substreamw&vbrsecquality";
// This string is both the request the fake answers and the one the check expects. Codec 28 goes
// out as 3 and constant bitrate as mode 0, while size, frame rate, GOP and bitrate keep the
// numbers of the set step.
const char* kMilesightWrite =
    "GET /cgi-bin/operator/operator.cgi?action=set.video.general&media_profile_codec_0=3"
    "&media_profile_resolution_width_0=1280&media_profile_resolution_height_0=720&media_profile_framerate_0=20"
    "&media_profile_gop_0=40&media_profile_ratecontrol_mode_0=0&media_profile_smart_stream_enable_0=0"
    "&media_profile_ratecontrol_targetbitrate_0=2048";

// The two bitrates differ on purpose of the check: with bitrate_mode "UserDefined" the host must
// report custom_bitrate, 3072, and not 4096.
const char* kRaySharpMain = R"({"result":"success","data":{"channel_info":{"CH1":{
  "video_encode_type":"H.264","resolution":"1920 x 1080","i_frame_interval":50,"bitrate_mode":"UserDefined",
  "custom_bitrate":3072,"bitrate":4096,"bitrate_control":"VBR","fps":25,"video_quality":"Medium"}}}})";

// The value 0 in h264_bcontrol must be read as rate control 1, variable. In the write below,
// constant bitrate is sent as stream1_hcbr=1 and H.265 as type 3.
const char* kLilinInfo =
    R"(<?xml version="1.0"?><stream_info><stream><encode_etype>1</encode_etype><width>1920</width><height>1080</height>)"
    R"(<fps>25</fps><h264_gop>50</h264_gop><h264_bcontrol>0</h264_bcontrol><bitrate_kbps>4096</bitrate_kbps></stream>)"
    R"(</stream_info>)";
const char* kLilinWrite =
    "GET /set_sencode_info?stream1_etype=3&stream1_width=1280&stream1_height=720&stream1_hgop=40&stream1_hcbr=1"
    "&stream1_fps=20&stream1_hbrate=2048";

// A TVT camera by one of its brand tags.
MakerCase TvtCase(const char* name, const char* brand) {
  return {name,
          brand,
          [](MakerFake& fake) {
            fake.Answer("POST /GetVideoStreamConfig/1", kTvtConfig);
            fake.Answer("POST /SetVideoStreamConfig/1", R"(<config status="success"/>)");
          },
          1920,
          50,
          1,
          4096,
          25,
          [](const MakerFake& fake) {
            const auto writes = fake.RequestsTo("POST /SetVideoStreamConfig/1");
            // The assertion leaves only this lambda when it fails, which is enough to keep
            // writes[0] from being read out of an empty list.
            ASSERT_EQ(1u, writes.size());
            EXPECT_TRUE(webapi_test::CheckBasic(writes[0], "admin", "admin123"));
            EXPECT_EQ("application/xml; charset=utf-8", writes[0].Header("Content-Type"));
            // Quality is not part of the set step, so "medium" can only come from the
            // configuration read earlier: the adapter has to edit what the camera reported and
            // send it back, not build a new one.
            EXPECT_NE(
                std::string::npos,
                writes[0].body.find("<encodeType>h265</encodeType><resolution>1280x720</resolution><GOP>40</GOP>"
                                    "<frameRate>20</frameRate><quality>medium</quality><maxBitRate>2048</maxBitRate>"
                                    "<bitRateType>CBR</bitRateType>"))
                << writes[0].body;
          }};
}

// The two TVT rows share replies and checks and differ only in the tag's number and letter case,
// so both spellings must lead to the same adapter.
std::vector<MakerCase> Cases() {
  return {
      TvtCase("TVT", "tarnovale_6"),
      TvtCase("Tvt10AnyCase", "TARNOVALE_10"),
      {"Milesight", "tarnovale_7",
       [](MakerFake& fake) {
         fake.Answer(kMilesightConfigPath, kMilesightConfig);
         fake.Answer(kMilesightWrite, "ok");
       },
       1920, 50, 1, 4096, 25,
       [](const MakerFake& fake) { webapi_test::ExpectOneBasicRequest(fake, kMilesightWrite, "admin", "admin123"); }},
      {"RaySharp", "tarnovale_9",
       [](MakerFake& fake) {
         fake.RequireDigest("POST /API/Web/Login", "admin123");
         // The login reply hands out the token and the session cookie that the later requests must
         // carry.
         fake.Answer("POST /API/Web/Login", R"({"result":"success"})",
                     {"X-csrftoken: 4f1e2d", "Set-Cookie: session=77aa; path=/"});
         fake.Answer("POST /API/Login/DeviceInfo/Get", R"({"result":"success"})");
         fake.Answer("POST /API/StreamConfig/MainStream/Get", kRaySharpMain);
         fake.Answer("POST /API/StreamConfig/MainStream/Set", R"({"result":"success"})");
       },
       1920, 50, 1, 3072, 25,
       [](const MakerFake& fake) {
         const auto writes = fake.RequestsTo("POST /API/StreamConfig/MainStream/Set");
         ASSERT_EQ(1u, writes.size());
         // The token returns as it was given, but the cookie returns without its "; path=/"
         // attribute, which is meant for the client and is not part of the value.
         EXPECT_EQ("4f1e2d", writes[0].Header("X-csrftoken"));
         EXPECT_EQ("session=77aa", writes[0].Header("Cookie"));
         EXPECT_EQ("application/json", writes[0].Header("Content-Type"));
         // The whole body is compared, so key order and the final line feed count. The set step
         // changes custom_bitrate to 2048 and leaves bitrate at 4096; video_quality and result are
         // carried over from the read, while chn_index and version are added by the adapter.
         EXPECT_EQ(R"({"data":{"channel_info":{"CH1":{"bitrate":4096,"bitrate_control":"CBR",)"
                   R"("bitrate_mode":"UserDefined","chn_index":"CH1","custom_bitrate":2048,"fps":20,)"
                   R"("i_frame_interval":40,"resolution":"1280 x 720","video_encode_type":"H.265",)"
                   R"("video_quality":"Medium"}}},"result":"success","version":"1.0"})"
                   "\n",
                   writes[0].body);
         // A digest exchange starts with a request that has no credentials, because the nonce
         // arrives with the refusal. Such requests are passed over and only those with an
         // Authorization header are verified.
         for (const auto& login : fake.RequestsTo("POST /API/Web/Login")) {
           if (login.Header("Authorization") != "<absent>") {
             EXPECT_TRUE(
                 webapi_test::CheckDigest(login, webapi_test::kFakeRealm, webapi_test::kFakeNonce, "admin123").valid);
           }
         }
       }},
      {"Lilin", "tarnovale_11",
       [](MakerFake& fake) {
         fake.Answer("GET /get_sencode_info", kLilinInfo);
         fake.Answer(kLilinWrite, "OK");
       },
       1920, 50, 1, 4096, 25,
       [](const MakerFake& fake) { webapi_test::ExpectOneBasicRequest(fake, kLilinWrite, "admin", "admin123"); }},
  };
}

class MakerSettings : public ::testing::TestWithParam<MakerCase> {};

TEST_P(MakerSettings, ReadAndWriteThroughTheMakersWebInterface) {
  const MakerCase& c = GetParam();
  // The brand is pasted into the JSON without escaping, so a tag in the table must not contain
  // quotes or backslashes.
  TempScenario scenario(std::string(R"({"device":{"manufacturer":")") + c.brand + R"("}})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  MakerFake fake;
  // The replies must be in place before the host runs, as RunHost below starts asking for them.
  c.answer(fake);
  // The two ports keep the ONVIF side and the web interface apart. The steps are separated by a
  // semicolon: id 328 reads the streams, then id 327 writes the main one.
  HostRun run = RunHost({"video", "--host", "127.0.0.1", "--port", std::to_string(sim.Port()), "--web-port",
                         std::to_string(fake.Port()), "--user", "admin", "--password", "admin123", "--steps",
                         std::string("extend id=328 selector=0;") + kSetStep});
  const auto lines = run.Of("video");
  // One line is expected per step, in step order, so lines[0] is the read and lines[1] the set.
  // The host's error output is shown if either is absent.
  ASSERT_EQ(2u, lines.size()) << run.stderrText;
  const Json::Value& read = lines[0];
  EXPECT_EQ(1, read["result"].asInt()) << run.stderrText;
  // The count is asserted first because the next line takes the first stream for granted.
  ASSERT_GE(read["count"].asInt(), 1);
  const Json::Value& main = read["streams"][0];
  EXPECT_EQ(c.width, main["width"].asInt());
  EXPECT_EQ(c.gop, main["gop"].asInt());
  EXPECT_EQ(c.rateControl, main["rate_control"].asInt());
  const char* bitrate = c.rateControl == 1 ? "rc1_bitrate" : "rc2_bitrate";
  const char* frameRate = c.rateControl == 1 ? "rc1_fps" : "rc2_fps";
  EXPECT_EQ(c.bitrate, main[bitrate].asInt());
  EXPECT_EQ(c.frameRate, main[frameRate].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  c.checkWrite(fake);
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Makers, MakerSettings, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
