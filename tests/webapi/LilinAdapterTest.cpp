// The Lilin adapter against a fake of the camera's CGI interface: capability text, settings read
// and write, activation through the wrapper, and replies of the wrong shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/webapi/MakerFake.h"
#include "webapi/LilinCGI.h"

using namespace webapi_test;

namespace {

// The three streams differ on purpose. The first offers both H.26x limits and no JPEG, the second
// holds an entry, "bad", that is no size, and the third leaves out limit_h265 and limit_jpeg
// altogether. One entry also has a third comma field, so the golden text covers entries of two and
// of three fields.
constexpr const char* kResolutions =
    R"(<?xml version="1.0"?><get_resolution><stream><limit_h265>1</limit_h265><limit_h264>1</limit_h264>)"
    R"(<limit_jpeg>0</limit_jpeg><res>1920x1080,30,1</res><res>1280x720,30</res></stream>)"
    R"(<stream><limit_h265>0</limit_h265><limit_h264>1</limit_h264><limit_jpeg>1</limit_jpeg><res>640x360,30</res>)"
    R"(<res>bad</res></stream><stream><limit_h264>1</limit_h264><res>320x180,15</res></stream></get_resolution>)";

// The second stream has neither fps nor bitrate_kbps; the read test needs that gap to see both
// values carried over from the first stream, so don't fill it in.
constexpr const char* kEncodeInfo =
    R"(<?xml version="1.0"?><stream_info><stream><encode_etype>3</encode_etype><width>1920</width><height>1080</height>)"
    R"(<fps>25</fps><h264_gop>50</h264_gop><h264_bcontrol>1</h264_bcontrol><bitrate_kbps>4096</bitrate_kbps></stream>)"
    R"(<stream><encode_etype>2</encode_etype><width>640</width><height>360</height><h264_gop>30</h264_gop>)"
    R"(<h264_bcontrol>0</h264_bcontrol></stream></stream_info>)";

using LilinFixture = MakerAdapterTest<LilinCGI>;

TEST_F(LilinFixture, CapabilityTextMatchesTheGoldenFile) {
  fake.Answer("GET /get_sresolution_list", kResolutions);
  ExpectGoldenCapabilityText(adapter, "lilin_capability.txt");
  ExpectOneBasicRequest(fake, "GET /get_sresolution_list");
}

// Codes are translated on the way in: encode_etype 3 is read as H.265 and 2 as MJPEG, while
// h264_bcontrol 1 becomes rate control 2 and 0 becomes 1. The write test expects the same pairs in
// reverse.
TEST_F(LilinFixture, ReadCarriesTheFrameRateAndBitrate) {
  fake.Answer("GET /get_sencode_info", kEncodeInfo);
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  ASSERT_EQ(2, s.streamCount);
  EXPECT_EQ(kVendorCodecH265, s.streams[0].codec);
  EXPECT_EQ(1920, s.streams[0].width);
  EXPECT_EQ(50, s.streams[0].gop);
  EXPECT_EQ(2, s.streams[0].rateControl);
  EXPECT_EQ(25, s.streams[0].rc2FrameRate);
  EXPECT_EQ(4096, s.streams[0].rc2Bitrate);
  // The camera reports one bitrate, and it must land in the fields of both rate control modes, not
  // just those of the mode in force.
  EXPECT_EQ(4096, s.streams[0].rc1Bitrate);
  EXPECT_EQ(kVendorCodecMjpeg, s.streams[1].codec);
  EXPECT_EQ(1, s.streams[1].rateControl);
  EXPECT_EQ(25, s.streams[1].rc1FrameRate) << "carried from the first stream";
  EXPECT_EQ(25, s.streams[1].rc2FrameRate);
  EXPECT_EQ(4096, s.streams[1].rc1Bitrate);
}

TEST_F(LilinFixture, WriteCarriesTheValuesInTheQuery) {
  // The fake matches the whole query as text, so the order of parameters counts, and so does what
  // is left out: width, height, gop and bitrate are zero in the second stream and must not appear.
  // Its quality of 3 isn't sent either.
  const std::string path =
      "GET /set_sencode_info?stream1_etype=3&stream1_width=1920&stream1_height=1080"
      "&stream1_hgop=50&stream1_hcbr=1&stream1_fps=25&stream1_hbrate=4096"
      "&stream2_etype=2&stream2_hcbr=0&stream2_fps=10";
  fake.Answer(path, "OK");
  VendorVideoSettings s{};
  s.streamCount = 2;
  s.streams[0] = {1920, 1080, kVendorCodecH265, 50, 2, 0, 0, 0, 4096, 25, 0, 0};
  s.streams[1] = {0, 0, kVendorCodecMjpeg, 0, 1, 3, 0, 10, 0, 0, 0, 0};
  EXPECT_TRUE(adapter.SetVideoSetting(&s));
  ASSERT_EQ((std::vector<std::string>{path}), fake.Lines());
  EXPECT_TRUE(CheckBasic(fake.Requests()[0], "admin", "secret"));
}

TEST_F(LilinFixture, MoreThanEightStreamsStopAtEight) {
  std::string info = "<stream_info>";
  // Twelve streams, each with nothing but a gop, go past the limit of eight that the read must
  // keep to.
  for (int i = 0; i < 12; ++i) info += "<stream><h264_gop>" + std::to_string(i + 1) + "</h264_gop></stream>";
  fake.Answer("GET /get_sencode_info", info + "</stream_info>");
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  EXPECT_EQ(8, s.streamCount);
  s.streamCount = 12;
  // The result isn't checked, because no answer is registered for this query and the fake replies
  // 404. The request is recorded all the same, and its line is what matters here.
  adapter.SetVideoSetting(&s);
  const std::string line = fake.Lines().back();
  EXPECT_NE(std::string::npos, line.find("stream8_etype=1"));
  EXPECT_EQ(std::string::npos, line.find("stream9_")) << line;
}

TEST_F(LilinFixture, ReplyThatIsNoXmlFails) {
  fake.Answer("GET /get_sencode_info", "{\"stream_info\":1}");
  fake.Answer("GET /get_sresolution_list", "<html><body>");
  VendorVideoSettings s{};
  // The count of 4 is a marker: a failed read must leave it as it was.
  s.streamCount = 4;
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  EXPECT_EQ(4, s.streamCount);
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info));
  EXPECT_TRUE(host.Untouched());
}

TEST_F(LilinFixture, AFailedRequestLeavesTheBuffer) {
  // Nothing is registered on this fake, so the request gets a 404. The needed size must then stay
  // 0, whereas a successful call reports the text length plus one.
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info));
  EXPECT_TRUE(host.Untouched());
  EXPECT_EQ(0u, host.info.neededSize);
}

TEST(LilinWrapper, ActivationAnswersTrueWithoutARequest) {
  MakerFake fake;
  CGIAdapterPtr adapter = MakeCGIAdapter<LilinCGI_ForTemplate>();
  // The connection points at a live fake, so a request, had one been made, would show up in its
  // list; that gives the empty list below its meaning.
  adapter->SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  EXPECT_TRUE(adapter->ActivateDevice("NewPassword1"));
  EXPECT_TRUE(fake.Requests().empty());
}

}  // namespace
