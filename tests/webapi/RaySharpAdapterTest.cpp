// The RaySharp adapter against a fake of the camera's JSON interface: the Digest login and the
// session headers of every later request, capability text, settings read and write, orientation,
// the clock, and replies of the wrong types.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/webapi/MakerFake.h"
#include "webapi/JsonValue.h"
#include "webapi/RaySharpCGI.h"

using namespace webapi_test;

namespace {

constexpr const char* kToken = "0c5fa7e1d2";
constexpr const char* kCookie = "session=8d3f1a";
constexpr const char* kOk = R"({"result":"success"})";

// Three resolutions stand beside only two fps lists and two bitrate ranges, and the second range
// has text as its max. The golden text therefore also fixes what comes out for entries that lack a
// partner or have the wrong type.
constexpr const char* kMainRange = R"({"result":"success","data":{"channel_info":{"items":{"CH1":{"items":{
  "video_encode_type":{"items":["H.264","H.265"]},
  "streaminfo":{"items":[{"resolution":{"items":["2592 x 1944","1920 x 1080","1920 x 1920"]},
     "fps":{"ranges":[[1,2,3],[1,2]]},
     "custom_bitrate":{"ranges":[{"min":256,"max":8192},{"min":128,"max":"x"}]}}]},
  "i_frame_interval":{"items":{"H.264":{"min":1,"max":100},"H.265":{"min":2,"max":50}}}}}}}}})";
constexpr const char* kSubRange = R"({"result":"success","data":{"channel_info":{"items":{"CH1":{"items":{
  "video_encode_type":{"items":["H.264"]},
  "streaminfo":{"items":[{"resolution":{"items":["640 x 360"]},"fps":{"ranges":[[1]]},
     "custom_bitrate":{"ranges":[{"min":1,"max":2}]}}]},
  "i_frame_interval":{"items":{"H.264":{"min":1,"max":60}}}}}}}}})";

// The two bitrate members differ so that a test can tell which one was read: under UserDefined it
// is custom_bitrate, 3072, and under the sub stream's Predefined it is bitrate, 512.
constexpr const char* kMainStream = R"({"result":"success","data":{"channel_info":{"CH1":{
  "video_encode_type":"H.265","resolution":"1920 x 1080","i_frame_interval":50,"bitrate_mode":"UserDefined",
  "custom_bitrate":3072,"bitrate":4096,"bitrate_control":"VBR","fps":25,"video_quality":"Low"}}}})";
constexpr const char* kSubStream = R"({"result":"success","data":{"channel_info":{"CH1":{
  "video_encode_type":"H.264","resolution":"640 x 360","i_frame_interval":20,"bitrate_mode":"Predefined",
  "custom_bitrate":100,"bitrate":512,"bitrate_control":"CBR","fps":15,"video_quality":"Lowest"}}}})";

// Scripts the session around a call: Digest login, device query and logout. The default cookie
// line ends in "; path=/", so the adapter matches kCookie only if it cuts the value at the
// semicolon. A test can pass another line to try a different form.
void AnswerLogin(MakerFake& fake, const std::string& cookieLine = std::string("Set-Cookie: ") + kCookie + "; path=/") {
  fake.RequireDigest("POST /API/Web/Login", "secret");
  fake.Answer("POST /API/Web/Login", kOk, {std::string("X-csrftoken: ") + kToken, cookieLine});
  fake.Answer("POST /API/Login/DeviceInfo/Get", kOk);
  fake.Answer("POST /API/Web/Logout", kOk);
}

struct RaySharpFixture : MakerAdapterTest<RaySharpCGI> {
  void SetUp() override {
    MakerAdapterTest::SetUp();
    AnswerLogin(fake);
  }

  // Every request after the login carries the session's token and cookie and no credentials, and
  // the operation closes its session.
  void ExpectSessionHeaders() const {
    const auto requests = fake.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ("POST /API/Web/Login", VerbAndPath(requests[0]));
    EXPECT_EQ("<absent>", requests[0].Header("Authorization")) << "the first login is the Digest probe";
    const DigestCheck login = CheckDigest(requests[1], kFakeRealm, kFakeNonce, "secret");
    EXPECT_TRUE(login.valid);
    EXPECT_EQ("00000001", login.nc);
    for (std::size_t i = 2; i < requests.size(); ++i) {
      EXPECT_EQ(kToken, requests[i].Header("X-csrftoken")) << requests[i].requestLine;
      EXPECT_EQ(kCookie, requests[i].Header("Cookie")) << requests[i].requestLine;
      if (VerbAndPath(requests[i]) != "POST /API/Web/Logout") {
        EXPECT_EQ("<absent>", requests[i].Header("Authorization")) << requests[i].requestLine;
      }
    }
    EXPECT_EQ("POST /API/Web/Logout", VerbAndPath(requests.back()));
  }
};

TEST_F(RaySharpFixture, CapabilityTextMatchesTheGoldenFile) {
  fake.Answer("POST /API/StreamConfig/MainStream/Range", kMainRange);
  fake.Answer("POST /API/StreamConfig/SubStream/Range", kSubRange);
  ExpectGoldenCapabilityText(adapter, "raysharp_capability.txt");
  ExpectSessionHeaders();
}

TEST_F(RaySharpFixture, WithoutASubStreamEntryTheTextHasOneStream) {
  fake.Answer("POST /API/StreamConfig/MainStream/Range", kMainRange);
  // The reply succeeds but names no channel. That has to count as a camera without a sub stream
  // and not as a failure of the whole query.
  fake.Answer("POST /API/StreamConfig/SubStream/Range", R"({"result":"success","data":{}})");
  HostTextBuffer host(16384);
  ASSERT_TRUE(adapter.GetProfileInfo(&host.info));
  const std::string result = host.Text();
  EXPECT_NE(std::string::npos, result.find("StreamTotal=1\n"));
  EXPECT_EQ(std::string::npos, result.find("Stream01."));
}

TEST_F(RaySharpFixture, CapabilityFailuresLeaveTheBuffer) {
  fake.Answer("POST /API/StreamConfig/MainStream/Range", R"({"result":"success","data":{"channel_info":{}}})");
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info));
  EXPECT_EQ(0u, host.info.neededSize);
  EXPECT_TRUE(host.Untouched());
}

TEST_F(RaySharpFixture, ReadMapsBothStreams) {
  fake.Answer("POST /API/StreamConfig/MainStream/Get", kMainStream);
  fake.Answer("POST /API/StreamConfig/SubStream/Get", kSubStream);
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  ASSERT_EQ(2, s.streamCount);
  EXPECT_EQ(kVendorCodecH265, s.streams[0].codec);
  EXPECT_EQ(1920, s.streams[0].width);
  EXPECT_EQ(1080, s.streams[0].height);
  EXPECT_EQ(50, s.streams[0].gop);
  // "VBR" reads as 1 and fills the rc1 fields; "CBR" in the second stream reads as 2 and fills the
  // rc2 fields.
  EXPECT_EQ(1, s.streams[0].rateControl);
  EXPECT_EQ(3072, s.streams[0].rc1Bitrate) << "the user-defined bitrate";
  EXPECT_EQ(25, s.streams[0].rc1FrameRate);
  EXPECT_EQ(4, s.streams[0].quality) << "Low reads as 4";
  EXPECT_EQ(2, s.streams[1].rateControl);
  EXPECT_EQ(512, s.streams[1].rc2Bitrate);
  EXPECT_EQ(15, s.streams[1].rc2FrameRate);
  const auto mainReads = fake.RequestsTo("POST /API/StreamConfig/MainStream/Get");
  ASSERT_EQ(1u, mainReads.size());
  // The body is compared byte for byte, uneven spaces included, so producing the same JSON with
  // other spacing would fail here.
  EXPECT_EQ("{\"version\": \"1.0\",\"data\" : {}}", mainReads[0].body);
  EXPECT_EQ("application/json", mainReads[0].Header("Content-Type"));
  ExpectSessionHeaders();
}

TEST_F(RaySharpFixture, AFailingSubStreamReadLeavesOneStream) {
  fake.Answer("POST /API/StreamConfig/MainStream/Get", kMainStream);
  VendorVideoSettings s{};
  // The sub stream's path has no scripted answer, so its read fails. The call must still succeed
  // with what the main stream gave.
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  EXPECT_EQ(1, s.streamCount);
}

TEST_F(RaySharpFixture, WriteEditsTheReadDocument) {
  fake.Answer("POST /API/StreamConfig/MainStream/Get", kMainStream);
  fake.Answer("POST /API/StreamConfig/SubStream/Get", kSubStream);
  fake.Answer("POST /API/StreamConfig/MainStream/Set", kOk);
  fake.Answer("POST /API/StreamConfig/SubStream/Set", kOk);
  VendorVideoSettings s{};
  s.streamCount = 3;
  // Rate control 2 takes its values from the rc2 fields: 2048 becomes custom_bitrate and 20
  // becomes fps. The zeros in the rc1 fields must not reach the camera.
  s.streams[0] = {1280, 720, kVendorCodecH264, 40, 2, 0, 0, 0, 2048, 20, 0, 0};
  s.streams[1] = {0, 0, kVendorCodecMjpeg, 0, 1, 5, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(adapter.SetVideoSetting(&s));
  const auto mainWrites = fake.RequestsTo("POST /API/StreamConfig/MainStream/Set");
  ASSERT_EQ(1u, mainWrites.size());
  // The document that was read goes back with edits. Quality 0 keeps "Low", and bitrate keeps 4096
  // because under UserDefined the 2048 goes to custom_bitrate. The adapter adds chn_index and
  // version, and the read's own result member travels along. Members stand in name order with a
  // line feed at the end.
  EXPECT_EQ(R"({"data":{"channel_info":{"CH1":{"bitrate":4096,"bitrate_control":"CBR","bitrate_mode":"UserDefined",)"
            R"("chn_index":"CH1","custom_bitrate":2048,"fps":20,"i_frame_interval":40,"resolution":"1280 x 720",)"
            R"("video_encode_type":"H.264","video_quality":"Low"}}},"result":"success","version":"1.0"})"
            "\n",
            mainWrites[0].body);
  EXPECT_EQ("application/json", mainWrites[0].Header("Content-Type"));
  const auto subWrites = fake.RequestsTo("POST /API/StreamConfig/SubStream/Set");
  ASSERT_EQ(1u, subWrites.size());
  Json::Value sub;
  ASSERT_TRUE(webapi::json::Parse(subWrites[0].body, sub));
  EXPECT_EQ("MJPEG", sub["data"]["channel_info"]["CH1"]["video_encode_type"].asString());
  EXPECT_EQ("Lowest", sub["data"]["channel_info"]["CH1"]["video_quality"].asString());
  EXPECT_EQ("VBR", sub["data"]["channel_info"]["CH1"]["bitrate_control"].asString());
  EXPECT_EQ(1u, fake.RequestsTo("POST /API/StreamConfig/SubStream/Get").size()) << "a count of 3 writes two streams";
  ExpectSessionHeaders();
}

TEST_F(RaySharpFixture, AWriteOfBothStreamsNeedsTheCameraToTakeEach) {
  constexpr const char* kRefused = R"({"result":"failed","error_code":"invalid_param"})";
  fake.Answer("POST /API/StreamConfig/MainStream/Get", kMainStream);
  fake.Answer("POST /API/StreamConfig/SubStream/Get", kSubStream);
  VendorVideoSettings s{};
  s.streamCount = 2;
  for (const auto& [main, sub, written] : std::vector<std::tuple<const char*, const char*, bool>>{
           {kRefused, kOk, false}, {kOk, kRefused, false}, {kOk, kOk, true}}) {
    fake.Answer("POST /API/StreamConfig/MainStream/Set", main);
    fake.Answer("POST /API/StreamConfig/SubStream/Set", sub);
    const std::size_t subWrites = fake.RequestsTo("POST /API/StreamConfig/SubStream/Set").size();
    EXPECT_EQ(written, adapter.SetVideoSetting(&s)) << main << " " << sub;
    EXPECT_EQ(subWrites + 1, fake.RequestsTo("POST /API/StreamConfig/SubStream/Set").size())
        << "the sub stream is written whatever the main stream answered";
  }
}

TEST_F(RaySharpFixture, ZeroStreamsWriteNothing) {
  VendorVideoSettings s{};
  // The count is checked before the session starts, so not even a login goes out.
  EXPECT_FALSE(adapter.SetVideoSetting(&s));
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(RaySharpFixture, MirrorTogglesAndLogsOut) {
  fake.Answer("POST /API/ChannelConfig/ImageControl/Get",
              R"({"result":"success","data":{"channel_info":{"CH2":{"mirror_mode":"Close","angle_rotation":"0"}}}})");
  fake.Answer("POST /API/ChannelConfig/ImageControl/Set", kOk);
  // Code 4 toggles the mirror, so the current mode has to be read first: Close becomes
  // HorizontalMirroring. The second argument counts channels from 0, so 1 addresses CH2.
  ASSERT_TRUE(adapter.SetImageOrientation(4, 1));
  const auto writes = fake.RequestsTo("POST /API/ChannelConfig/ImageControl/Set");
  ASSERT_EQ(1u, writes.size());
  // Here version ends up inside data, whereas the stream settings carry it at the top level.
  // angle_rotation goes back unchanged, so the toggle does not disturb it.
  EXPECT_EQ(R"({"data":{"channel_info":{"CH2":{"angle_rotation":"0","mirror_mode":"HorizontalMirroring"}},)"
            R"("version":"1.0"},"result":"success"})"
            "\n",
            writes[0].body);
  EXPECT_EQ("<absent>", writes[0].Header("Content-Type")) << "image control goes with the plain session headers";
  // Logout has to come last, and token and cookie are cleared with it, so a later call cannot
  // reuse the ended session.
  EXPECT_EQ("POST /API/Web/Logout", fake.Lines().back());
  EXPECT_TRUE(CheckDigest(fake.RequestsTo("POST /API/Web/Logout").back(), kFakeRealm, kFakeNonce, "secret").valid ||
              fake.RequestsTo("POST /API/Web/Logout").back().Header("Authorization") == "<absent>");
  EXPECT_TRUE(adapter.Token().empty());
  EXPECT_TRUE(adapter.Cookie().empty());

  // The scripted reading now holds the mode that the first write set; from it the same code must
  // lead back to Close.
  fake.Answer("POST /API/ChannelConfig/ImageControl/Get",
              R"({"result":"success","data":{"channel_info":{"CH2":{"mirror_mode":"HorizontalMirroring"}}}})");
  ASSERT_TRUE(adapter.SetImageOrientation(4, 1));
  Json::Value second;
  ASSERT_TRUE(webapi::json::Parse(fake.RequestsTo("POST /API/ChannelConfig/ImageControl/Set").back().body, second));
  EXPECT_EQ("Close", second["data"]["channel_info"]["CH2"]["mirror_mode"].asString());
}

TEST_F(RaySharpFixture, UnhandledOrientationCodesSendNothing) {
  EXPECT_FALSE(adapter.SetImageOrientation(1, 0));
  EXPECT_FALSE(adapter.SetImageOrientation(3, 0));
  EXPECT_TRUE(fake.Requests().empty());
}

TEST(RaySharpZone, OffsetsGiveTheZoneText) {
  EXPECT_EQ("GMT+5:30", RaySharpCGI::ZoneText(330));
  EXPECT_EQ("GMT-5:00", RaySharpCGI::ZoneText(-300));
  EXPECT_EQ("GMT0:00", RaySharpCGI::ZoneText(0));
  // Sign and size have to be handled apart. The minutes of -330 must come out as 30, not -30, and
  // for -30 the hour is 0 and cannot carry the minus, which still has to appear. Zero takes no
  // sign at all.
  EXPECT_EQ("GMT-5:30", RaySharpCGI::ZoneText(-330));
  EXPECT_EQ("GMT-0:30", RaySharpCGI::ZoneText(-30));
}

TEST_F(RaySharpFixture, ClockWritesTheDateTimeAndZone) {
  fake.Answer("POST /API/SystemConfig/DST/Get", R"({"result":"success","data":{"dst_enable":"maybe"}})");
  fake.Answer("POST /API/SystemConfig/DateTime/Set", kOk);
  // The third value, 6, is the weekday and does not appear in the body; month 12 and day 26 stand
  // on either side of it. Hour 9, minute 5 and second 7 each need a leading zero in the time text.
  const platform::SystemTime t{2026, 12, 6, 26, 9, 5, 7, 0};
  // The expected date and time are the same for the three offsets: the adapter sends the time as
  // given, and the offset changes only the zone text.
  for (const auto& [offset, zone] :
       std::vector<std::pair<int, std::string>>{{330, "GMT+5:30"}, {-300, "GMT-5:00"}, {0, "GMT0:00"}}) {
    ASSERT_TRUE(adapter.SetDateTime(t, offset));
    Json::Value body;
    ASSERT_TRUE(webapi::json::Parse(fake.RequestsTo("POST /API/SystemConfig/DateTime/Set").back().body, body));
    EXPECT_EQ(zone, body["data"]["time_zone"].asString());
    EXPECT_EQ("2026-12-26", body["data"]["date"].asString());
    EXPECT_EQ("09:05:07", body["data"]["time"].asString());
    EXPECT_EQ(24, body["data"]["time_format"].asInt());
    EXPECT_EQ("YYYY-MM-DD", body["data"]["date_format"].asString());
    EXPECT_EQ("1.0", body["version"].asString());
  }
  fake.Answer("POST /API/SystemConfig/DateTime/Set", R"({"result":"fail"})");
  EXPECT_FALSE(adapter.SetDateTime(t, 0));
}

TEST_F(RaySharpFixture, TheDigestCounterGrowsWithEachLogin) {
  fake.Answer("POST /API/SystemConfig/DateTime/Set", kOk);
  const platform::SystemTime t{2026, 1, 4, 1, 0, 0, 0, 0};
  ASSERT_TRUE(adapter.SetDateTime(t, 0));
  ASSERT_TRUE(adapter.SetDateTime(t, 0));
  std::vector<std::string> counts;
  // The fake uses one nonce for both logins, so the count must go on from 1 to 2; Digest requires
  // a higher count whenever a nonce is used again. Logins without an Authorization line are probes
  // and have no count.
  for (const auto& r : fake.RequestsTo("POST /API/Web/Login"))
    if (r.Header("Authorization") != "<absent>") counts.push_back(CheckDigest(r, kFakeRealm, kFakeNonce, "secret").nc);
  EXPECT_EQ((std::vector<std::string>{"00000001", "00000002"}), counts);
}

TEST(RaySharpLogin, ACookieWithoutAttributesStopsAtTheLineEnd) {
  MakerFake fake;
  AnswerLogin(fake, std::string("Set-Cookie: ") + kCookie);
  fake.Answer("POST /API/SystemConfig/DateTime/Set", kOk);
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  ASSERT_TRUE(adapter.Login());
  EXPECT_EQ(kCookie, adapter.Cookie());
  EXPECT_EQ(kToken, adapter.Token());
  ASSERT_TRUE(adapter.SetDateTime(platform::SystemTime{2026, 1, 4, 1, 0, 0, 0, 0}, 0));
  const auto writes = fake.RequestsTo("POST /API/SystemConfig/DateTime/Set");
  ASSERT_EQ(1u, writes.size());
  EXPECT_EQ(kCookie, writes[0].Header("Cookie"));
  EXPECT_EQ(1, writes[0].CountHeader("Cookie"));
}

TEST(RaySharpLogin, ARefusedLoginSendsNothingMore) {
  MakerFake fake;
  fake.AnswerWith("POST /API/Web/Login", MakeReply(401, "Unauthorized", {}, R"({"error_code":"have_login"})"));
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  VendorVideoSettings s{};
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  // The refusal is answered once with Digest, as every 401 is; nothing else follows.
  EXPECT_EQ((std::vector<std::string>{"POST /API/Web/Login", "POST /API/Web/Login"}), fake.Lines());
}

TEST(RaySharpLogin, ASessionWhoseDeviceInformationCannotBeReadIsClosed) {
  MakerFake fake;
  fake.Answer("POST /API/Web/Login", kOk,
              {std::string("X-csrftoken: ") + kToken, std::string("Set-Cookie: ") + kCookie + "; path=/"});
  fake.Answer("POST /API/Web/Logout", kOk);
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  VendorVideoSettings s{};
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  EXPECT_EQ((std::vector<std::string>{"POST /API/Web/Login", "POST /API/Login/DeviceInfo/Get", "POST /API/Web/Logout"}),
            fake.Lines());
  const auto logouts = fake.RequestsTo("POST /API/Web/Logout");
  ASSERT_EQ(1u, logouts.size());
  EXPECT_EQ(kToken, logouts[0].Header("X-csrftoken"));
}

TEST(RaySharpLogin, AFailedStepStillClosesTheSession) {
  MakerFake fake;
  AnswerLogin(fake);
  fake.Answer("POST /API/StreamConfig/MainStream/Get", kMainStream);
  fake.Answer("POST /API/StreamConfig/MainStream/Set", R"({"result":"failed","error_code":"invalid_param"})");
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  VendorVideoSettings s{};
  s.streamCount = 1;
  EXPECT_FALSE(adapter.SetVideoSetting(&s)) << "the camera refused the write";
  EXPECT_FALSE(adapter.SetImageOrientation(0, 0)) << "the image control cannot be read";
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info)) << "the ranges cannot be read";
  EXPECT_EQ(3u, fake.RequestsTo("POST /API/Web/Logout").size()) << "one per operation";
  EXPECT_EQ("POST /API/Web/Logout", fake.Lines().back());
}

class RaySharpBadReply : public ::testing::TestWithParam<BadReplyCase> {};

// Replies that are no JSON or carry other types than the camera's fail without an exception.
TEST_P(RaySharpBadReply, FailsWithoutWriting) {
  MakerFake fake;
  AnswerLogin(fake);
  // These reads share one bad body while the login and the clock write are answered properly, so a
  // failure below comes from the reply to a read and not from the session.
  for (const char* path : {"POST /API/StreamConfig/MainStream/Get", "POST /API/StreamConfig/SubStream/Get",
                           "POST /API/StreamConfig/MainStream/Range", "POST /API/StreamConfig/SubStream/Range",
                           "POST /API/ChannelConfig/ImageControl/Get", "POST /API/SystemConfig/DST/Get"})
    fake.Answer(path, GetParam().body);
  fake.Answer("POST /API/SystemConfig/DateTime/Set", kOk);
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  VendorVideoSettings s{};
  // With no stream SetVideoSetting would return false before it met the bad reply.
  s.streamCount = 1;
  EXPECT_FALSE(adapter.SetVideoSetting(&s));
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  EXPECT_FALSE(adapter.SetImageOrientation(4, 0));
  // A daylight-saving reply of the wrong shape only skips that step.
  EXPECT_TRUE(adapter.SetDateTime(platform::SystemTime{2026, 1, 4, 1, 0, 0, 0, 0}, 0));
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info));
  EXPECT_TRUE(host.Untouched());
  // The false results above do not prove this: the other write paths have no scripted answer and
  // would fail anyway. Only the recorded request lines show that no write was sent.
  for (const auto& line : fake.Lines()) {
    if (line != "POST /API/SystemConfig/DateTime/Set") {
      EXPECT_EQ(std::string::npos, line.find("/Set")) << line;
    }
  }
}

// The name of each case becomes part of the test's name, so GoogleTest needs it to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Replies, RaySharpBadReply,
                         ::testing::Values(BadReplyCase{"Html", "<html>busy</html>"},
                                           BadReplyCase{"DataIsText", R"({"result":"success","data":"CH1"})"},
                                           BadReplyCase{"ChannelIsArray",
                                                        R"({"result":"success","data":{"channel_info":{"CH1":[1]}}})"},
                                           BadReplyCase{"ResultIsNumber", R"({"result":1,"data":{"channel_info":5}})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RaySharpRanges, MistypedMembersReadAsEmpty) {
  MakerFake fake;
  AnswerLogin(fake);
  fake.Answer("POST /API/StreamConfig/MainStream/Range", R"({"data":{"channel_info":{"items":{"CH1":{"items":{
      "video_encode_type":{"items":[264,"H.264",null]},"streaminfo":{"items":"x"},
      "i_frame_interval":{"items":{"":{"min":"1","max":2}}}}}}}}})");
  // An array at the top level has no members to look up. It must count as no sub stream, which
  // gives StreamTotal=1.
  fake.Answer("POST /API/StreamConfig/SubStream/Range", "[]");
  RaySharpCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  HostTextBuffer host(4096);
  ASSERT_TRUE(adapter.GetProfileInfo(&host.info));
  const std::string result = host.Text();
  // Entries that are not text read as empty but keep their place: 264, "H.264" and null become an
  // empty entry, H264 and another empty entry, joined as ",H264,". The reply is accepted although
  // it has no result member.
  EXPECT_NE(std::string::npos, result.find("StreamTotal=1\nStream00.CodecType=,H264,\n")) << result;
  // The only interval entry has an empty codec name and text as its min, so no GOP line may come
  // of it.
  EXPECT_EQ(std::string::npos, result.find("GOP=")) << result;
}

}  // namespace
