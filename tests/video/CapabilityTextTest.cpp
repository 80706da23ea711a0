// The stream capability text built from ONVIF encoder configurations and options, and the choice
// of a maker's adapter by brand tag.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "video/StreamCapabilityText.h"
#include "video/VideoEncoderConfig.h"
#include "webapi/CGIAdapter.h"

namespace {

// The encoding is fixed as H264, yet the texts below list H265, H264 and MJPEG, so the written
// codecs do not follow from this field. Without a bitrate range the node leaves the bounds to the
// writer's defaults.
onvif::VideoEncoderOptions Node(std::vector<onvif::Resolution> resolutions, std::vector<float> rates,
                                onvif::IntRange bitrate = {}, bool cbr = false) {
  onvif::VideoEncoderOptions node;
  node.encodingText = "H264";
  node.resolutions = std::move(resolutions);
  node.frameRatesSupported = std::move(rates);
  node.bitrate = bitrate;
  node.constantBitRateSupported = cbr;
  return node;
}

onvif::VideoEncoderConfig Config(int width, int height, int fps, int bitrate) {
  onvif::VideoEncoderConfig config;
  config.encodingText = "H264";
  config.width = width;
  config.height = height;
  config.frameRateLimit = fps;
  config.bitrateLimit = bitrate;
  return config;
}

// The comparison covers the whole text, so the order of the lines, their separators and the final
// newline are all pinned.
TEST(CapabilityText, OneResolutionGivesEveryLineInItsOrder) {
  // The 2048 given here appears nowhere in the expected text: with options present, their 64 to
  // 8192 gives the bitrate bounds.
  const Media2EncoderConfig config({Config(1280, 720, 25, 2048)});
  const Media2EncoderConfigOptions options({Node({{1280, 720}}, {25, 15}, {64, 8192})});
  const std::string golden =
      "nCam=1\n"
      "StreamTotal=1\n"
      "Stream00.CodecType=H265,H264,MJPEG\n"
      "Stream00.ResolutionType=1280x720\n"
      "Stream00.1280x720=1280x720\n"
      "Stream00.H265.Resolution=1280x720\n"
      "Stream00.H264.Resolution=1280x720\n"
      "Stream00.MJPEG.Resolution=1280x720\n"
      "Stream00.H265.Resolution.Ratio=16_9\n"
      "Stream00.H265.Resolution.Ratio.16_9=1280x720\n"
      "Stream00.H264.Resolution.Ratio=16_9\n"
      "Stream00.H264.Resolution.Ratio.16_9=1280x720\n"
      "Stream00.MJPEG.Resolution.Ratio=16_9\n"
      "Stream00.MJPEG.Resolution.Ratio.16_9=1280x720\n"
      "Stream00.All.1280x720.FPS=25,15\n"
      "Stream00.GOP=1,120\n"
      "Stream00.RateControl.H265=VBR,CBR,SmartStreaming\n"
      "Stream00.RateControl.H264=VBR,CBR,SmartStreaming\n"
      "Stream00.RateControl.MJPEG=VBR,CBR,SmartStreaming\n"
      "VBR.H265.1280x720.Bitrate=64,8192\n"
      "VBR.H264.1280x720.Bitrate=64,8192\n"
      "VBR.MJPEG.1280x720.Bitrate=64,8192\n"
      "CBR.H265.1280x720.Bitrate=64,8192\n"
      "CBR.H264.1280x720.Bitrate=64,8192\n"
      "CBR.MJPEG.1280x720.Bitrate=64,8192\n";
  EXPECT_EQ(golden, WriteCapabilityText(config, &options));
}

// One configuration but three resolutions go in, both lists out of order. StreamTotal=3 therefore
// counts resolutions, not configurations, and each stream checked repeats the full sorted list.
TEST(CapabilityText, ResolutionsLargerFirstFrameRatesLargerFirstOneStreamPerResolution) {
  const Media2EncoderConfig config({Config(1920, 1080, 25, 4096)});
  const Media2EncoderConfigOptions options({Node({{640, 480}, {1920, 1080}, {1280, 720}}, {25, 30, 15})});
  const std::string text = WriteCapabilityText(config, &options);
  EXPECT_NE(std::string::npos, text.find("StreamTotal=3\n"));
  EXPECT_NE(std::string::npos, text.find("Stream00.ResolutionType=1920x1080,1280x720,640x480\n"));
  EXPECT_NE(std::string::npos, text.find("Stream02.ResolutionType=1920x1080,1280x720,640x480\n"));
  EXPECT_NE(std::string::npos, text.find("Stream01.All.640x480.FPS=30,25,15\n"));
  EXPECT_NE(std::string::npos, text.find("VBR.H264.1920x1080.Bitrate=16,2048\n")) << "default bounds";
  // A separator written as a comma and a space, between sizes or between rates, would fail here.
  EXPECT_EQ(std::string::npos, text.find(' '));
}

TEST(CapabilityText, OptionsBitrateRangeReplacesOnlyBoundsAboveZero) {
  const Media2EncoderConfig config({Config(1920, 1080, 25, 4096)});
  // The lower bound 0 is not above zero, so the default 16 stays, while 8192 takes the place of
  // the default 2048.
  const Media2EncoderConfigOptions options({Node({{1920, 1080}}, {25}, {0, 8192})});
  EXPECT_NE(std::string::npos, WriteCapabilityText(config, &options).find("CBR.MJPEG.1920x1080.Bitrate=16,8192\n"));
}

// The null options pointer makes the writer work from the configurations alone.
TEST(CapabilityText, WithoutOptionsTheConfigurationGivesSizesRateAndBitrateMaximum) {
  // The 0x0 entry gives no stream, hence a total of 2. The rate of 20 and the maximum of 6144 are
  // shared by the sizes: 640x360 is written with both, although its own configuration says 15 and
  // 512.
  const Media2EncoderConfig config({Config(1920, 1080, 20, 6144), Config(640, 360, 15, 512), Config(0, 0, 1, 1)});
  const std::string text = WriteCapabilityText(config, nullptr);
  EXPECT_NE(std::string::npos, text.find("StreamTotal=2\n"));
  EXPECT_NE(std::string::npos, text.find("Stream00.All.640x360.FPS=20\n"));
  EXPECT_NE(std::string::npos, text.find("VBR.H265.640x360.Bitrate=16,6144\n"));
}

// The two nodes overlap on purpose. 640x360 stands in both and comes out once, and 0x10 is dropped
// for its zero width. The rate 12.5 is cut to 12 and the rate 0 is dropped.
TEST(EncoderConfigOptions, NodesAreMergedSortedAndStrippedOfDuplicates) {
  const Media2EncoderConfigOptions options({Node({{1280, 720}, {640, 360}, {0, 10}}, {30, 25}, {32, 4096}, false),
                                            Node({{640, 360}, {1920, 1080}}, {25, 12.5f, 0}, {0, 16384}, true)});
  // The sizes come out smallest first here, the reverse of the order the capability text prints.
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((ResolutionList{{640, 360}, {1280, 720}, {1920, 1080}}), options.GetResolutions());
  EXPECT_EQ((std::vector<int>{30, 25, 12}), options.GetFrameRates());
  // The second node's minimum of 0 does not count, so 32 stays; the maximum is the larger of 4096
  // and 16384.
  EXPECT_EQ((std::pair<int, int>{32, 16384}), options.GetBitrateRange());
  // One node that supports a constant bit rate is enough.
  EXPECT_TRUE(options.IsConstantBitRateSupported());
}

TEST(EncoderConfigOptions, RatesAnIntCannotHoldAreDropped) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // 2147483648 is 2^31, one more than a 32-bit int holds, and 2147483520 is the largest float
  // below it. Converting a float outside the range of int is undefined behaviour, so the range
  // must be checked before the conversion. The 0.5 would become 0 and is dropped like the negative
  // rate.
  const Media2EncoderConfigOptions options({Node({{640, 360}}, {1e10f, 2147483648.0f, 2147483520.0f, kNaN, -5, 0.5f, 25,
                                                                -std::numeric_limits<float>::infinity()})});
  EXPECT_EQ((std::vector<int>{2147483520, 25}), options.GetFrameRates());
}

TEST(EncoderConfig, FactoriesMakeMedia2ObjectsOnly) {
  const std::vector<onvif::VideoEncoderConfig> configs;
  const std::vector<onvif::VideoEncoderOptions> options;
  EXPECT_EQ(nullptr, CreateVideoEncoderConfig(kMediaVersion1, &configs));
  EXPECT_EQ(nullptr, CreateVideoEncoderConfig(kMediaVersion2, nullptr));
  // An empty list still makes an object, which answers with fallback values; only a null list or
  // version 1 gives no object.
  auto empty = CreateVideoEncoderConfig(kMediaVersion2, &configs);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ("Unknown", empty->GetEncoding());
  EXPECT_EQ(30, empty->GetFrameRateLimit());
  EXPECT_EQ(4096, empty->GetBitrateLimit());
  // Unlike the configuration factory, the options factory answers version 1 with an object, one
  // that reports no resolutions. Version 3 gets null.
  auto media1 = CreateVideoEncoderConfigOptions(kMediaVersion1, &options);
  ASSERT_NE(nullptr, media1);
  EXPECT_TRUE(media1->GetResolutions().empty());
  EXPECT_EQ(nullptr, CreateVideoEncoderConfigOptions(3, &options));
}

struct BrandCase {
  const char* name;
  const char* tag;
  CGIMaker maker;
  bool built;  // the maker's adapter is part of this build
};

class AdapterChoice : public ::testing::TestWithParam<BrandCase> {};

// The look-up and the factory are checked separately: the factory is given the expected maker, so
// a wrong look-up cannot hide a missing adapter.
TEST_P(AdapterChoice, BrandTagNamesItsMaker) {
  EXPECT_EQ(GetParam().maker, CGIMakerOfBrand(GetParam().tag));
  EXPECT_EQ(GetParam().built, CreateCGIAdapter(GetParam().maker) != nullptr);
}

// The rows mix upper and lower case because tags match in any case. The last row adds a suffix to
// a known tag and must find no maker, so the whole tag has to match. For None the factory returns
// null.
INSTANTIATE_TEST_SUITE_P(Brands, AdapterChoice,
                         ::testing::Values(BrandCase{"Tvt6", "tarnovale_6", CGIMaker::TVT, true},
                                           BrandCase{"Tvt10AnyCase", "TARNOVALE_10", CGIMaker::TVT, true},
                                           BrandCase{"Milesight", "tarnovale_7", CGIMaker::Milesight, true},
                                           BrandCase{"Ability", "Tarnovale_8", CGIMaker::Ability, true},
                                           BrandCase{"RaySharp", "tarnovale_9", CGIMaker::RaySharp, true},
                                           BrandCase{"Uniview2", "tarnovale_2", CGIMaker::Uniview, true},
                                           BrandCase{"Uniview", "UNIVIEW", CGIMaker::Uniview, true},
                                           BrandCase{"Lilin", "tarnovale_11", CGIMaker::Lilin, true},
                                           BrandCase{"Bosch", "Bosch", CGIMaker::None, false},
                                           BrandCase{"UniviewSubstring", "uniview-x", CGIMaker::None, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
