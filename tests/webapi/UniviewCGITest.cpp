// The Uniview adapter against a LAPI camera: the capability text against its golden file, reading
// and writing the stream settings, and the time synchronisation mode.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/webapi/FakeLapiCamera.h"
#include "webapi/JsonValue.h"
#include "webapi/UniviewCGI.h"

using namespace webapi_test;

namespace {

// StreamCapabilityNum says 3 but the list holds two entries, and only the second brings a
// resolution list of its own. The order of the video modes matters to the write test, which picks
// by index: 1920x1080 at 30 and at 25 come first, then 1280x720 at 30 at index 2.
constexpr const char* kCapabilities =
    R"({"StreamCapabilityNum":3,"VideoModeNum":3,"VideoModeInfoList":[)"
    R"({"Resolution":{"Width":1920,"Height":1080},"FrameRate":30},)"
    R"({"Resolution":{"Width":1920,"Height":1080},"FrameRate":25},)"
    R"({"Resolution":{"Width":1280,"Height":720},"FrameRate":30}],)"
    R"("StreamCapabilityList":[{"MaxFrameRate":3},{"MaxFrameRate":2,"ResolutionNum":2,"ResolutionCapabilityList":[)"
    R"({"Width":640,"Height":480},{"Width":320,"Height":240}]}]})";

// Stream 1 is disabled and has little more than a codec, which tests both skipping it on a read
// and switching it on in a write. Stream 2 combines BitRateType 0 with SmartEncodeMode 1 to show
// which of them decides.
constexpr const char* kStreams =
    R"({"Num":3,"VideoStreamInfos":[)"
    R"({"ID":0,"Enabled":1,"VideoEncodeInfo":{"EncodeFormat":2,"Resolution":{"Width":1920,"Height":1080},"IFrameInterval":50,)"
    R"("BitRateType":1,"SmartEncodeMode":0,"ImageQuality":3,"FrameRate":25,"BitRate":4096}},)"
    R"({"ID":1,"Enabled":0,"VideoEncodeInfo":{"EncodeFormat":1}},)"
    R"({"ID":2,"Enabled":1,"VideoEncodeInfo":{"EncodeFormat":0,"Resolution":{"Width":640,"Height":360},"IFrameInterval":10,)"
    R"("BitRateType":0,"SmartEncodeMode":1,"FrameRate":15,"BitRate":512}}]})";

using Docs = std::map<std::string, std::string>;

std::string Golden(const std::string& name) {
  // Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that
  // cannot be opened gives an empty string, and the comparison then fails instead of this
  // function.
  std::ifstream in(std::string(VISTREL_WEBAPI_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

UniviewCGI Adapter(const FakeLapiCamera& camera) {
  UniviewCGI adapter;
  adapter.SetConnection("127.0.0.1", camera.Port(), FakeLapiCamera::kUser, FakeLapiCamera::kPassword);
  return adapter;
}

// Parses what the camera holds at the time of the call, so after a PUT the tests can check single
// members without depending on spacing or member order.
Json::Value Stored(FakeLapiCamera& camera, const char* path) {
  Json::Value value;
  webapi::json::Parse(camera.Resources().Document(path), value);
  return value;
}

}  // namespace

TEST(UniviewCGI, CapabilityTextEqualsTheGoldenFile) {
  FakeLapiCamera camera(Docs{{kCaps, kCapabilities}});
  UniviewCGI adapter = Adapter(camera);
  // Filled with a non-zero byte so that the ending zero has to come from the adapter; a zeroed
  // buffer would hide its absence.
  std::vector<char> buffer(8192, '\x7f');
  ProfileInfoBuffer info{};
  info.buffer = buffer.data();
  info.bufferSize = static_cast<std::uint32_t>(buffer.size());
  ASSERT_TRUE(adapter.GetProfileInfo(&info));
  const std::string text(buffer.data());
  EXPECT_EQ(text, Golden("uniview_capability.txt"));
  EXPECT_EQ(info.neededSize, text.size() + 1);

  // A buffer of exactly the needed size holds the text and its ending zero.
  std::vector<char> exact(info.neededSize, '\x7f');
  ProfileInfoBuffer tight{};
  tight.buffer = exact.data();
  tight.bufferSize = info.neededSize;
  EXPECT_TRUE(adapter.GetProfileInfo(&tight));
  EXPECT_EQ(tight.neededSize, info.neededSize);
  EXPECT_EQ(std::string(exact.data()), text);
}

TEST(UniviewCGI, CapabilitiesWithoutDataStillDescribeTwoStreams) {
  FakeLapiCamera camera(Docs{{kCaps, "{}"}});
  // The literal null replaces the empty object, so the adapter gets valid JSON that holds no
  // members at all.
  camera.Resources().SetDocument(kCaps, "null");
  UniviewCGI adapter = Adapter(camera);
  std::vector<char> buffer(4096);
  ProfileInfoBuffer info{};
  info.buffer = buffer.data();
  info.bufferSize = 4096;
  ASSERT_TRUE(adapter.GetProfileInfo(&info));
  const std::string text(buffer.data());
  // With no data the resolution keys are still written, only with empty values, and each of the
  // two streams gets a frame rate limit of 30.
  EXPECT_NE(text.find("Stream01.ResolutionType=\n"), std::string::npos);
  EXPECT_NE(text.find("Stream00.H264.Resolution.Ratio=\n"), std::string::npos);
  const std::size_t first = text.find("CBR.FPS.LAYER=30\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("CBR.FPS.LAYER=30\n", first + 1), std::string::npos);  // one per stream

  // An array is valid JSON as well but of the wrong shape, and unlike null it makes the call fail.
  camera.Resources().SetDocument(kCaps, "[1]");
  EXPECT_FALSE(adapter.GetProfileInfo(&info));
}

TEST(UniviewCGI, ReadingFillsEnabledStreamsAtTheirOwnIndex) {
  FakeLapiCamera camera(Docs{{kDetail, kStreams}});
  UniviewCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  // A marker in the entry of the disabled stream, checked after the read.
  settings.streams[1].width = 77;
  ASSERT_TRUE(adapter.GetVideoSetting(&settings));
  // Counts the enabled streams, IDs 0 and 2, and is not the highest index plus one: entry 2 is
  // filled although the count is 2.
  EXPECT_EQ(settings.streamCount, 2);
  const VendorStreamEntry& main = settings.streams[0];
  EXPECT_EQ(main.codec, 1);  // EncodeFormat 2 is H.265
  EXPECT_EQ(main.width, 1920);
  EXPECT_EQ(main.gop, 50);
  EXPECT_EQ(main.rateControl, 1);
  EXPECT_EQ(main.quality, 4);  // camera quality 3
  EXPECT_EQ(main.rc1FrameRate, 25);
  // The camera has a single bitrate, and it is also found in the rc2 field although this stream's
  // rate control is 1.
  EXPECT_EQ(main.rc2Bitrate, 4096);
  EXPECT_EQ(settings.streams[1].width, 77);  // a disabled stream keeps its entry
  EXPECT_EQ(settings.streams[2].codec, 2);   // EncodeFormat 0 reads as MJPEG
  // SmartEncodeMode 1 wins over BitRateType 0 and gives rate control 3.
  EXPECT_EQ(settings.streams[2].rateControl, 3);
}

TEST(UniviewCGI, SelectorOneFallsBackToChannelZeroWithoutChannelDetails) {
  FakeLapiCamera camera(Docs{{kDetail, kStreams}, {kDetail1, R"({"VideoStreamInfos":[]})"}});
  UniviewCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  settings.selector = 1;
  ASSERT_TRUE(adapter.GetVideoSetting(&settings));
  EXPECT_EQ(settings.streamCount, 2);
  // The last request is the channel 0 document, so the empty stream list of channel 1 led to a
  // second read and not to a result with no streams.
  EXPECT_EQ(camera.Answered().back(), std::string("GET ") + kDetail);
}

TEST(UniviewCGI, WritingEditsTheDocumentAndPicksTheLastModeThatFits) {
  FakeLapiCamera camera(Docs{{kDetail, kStreams},
                             {kCaps, kCapabilities},
                             {kMode, R"({"Resolution":{"Width":1920,"Height":1080},"FrameRate":30})"}});
  UniviewCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  settings.streamCount = 3;
  settings.streams[0] = {1280, 720, 0, 25, 1, 2, 6144, 25, 0, 0, 0, 0};  // H.264 VBR, quality 2, smaller
  // Asks for MJPEG with rate control 1 and 12 frames in the rc2 pair. The adapter turns this into
  // rate control 2 and 5 frames, in the caller's block as well as in the document, so the block
  // must be writable.
  settings.streams[1] = {0, 0, 2, 0, 1, 1, 0, 0, 0, 12, 0, 0};           // MJPEG
  settings.streams[2] = {0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 300, 10};         // smart
  ASSERT_TRUE(adapter.SetVideoSetting(&settings));
  EXPECT_EQ(settings.streams[1].rateControl, 2);  // the block itself is changed for MJPEG
  EXPECT_EQ(settings.streams[1].rc2FrameRate, 5);

  const Json::Value streams = Stored(camera, kDetail)["VideoStreamInfos"];
  const Json::Value& main = streams[0]["VideoEncodeInfo"];
  // The two sides number codecs differently: H.264 is 0 in the block and 1 in EncodeFormat, H.265
  // is 1 and 2, MJPEG is 2 and 0.
  EXPECT_EQ(main["EncodeFormat"].asInt(), 1);
  EXPECT_EQ(main["ImageQuality"].asInt(), 7);
  EXPECT_EQ(main["BitRate"].asInt(), 6144);
  EXPECT_EQ(main["IFrameInterval"].asInt(), 25);
  // This stream was disabled in the camera's document, so the write itself has switched it on.
  EXPECT_EQ(streams[1]["Enabled"].asInt(), 1);
  EXPECT_EQ(streams[1]["VideoEncodeInfo"]["EncodeFormat"].asInt(), 0);
  EXPECT_EQ(streams[1]["VideoEncodeInfo"]["FrameRate"].asInt(), 5);
  EXPECT_EQ(streams[2]["Enabled"].asInt(), 1);  // already on; only the first two are forced
  EXPECT_EQ(streams[2]["VideoEncodeInfo"]["SmartEncodeMode"].asInt(), 1);
  EXPECT_EQ(streams[2]["VideoEncodeInfo"]["BitRate"].asInt(), 300);

  // The size changed and 25 frames differ from the mode's 30: the highest-index mode that holds
  // 1280x720 at 25 or more is put.
  const std::string mode = camera.Resources().Document(kMode);
  // All three modes are large and fast enough for 1280x720 at 25, so the last one, index 2, is
  // taken. The text is compared exactly because the numbers go out as quoted strings with this
  // spacing, which a parsed comparison could miss.
  EXPECT_EQ(mode, R"({"Resolution":{"Width":"1280", "Height":"720"}, "FrameRate":"30"})");
  const std::vector<std::string> answered = camera.Answered();
  // Three documents are read, then the mode and the stream settings are written. The stream
  // settings must be the last PUT, after the mode change.
  ASSERT_GE(answered.size(), 5u);
  EXPECT_EQ(answered.back(), std::string("PUT ") + kDetail);
}

TEST(UniviewCGI, ABlockOfTheCamerasOwnSizeNeedsNoModeChange) {
  // The block asks for 2560x1440 at 25 while the mode reads 2592x1944 at 25. The numbers differ,
  // yet no mode change may follow, and no capability document is provided either.
  FakeLapiCamera camera(
      Docs{{kDetail, kStreams}, {kMode, R"({"Resolution":{"Width":2592,"Height":1944},"FrameRate":25})"}});
  UniviewCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  settings.streamCount = 1;
  settings.streams[0] = {2560, 1440, 1, 0, 2, 0, 0, 0, 2048, 25, 0, 0};
  ASSERT_TRUE(adapter.SetVideoSetting(&settings));
  // Comparing the full list fixes the order as well as the absence of a capability read or a mode
  // PUT.
  EXPECT_EQ(camera.Answered(), (std::vector<std::string>{std::string("GET ") + kDetail, std::string("GET ") + kMode,
                                                         std::string("PUT ") + kDetail}));
}

TEST(UniviewCGI, TimeSyncModeIsPutAsModeFive) {
  FakeLapiCamera camera(Docs{});
  UniviewCGI adapter = Adapter(camera);
  EXPECT_TRUE(adapter.SetTimeSyncMode());
  EXPECT_EQ(camera.Resources().Document("/LAPI/V1.0/System/Time/SyncMode"), "{\"Mode\":5}");
  // The adapter's first Digest answer counts from 1.
  const auto sent = camera.Requests();
  // The first request goes out without an answer to any challenge and is refused; the second
  // repeats it with the Digest header, so the checks below look at index 1.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].Header("Authorization").find("nc=00000001"), std::string::npos);
  EXPECT_EQ(sent[1].body, "{\"Mode\":5}");

  // Nothing is expected to listen on port 1, so this covers a refused connection, which has to
  // come back as false.
  UniviewCGI nowhere;
  nowhere.SetConnection("127.0.0.1", 1, "a", "b");
  EXPECT_FALSE(nowhere.SetTimeSyncMode());
}

namespace {

struct FrameRateCase {
  const char* name;
  std::string announced;  // the camera's MaxFrameRate
  std::string fps;        // the FPS line's list
};

std::string FpsList(int highest) {
  std::string list;
  for (int rate = highest; rate >= 1; --rate) list += std::to_string(rate) + (rate > 1 ? "," : "");
  return list;
}

// The list of the first FPS line of stream 0, and how long the capability text took.
std::string FirstFpsList(const std::string& maxFrameRate, std::chrono::milliseconds& took, std::size_t& size) {
  const std::string capabilities =
      R"({"VideoModeNum":1,"VideoModeInfoList":[{"Resolution":{"Width":1920,"Height":1080}}],)"
      R"("StreamCapabilityList":[{"MaxFrameRate":)" +
      maxFrameRate + R"(}]})";
  FakeLapiCamera camera(Docs{{kCaps, capabilities}});
  UniviewCGI adapter = Adapter(camera);
  std::vector<char> buffer(65536);
  ProfileInfoBuffer info{};
  info.buffer = buffer.data();
  info.bufferSize = static_cast<std::uint32_t>(buffer.size());
  const auto start = std::chrono::steady_clock::now();
  if (!adapter.GetProfileInfo(&info)) return "<no text>";
  took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  size = info.neededSize;
  const std::string text(buffer.data());
  const std::string key = "Stream00.All.1920x1080.FPS=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "<no line>";
  return text.substr(at + key.size(), text.find('\n', at) - at - key.size());
}

}  // namespace

TEST(UniviewCGI, FrameRateListsAreBoundedWhateverTheCameraAnnounces) {
  const FrameRateCase cases[] = {
      {"LargestInteger", "2147483647", FpsList(1000)},
      {"JustPastTheBound", "1001", FpsList(1000)},
      {"AtTheBound", "1000", FpsList(1000)},
      {"Ordinary", "3", "3,2,1"},
      {"Zero", "0", ""},
      {"MinusOne", "-1", ""},
      {"SmallestInteger", "-2147483648", ""},
  };
  for (const auto& c : cases) {
    std::chrono::milliseconds took{0};
    std::size_t size = 0;
    EXPECT_EQ(c.fps, FirstFpsList(c.announced, took, size)) << c.name;
    EXPECT_LT(took.count(), 1000) << c.name;
    EXPECT_LT(size, 65536u) << c.name;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "peak resident memory in KiB";
}
