// How one stream's host settings become an ONVIF encoder configuration and back.
#include <gtest/gtest.h>

#include <cmath>

#include "core/OnvifDeviceOps.h"
#include "video/IPCamVideo.h"
#include "video/VideoSettingsOnvifStrategy.h"

namespace {

// The starting point of the tests below. The quality of 4 lies halfway between two host levels on
// purpose. The GOP, the H264 block flag and the constant bit rate are left at their defaults, and
// a test that needs them sets them itself.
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

// The stream block is the input; the other values are what the camera's configuration must hold
// afterwards.
struct SetCase {
  const char* name;
  VSStreamBlock stream;
  int bitrate;
  int frameRate;
  bool constant;
  float quality;
};

class ApplySettings : public ::testing::TestWithParam<SetCase> {};

TEST_P(ApplySettings, EachRateControlWritesItsOwnPairAndZeroKeepsTheCamerasValue) {
  onvif::VideoEncoderConfig config = CameraConfig();
  // The second argument chooses the service: false is the older media service, true is media2.
  ApplyStreamSettings(GetParam().stream, false, config);
  EXPECT_EQ(GetParam().bitrate, config.bitrateLimit);
  EXPECT_EQ(GetParam().frameRate, config.frameRateLimit);
  EXPECT_EQ(GetParam().constant, config.constantBitRate);
  EXPECT_FLOAT_EQ(GetParam().quality, config.quality);
}

// The block starts zeroed, so codec, size and GOP stay 0, which leaves the camera's values alone.
// The pairs follow in order, bitrate before frame rate.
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

// The 9999 and 9 sit in the pair that the rate control must not use, so a mix-up shows at once.
// Level 2 is written as ONVIF 7 and level 5 as ONVIF 1. With rate control 3 the 1000 is ignored,
// the camera's 4096 stays and the frame rate becomes 12.
INSTANTIATE_TEST_SUITE_P(
    RateControls, ApplySettings,
    ::testing::Values(SetCase{"VariableTakesPairOne", Stream(1, 2, 2048, 20, 9999, 9), 2048, 20, false, 7},
                      SetCase{"ConstantTakesPairTwo", Stream(2, 2, 9999, 9, 3072, 15), 3072, 15, true, 7},
                      SetCase{"ConstantWithZeroPairKeepsCamera", Stream(2, 5, 0, 0, 0, 0), 4096, 25, true, 1},
                      SetCase{"QualityZeroKeepsCamera", Stream(1, 0, 2048, 20, 0, 0), 2048, 20, false, 4},
                      // The camera's 4 reads as level 3: level 3 handed back keeps it.
                      SetCase{"TheLevelTheCameraReadsAsKeepsItsQuality", Stream(1, 3, 2048, 20, 0, 0), 2048, 20, false,
                              4},
                      SetCase{"SmartStreamSetsTheFrameRateOnly", Stream(3, 3, 1000, 12, 0, 0), 4096, 12, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplySettings, CodecAndSizeChangeOnlyWhenGiven) {
  onvif::VideoEncoderConfig config = CameraConfig();
  VSStreamBlock s{};
  // The alternative codec number must lead to the same H265 as the usual one.
  s.codec = kVSCodecH265Alt;
  // A width of 0 means not given, so 1920 stays although a height is given beside it.
  s.width = 0;
  s.height = 720;
  s.rateControl = 1;
  ApplyStreamSettings(s, false, config);
  EXPECT_EQ(onvif::VideoEncoding::H265, config.encoding);
  EXPECT_EQ("H265", config.encodingText);
  EXPECT_EQ(1920, config.width);
  // The configuration already holds H265 from the first call, so an unknown codec must leave that,
  // not the H264 it began with.
  s.codec = 99;
  ApplyStreamSettings(s, false, config);
  EXPECT_EQ("H265", config.encodingText) << "an unknown codec keeps the camera's";
}

// The expected number is the host's rate control: 0 for none, 1 for variable, 2 for constant.
struct ReadCase {
  const char* name;
  bool rateControl;
  bool constant;
  int expected;
};

class ReadSettings : public ::testing::TestWithParam<ReadCase> {};

// Read as media2, where the codec and the GOP of 50 come through although the H264 block flag was
// not set.
TEST_P(ReadSettings, ConstantOnlyWhenTheCameraSaysTrue) {
  onvif::VideoEncoderConfig config = CameraConfig();
  config.hasRateControl = GetParam().rateControl;
  config.constantBitRate = GetParam().constant;
  config.govLength = 50;
  VSStreamBlock s{};
  ReadStreamSettings(config, true, s);
  EXPECT_EQ(GetParam().expected, s.rateControl);
  EXPECT_EQ(kVSCodecH264, s.codec);
  EXPECT_EQ(50, s.gop);
  // Each rate control has its own bitrate and frame rate pair, so the values are looked for in the
  // pair that belongs to the result.
  if (GetParam().expected == 1) {
    EXPECT_EQ(4096, s.rc1Bitrate);
    EXPECT_EQ(25, s.rc1FrameRate);
    EXPECT_EQ(3, s.quality) << "ONVIF quality 4 lies between levels 3 and 4 and reads as the better one";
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

// The older service reports the GOP inside a codec block. Without the block even the codec reads
// as 0, although the encoding is filled in; with it the codec and the GOP of 30 appear.
TEST(ReadSettings, Media1GopNeedsTheCodecBlock) {
  onvif::VideoEncoderConfig config = CameraConfig();
  config.govLength = 30;
  VSStreamBlock without{};
  ReadStreamSettings(config, false, without);
  EXPECT_EQ(0, without.codec);
  config.hasH264 = true;
  VSStreamBlock with{};
  ReadStreamSettings(config, false, with);
  EXPECT_EQ(kVSCodecH264, with.codec);
  EXPECT_EQ(30, with.gop);
}

struct LevelCase {
  const char* name;
  float onvif;
  int level;
};

class HostQuality : public ::testing::TestWithParam<LevelCase> {};

// Levels 1 to 5 stand for ONVIF 9, 7, 5, 3 and 1, so a lower level is a better picture. The
// nearest level wins.
TEST_P(HostQuality, NearestLevelHalvesToTheBetterOneEndsHeld) {
  EXPECT_EQ(GetParam().level, ToHostQuality(GetParam().onvif));
}

// 8 is as far from 9 as from 7 and takes the better level 1. 4.6 is 0.4 from 5 and gives level 3;
// 6.4 is 0.6 from 7 and gives level 2. Values beyond either end stay at level 1 or 5.
INSTANTIATE_TEST_SUITE_P(
    Qualities, HostQuality,
    ::testing::Values(LevelCase{"Nine", 9, 1}, LevelCase{"Seven", 7, 2}, LevelCase{"Five", 5, 3},
                      LevelCase{"Three", 3, 4}, LevelCase{"One", 1, 5}, LevelCase{"EightBetweenOneAndTwo", 8, 1},
                      LevelCase{"FourBetweenThreeAndFour", 4, 3}, LevelCase{"TwoBetweenFourAndFive", 2, 4},
                      LevelCase{"FractionNearerFive", 4.6f, 3}, LevelCase{"FractionNearerSeven", 6.4f, 2},
                      LevelCase{"TenPastTheBest", 10, 1}, LevelCase{"HundredPastTheBest", 100, 1},
                      LevelCase{"ZeroPastTheLeast", 0, 5}, LevelCase{"NegativePastTheLeast", -3, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostQuality, EveryLevelSurvivesTheWayToOnvifAndBack) {
  // The loop counts upwards from the best level, because the best has the lowest number.
  for (int level = kBestHostQuality; level <= kLeastHostQuality; ++level)
    EXPECT_EQ(level, ToHostQuality(static_cast<float>(ToOnvifQuality(level)))) << level;
}

// A host that reads the settings and writes them back unchanged leaves every camera quality and GOP
// as it was, on either media service, whatever rate control the stream has.
TEST(ReadAndWriteBack, LeavesTheCamerasQualityAndGopAlone) {
  // Exact levels, halves, a fraction and values past both ends. A plain conversion there and back
  // would turn 4.5 into 5 and 100 into 9, so the write has to notice that the level is the one the
  // camera already reads as.
  const float qualities[] = {0, 1, 2, 3, 4, 4.5f, 5, 6, 7, 8, 9, 10, 50, 100};
  for (const bool media2 : {false, true}) {
    for (const bool constant : {false, true}) {
      for (const float quality : qualities) {
        onvif::VideoEncoderConfig camera = CameraConfig();
        camera.quality = quality;
        camera.constantBitRate = constant;
        // The older service needs the codec block before it reports a GOP, so the flag is set for
        // both services.
        camera.hasH264 = true;
        camera.govLength = 50;
        VSStreamBlock read{};
        ReadStreamSettings(camera, media2, read);
        onvif::VideoEncoderConfig written = camera;
        ApplyStreamSettings(read, media2, written);
        EXPECT_FLOAT_EQ(quality, written.quality) << "media2=" << media2 << " constant=" << constant;
        EXPECT_EQ(50, written.govLength);
        VSStreamBlock readAgain{};
        // Reading once more shows that the host sees the same level after its own write.
        ReadStreamSettings(written, media2, readAgain);
        EXPECT_EQ(read.quality, readAgain.quality);
      }
    }
  }
}

// A missing GovLength, held as 0, reads as a GOP of 1. Writing that 1 back must not give the
// camera a GovLength it never had.
TEST(ReadAndWriteBack, AMedia2ConfigurationWithoutGovLengthGetsNone) {
  onvif::VideoEncoderConfig camera = CameraConfig();
  camera.govLength = 0;
  VSStreamBlock read{};
  ReadStreamSettings(camera, true, read);
  ASSERT_EQ(1, read.gop);
  ApplyStreamSettings(read, true, camera);
  EXPECT_EQ(0, camera.govLength) << "the GOP of 1 it reads as was handed back";
}

struct GopCase {
  const char* name;
  onvif::VideoEncoding encoding;
  int gop;
  int govLength;
};

class GopWrite : public ::testing::TestWithParam<GopCase> {};

// Quality, bitrate and frame rate are passed as 0 and so keep the camera's values, which leaves
// the GOP as the only change.
TEST_P(GopWrite, TheHostsGopBecomesTheGovLengthOfH264AndH265) {
  onvif::VideoEncoderConfig config = CameraConfig();
  config.encoding = GetParam().encoding;
  config.encodingText = onvif::VideoEncodingText(GetParam().encoding);
  config.hasH264 = true;
  config.govLength = 50;
  VSStreamBlock s = Stream(1, 0, 0, 0, 0, 0);
  s.gop = GetParam().gop;
  for (const bool media2 : {false, true}) {
    // A fresh copy for each service, so the second pass does not start from the GOP the first one
    // wrote.
    onvif::VideoEncoderConfig written = config;
    ApplyStreamSettings(s, media2, written);
    EXPECT_EQ(GetParam().govLength, written.govLength) << "media2=" << media2;
  }
}

// A GOP of 0 keeps the camera's 50. JPEG has no GOP, so the 40 is ignored and the 50 stays.
INSTANTIATE_TEST_SUITE_P(Codecs, GopWrite,
                         ::testing::Values(GopCase{"H264", onvif::VideoEncoding::H264, 40, 40},
                                           GopCase{"H265", onvif::VideoEncoding::H265, 40, 40},
                                           GopCase{"ZeroKeepsTheCameras", onvif::VideoEncoding::H264, 0, 50},
                                           GopCase{"JpegHasNone", onvif::VideoEncoding::Jpeg, 40, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TokenCase {
  const char* token;
  int32_t index;
};

class TokenIndex : public ::testing::TestWithParam<TokenCase> {};

// The number after "media_profile" less one is the index: 3 gives 2 and 12 gives 11, whatever text
// stands before or after. A token without that word gives -1, and so does 99999999999, which does
// not fit in 32 bits.
TEST_P(TokenIndex, MediaProfileNumberGivesTheCameraIndex) {
  EXPECT_EQ(GetParam().index, IPCamVideo::CameraIndexOfToken(GetParam().token));
}

INSTANTIATE_TEST_SUITE_P(Tokens, TokenIndex,
                         ::testing::Values(TokenCase{"Profile_1", -1}, TokenCase{"media_profile3_2", 2},
                                           TokenCase{"xmedia_profile12_0y", 11},
                                           TokenCase{"media_profile99999999999_1", -1}));

}  // namespace
