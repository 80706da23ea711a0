// The stream settings dialog's rules: codec texts, resolution texts, and what OK writes into a
// configuration (a list without a selection keeps the camera's value).
#include <gtest/gtest.h>

#include "tests/platform/CaseName.h"
#include "ui/StreamSettings.h"

namespace {

struct CodecCase {
  const char* codec;
  int encoding;
};
class CodecText : public testing::TestWithParam<CodecCase> {};
TEST_P(CodecText, GivesItsEncoding) { EXPECT_EQ(EncodingOfCodecText(GetParam().codec), GetParam().encoding); }
INSTANTIATE_TEST_SUITE_P(Table, CodecText,
                         testing::Values(CodecCase{"H264", 2}, CodecCase{"H265", 3}, CodecCase{"MPEG4", 1},
                                         CodecCase{"JPEG", 0}, CodecCase{"xH264x", 2}, CodecCase{"MP4V-ES", -1},
                                         CodecCase{"jpeg", -1}, CodecCase{"", -1}),
                         [](const testing::TestParamInfo<CodecCase>& info) {
                           return CaseName((std::string("codec_") + info.param.codec).c_str());
                         });

TEST(ResolutionText, SplitsAtTheFirstX) {
  int w = -1, h = -1;
  ParseResolutionText("1920x1080", w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  ParseResolutionText("1920*1080", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

onvif::VideoEncoderConfig CameraConfig() {
  onvif::VideoEncoderConfig c;
  c.token = "VideoEncoderConfig_2";
  c.encoding = onvif::VideoEncoding::H264;
  c.encodingText = "H264";
  c.width = 640;
  c.height = 360;
  c.quality = 4;
  c.frameRateLimit = 25;
  c.bitrateLimit = 1024;
  c.govLength = 25;
  return c;
}

TEST(Media2Apply, WritesEveryChosenValue) {
  onvif::VideoEncoderConfig c = CameraConfig();
  ApplyChoiceToMedia2(
      c, {std::string("H265"), std::string("1280x720"), std::string("15"), std::string("2048"), std::string("30"), 5});
  EXPECT_EQ(c.encodingText, "H265");
  EXPECT_EQ(c.encoding, onvif::VideoEncoding::H265);
  EXPECT_EQ(c.width, 1280);
  EXPECT_EQ(c.height, 720);
  EXPECT_EQ(c.frameRateLimit, 15);
  EXPECT_EQ(c.bitrateLimit, 2048);
  EXPECT_EQ(c.govLength, 30);
  EXPECT_EQ(c.quality, 5.0f);
}

TEST(Media2Apply, SendsMpeg4AsMp4vEsAndGovBelowOneAsAbsent) {
  onvif::VideoEncoderConfig c = CameraConfig();
  ApplyChoiceToMedia2(c, {std::string("MPEG4"), std::nullopt, std::nullopt, std::nullopt, std::string("0"), 4});
  EXPECT_EQ(c.encodingText, "MP4V-ES");
  EXPECT_EQ(c.encoding, onvif::VideoEncoding::Mpeg4);
  EXPECT_EQ(c.govLength, 0);
}

TEST(Apply, ListsWithoutASelectionKeepTheCamerasValues) {
  for (auto apply : {&ApplyChoiceToMedia1, &ApplyChoiceToMedia2}) {
    onvif::VideoEncoderConfig c = CameraConfig();
    apply(c, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3});
    EXPECT_EQ(c.encodingText, "H264");
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 360);
    EXPECT_EQ(c.frameRateLimit, 25);
    EXPECT_EQ(c.bitrateLimit, 1024);
    EXPECT_EQ(c.govLength, 25);
    EXPECT_EQ(c.quality, 3.0f);
  }
}

TEST(Apply, AQualityWithoutOptionsKeepsTheCamerasQuality) {
  for (auto apply : {&ApplyChoiceToMedia1, &ApplyChoiceToMedia2}) {
    onvif::VideoEncoderConfig c = CameraConfig();
    apply(c, {std::nullopt, std::string("1280x720"), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(c.quality, 4.0f);
    EXPECT_EQ(c.width, 1280);
  }
}

TEST(Media1Apply, WritesTheMedia1SpellingAndTheGovLength) {
  onvif::VideoEncoderConfig c = CameraConfig();
  ApplyChoiceToMedia1(c, {std::string("JPEG"), std::string("bad"), std::nullopt, std::nullopt, std::string("10"), 2});
  EXPECT_EQ(c.encoding, onvif::VideoEncoding::Jpeg);
  EXPECT_EQ(c.encodingText, "JPEG");
  EXPECT_EQ(c.width, 0);  // a resolution text without "x" is sent as 0x0
  EXPECT_EQ(c.govLength, 10);
}

}  // namespace
