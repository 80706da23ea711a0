// Settings the host reads and writes through the real plug-in against camera-sim: what is written
// back unchanged leaves the camera as it was, what is changed reads back changed at once, and a
// stream the host started through GetRawData keeps its one RTSP session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/video/VideoRun.h"

namespace {

// The simulator logs RTSP methods beside the ONVIF operations, so "RTSP SETUP" can be counted the
// same way.
size_t CountOf(const CameraSim& sim, const std::string& operation) {
  size_t count = 0;
  for (const auto& line : sim.RequestLog()) count += line["operation"].asString() == operation ? 1 : 0;
  return count;
}

// Counts occurrences that do not overlap. The part must not be empty: the search moves on by its
// length and would find the same place for ever.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Two streams whose ONVIF qualities lie between host levels (4) and on one (5), with their own GOPs.
constexpr const char* kProfiles =
    R"("profiles":[{"token":"Profile_1","quality":4,"gov_length":50},
                   {"token":"Profile_2","width":640,"height":360,"bitrate_kbps":512,"quality":5,"gov_length":25}])";

struct MediaCase {
  const char* name;
  bool media2;
};

class StreamSettingsRoundTrip : public ::testing::TestWithParam<MediaCase> {
 protected:
  // The profiles constant holds a bare key and its array, so the braces and the media2 switch are
  // added here to make one JSON object.
  std::string ScenarioText() const {
    return std::string("{") + kProfiles + ",\"media2\":" + (GetParam().media2 ? "true" : "false") + "}";
  }
  // The name under which the simulator logs the requests of the service in use; the writes are
  // looked up by it.
  const char* Service() const { return GetParam().media2 ? "media2" : "media"; }
};

TEST_P(StreamSettingsRoundTrip, WrittenBackUnchangedReadsBackIdenticallyFieldByField) {
  TempScenario scenario(ScenarioText());
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const auto lines = VideoLines(sim, "extend id=328; writeback; extend id=328; writeback; extend id=328", &run);
  ASSERT_EQ(5u, lines.size()) << run.stderrText;
  const Json::Value& first = lines[0];
  ASSERT_EQ(1, first["result"].asInt()) << run.stderrText;
  ASSERT_EQ(2, first["count"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(1, lines[3]["result"].asInt()) << run.stderrText;
  // Half the line index is the number of writes before that read: 2 gives 1 and 4 gives 2.
  for (const size_t again : {size_t{2}, size_t{4}}) {
    ASSERT_EQ(1, lines[again]["result"].asInt());
    ASSERT_EQ(first["streams"].size(), lines[again]["streams"].size());
    for (Json::ArrayIndex k = 0; k < first["streams"].size(); ++k) {
      for (const auto& field : first["streams"][k].getMemberNames()) {
        EXPECT_EQ(first["streams"][k][field], lines[again]["streams"][k][field])
            << "stream " << k << " " << field << " after write " << again / 2;
      }
    }
  }
  // Level 3 stands for ONVIF 5 and level 4 for ONVIF 3. A camera quality of 4 is equally far from
  // both, and converting level 3 straight back would send 5, which the request check below would
  // catch.
  EXPECT_EQ(3, first["streams"][0]["quality"].asInt()) << "ONVIF 4 lies between levels 3 and 4: the better one";
  EXPECT_EQ(3, first["streams"][1]["quality"].asInt()) << "ONVIF 5 is level 3";
  // The writes went out and carried the camera's own qualities and GOPs.
  const auto writes = Requests(sim, Service(), "SetVideoEncoderConfiguration");
  // Two write-backs of two streams each make four requests.
  ASSERT_EQ(4u, writes.size());
  for (const auto& write : writes) {
    const std::string body = write["body"].asString();
    // The configuration token tells which stream a request belongs to, so the check does not
    // depend on the order of the writes.
    const bool main = body.find("VideoEncoderConfig_1") != std::string::npos;
    EXPECT_NE(std::string::npos, body.find(main ? "Quality>4<" : "Quality>5<")) << body;
    const std::string gop = main ? "50" : "25";
    // Media2 carries the GOP as an attribute, GovLength="50", and the older media service as an
    // element, GovLength>50<, so the text searched for depends on the service.
    EXPECT_NE(std::string::npos, body.find(GetParam().media2 ? "GovLength=\"" + gop + "\"" : "GovLength>" + gop + "<"))
        << body;
  }
}

// The scenario gives this stream a GOP of 50, so a 40 in the read can only come from the write.
TEST_P(StreamSettingsRoundTrip, AGopWrittenReadsBack) {
  TempScenario scenario(ScenarioText());
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const auto lines =
      VideoLines(sim, "extend id=327 stream=0 rc=1 codec=6 width=1920 height=1080 gop=40; extend id=328", &run);
  ASSERT_EQ(2u, lines.size()) << run.stderrText;
  EXPECT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  ASSERT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(40, lines[1]["streams"][0]["gop"].asInt());
  EXPECT_EQ(25, lines[1]["streams"][1]["gop"].asInt()) << "the other stream keeps its GOP";
}

INSTANTIATE_TEST_SUITE_P(Media, StreamSettingsRoundTrip,
                         ::testing::Values(MediaCase{"Media1", false}, MediaCase{"Media2", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first read is there to fill the cache. Without it the last read would have to ask the camera
// anyway, and a set that left a stale 50 behind would go unnoticed.
TEST(CameraAttributesAfterASet, BrightnessReadsAsSetAtOnce) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  HostRun run;
  const auto lines =
      VideoLines(sim, "extend id=91 attr=2; extend id=92 attr=2 kind=0 current=80; extend id=91 attr=2", &run);
  ASSERT_EQ(3u, lines.size()) << run.stderrText;
  EXPECT_EQ(50, lines[0]["attribute"]["current"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt());
  EXPECT_EQ(1, lines[2]["result"].asInt());
  EXPECT_EQ(80, lines[2]["attribute"]["current"].asInt()) << "the read within five seconds of the set";
}

// The fault makes the camera refuse the set, so the cache must not take over the requested 80. One
// GetOptions request for two reads shows that the 50 was kept rather than fetched again.
TEST(CameraAttributesAfterASet, AFailedSetKeepsTheCachedValue) {
  TempScenario scenario(R"({"faults":{"SetImagingSettings":{}}})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const auto lines = VideoLines(sim, "extend id=91 attr=2; extend id=92 attr=2 kind=0 current=80; extend id=91 attr=2");
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(0, lines[1]["result"].asInt());
  EXPECT_EQ(50, lines[2]["attribute"]["current"].asInt());
  EXPECT_EQ(1u, Requests(sim, "imaging", "GetOptions").size()) << "the second read came from the cache";
}

// Each camera has its own log, so the single call can serve as the measure for the three calls.
TEST(GetRawDataStart, ThreeCallsKeepOneRtspSession) {
  CameraSim once({"--auth", "any"});
  CameraSim thrice({"--auth", "any"});
  ASSERT_TRUE(once.Ready());
  ASSERT_TRUE(thrice.Ready());
  const auto single = VideoLines(once, "rawdata; sleep ms=1500");
  HostRun run;
  // The pause lets the first call's stream get going, so that the two calls after it meet a
  // running stream.
  const auto lines = VideoLines(thrice, "rawdata; sleep ms=1500; rawdata; rawdata", &run);
  ASSERT_EQ(2u, single.size());  // the sleep prints its line too
  ASSERT_EQ(4u, lines.size()) << run.stderrText;
  EXPECT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  // The expected number is taken from the single call instead of being written down, because a
  // session may need one SETUP per track. The check above zero keeps two empty logs from passing
  // as equal.
  const size_t setups = CountOf(once, "RTSP SETUP");
  ASSERT_GT(setups, 0u);
  EXPECT_EQ(setups, CountOf(thrice, "RTSP SETUP")) << "the later calls decode the running stream";
  EXPECT_EQ(Requests(once, "media2", "GetStreamUri").size(), Requests(thrice, "media2", "GetStreamUri").size());
  // The log separates the two paths through GetRawData: the stop message belongs to the call that
  // starts the stream, the decode message to the calls that find it running.
  EXPECT_EQ(1u, Occurrences(run.stderrText, "[ONVIF_64] GetRawData: Stream stop ")) << "one start";
  EXPECT_EQ(2u, Occurrences(run.stderrText, "[ONVIF_64] RTSP_Decode\n")) << "then two decodes";
}

// A camera that routes by path: media2 only at its own address, a fault at any other.
TEST(Media2AtItsOwnAddress, SettingsAndCapabilityTextComeFromTheMedia2Service) {
  TempScenario scenario(R"({"own_path_only":["media2"]})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  // The second camera has no path rule and supplies the text to compare with.
  CameraSim reference({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(reference.Ready());
  HostRun run;
  const auto lines = VideoLines(sim, "extend id=328; extend id=335", &run);
  const auto expected = VideoLines(reference, "extend id=335");
  ASSERT_EQ(2u, lines.size()) << run.stderrText;
  ASSERT_EQ(1u, expected.size());
  EXPECT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(2, lines[0]["count"].asInt());
  EXPECT_EQ(1920, lines[0]["streams"][0]["width"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(expected[0]["text"].asString(), lines[1]["text"].asString()) << "the camera's own options";
  // The bounds 32 and 16384 differ from the writer's defaults of 16 and 2048, so they show that
  // the camera's options were really read.
  EXPECT_NE(std::string::npos, lines[1]["text"].asString().find("VBR.H264.1920x1080.Bitrate=32,16384\n"));
  // The log also holds other services' requests, so the path is checked for media2 alone.
  for (const auto& line : sim.RequestLog()) {
    if (line["service"].asString() == "media2") {
      EXPECT_EQ("/onvif/media2_service", line["path"].asString()) << line["operation"].asString();
    }
  }
}

}  // namespace
