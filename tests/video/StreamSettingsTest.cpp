// How one stream's host settings become an ONVIF encoder configuration and back.
#include <gtest/gtest.h>

#include "video/IPCamVideo.h"
#include "video/VideoSettingsOnvifStrategy.h"

namespace {

// The starting values differ from those in the test streams, so a field that was kept can be told
// from one that was written.
onvif::VideoEncoderConfig CameraConfig() {
  onvif::VideoEncoderConfig config;
  config.token = "VideoEncoderConfig_1";
  config.encoding = onvif::VideoEncoding::H264;
  config.encodingText = "H264";
  config.width = 1920;
  config.height = 1080;
  config.frameRateLimit = 25;
  config.bitrateLimit = 4096;
  config.quality = 4;
  config.hasRateControl = true;
  return config;
}

struct SetCase {
  const char* name;
  VSStreamBlock stream;
  int bitrate;
  int frameRate;
  // True is expected for rate control 2 alone; modes 1 and 3 leave it false.
  bool constant;
  float quality;
};

class ApplySettings : public ::testing::TestWithParam<SetCase> {};

TEST_P(ApplySettings, EachRateControlWritesItsOwnPairAndZeroKeepsTheCamerasValue) {
  onvif::VideoEncoderConfig config = CameraConfig();
  ApplyStreamSettings(GetParam().stream, config);
  EXPECT_EQ(GetParam().bitrate, config.bitrateLimit);
  EXPECT_EQ(GetParam().frameRate, config.frameRateLimit);
  EXPECT_EQ(GetParam().constant, config.constantBitRate);
  EXPECT_FLOAT_EQ(GetParam().quality, config.quality);
}

// The block is zeroed first, so codec, width and height stay 0 and the camera's own are kept. The
// first pair belongs to rate control 1 and the second to 2.
VSStreamBlock Stream(int rateControl, int quality, int rc1Bitrate, int rc1Fps, int rc2Bitrate, int rc2Fps) {
  VSStreamBlock s{};
  s.rateControl = rateControl;
  s.quality = quality;
  s.rc1Bitrate = rc1Bitrate;
  s.rc1FrameRate = rc1Fps;
  s.rc2Bitrate = rc2Bitrate;
  s.rc2FrameRate = rc2Fps;
  return s;
}

// The values 9999 and 9 sit in the pair that must be ignored, so a mix-up is obvious. Host quality
// 3 is written as 5, while 0 keeps the camera's 4. Mode 3 takes 12 fps from pair one but leaves
// the bitrate at 4096 and the quality at 4, although 1000 and 3 were given.
INSTANTIATE_TEST_SUITE_P(
    RateControls, ApplySettings,
    ::testing::Values(SetCase{"VariableTakesPairOne", Stream(1, 3, 2048, 20, 9999, 9), 2048, 20, false, 5},
                      SetCase{"ConstantTakesPairTwo", Stream(2, 3, 9999, 9, 3072, 15), 3072, 15, true, 5},
                      SetCase{"ConstantWithZeroPairKeepsCamera", Stream(2, 3, 0, 0, 0, 0), 4096, 25, true, 5},
                      SetCase{"QualityZeroKeepsCamera", Stream(1, 0, 2048, 20, 0, 0), 2048, 20, false, 4},
                      SetCase{"SmartStreamSetsTheFrameRateOnly", Stream(3, 3, 1000, 12, 0, 0), 4096, 12, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplySettings, CodecAndSizeChangeOnlyWhenGiven) {
  onvif::VideoEncoderConfig config = CameraConfig();
  VSStreamBlock s{};
  s.codec = kVSCodecH265Alt;
  // A width of 0 keeps the camera's 1920 even though a height is given beside it.
  s.width = 0;
  s.height = 720;
  s.rateControl = 1;
  ApplyStreamSettings(s, config);
  EXPECT_EQ(onvif::VideoEncoding::H265, config.encoding);
  EXPECT_EQ("H265", config.encodingText);
  EXPECT_EQ(1920, config.width);
  // The same configuration is used again, so the value to be kept is now the H265 written by the
  // first call.
  s.codec = 99;
  ApplyStreamSettings(s, config);
  EXPECT_EQ("H265", config.encodingText) << "an unknown codec keeps the camera's";
}

struct ReadCase {
  const char* name;
  bool rateControl;
  bool constant;
  int expected;
};

class ReadSettings : public ::testing::TestWithParam<ReadCase> {};

// Without rate control the mode reads as 0, which is neither variable nor constant.
TEST_P(ReadSettings, ConstantOnlyWhenTheCameraSaysTrue) {
  onvif::VideoEncoderConfig config = CameraConfig();
  config.hasRateControl = GetParam().rateControl;
  config.constantBitRate = GetParam().constant;
  config.govLength = 50;
  VSStreamBlock s{};
  // With true as second argument, codec and GOP are filled in although hasH264 was not set; the
  // test with false below shows the other rule.
  ReadStreamSettings(config, true, s);
  EXPECT_EQ(GetParam().expected, s.rateControl);
  EXPECT_EQ(kVSCodecH264, s.codec);
  EXPECT_EQ(50, s.gop);
  if (GetParam().expected == 1) {
    EXPECT_EQ(4096, s.rc1Bitrate);
    EXPECT_EQ(25, s.rc1FrameRate);
    // Quality is checked for variable bitrate only, and 4 is read back as 4.
    EXPECT_EQ(4, s.quality);
  }
  if (GetParam().expected == 2) {
    EXPECT_EQ(4096, s.rc2Bitrate);
    EXPECT_EQ(25, s.rc2FrameRate);
  }
}

INSTANTIATE_TEST_SUITE_P(Attributes, ReadSettings,
                         ::testing::Values(ReadCase{"NoRateControl", false, false, 0},
                                           ReadCase{"ConstantFalseIsVariable", true, false, 1},
                                           ReadCase{"ConstantTrue", true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSettings, Media1GopNeedsTheCodecBlock) {
  onvif::VideoEncoderConfig config = CameraConfig();
  config.govLength = 30;
  VSStreamBlock without{};
  // The encoding is H264 in both calls, yet without hasH264 the codec stays 0. Setting the flag is
  // all it takes for codec and GOP 30 to appear.
  ReadStreamSettings(config, false, without);
  EXPECT_EQ(0, without.codec);
  config.hasH264 = true;
  VSStreamBlock with{};
  ReadStreamSettings(config, false, with);
  EXPECT_EQ(kVSCodecH264, with.codec);
  EXPECT_EQ(30, with.gop);
}

// An index of -1 means that the token gives no camera number.
struct TokenCase {
  const char* token;
  int32_t index;
};

class TokenIndex : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenIndex, MediaProfileNumberGivesTheCameraIndex) {
  EXPECT_EQ(GetParam().index, IPCamVideo::CameraIndexOfToken(GetParam().token));
}

// The number after "media_profile" counts from 1 and the index from 0, so 3 gives 2 and 12 gives
// 11, with text before or after it allowed. "Profile_1" lacks the marker, and 99999999999 is too
// large for a 32-bit index, so both give -1.
INSTANTIATE_TEST_SUITE_P(Tokens, TokenIndex,
                         ::testing::Values(TokenCase{"Profile_1", -1}, TokenCase{"media_profile3_2", 2},
                                           TokenCase{"xmedia_profile12_0y", 11},
                                           TokenCase{"media_profile99999999999_1", -1}));

}  // namespace
