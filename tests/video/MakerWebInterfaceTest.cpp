// A maker's camera through the video object and the device operations, against a fake of the
// maker's web interface on the ONVIF port: the capability text (filled into the host's buffer only
// when it fits) and the RaySharp clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/IRTSPClient.h"
#include "tests/webapi/MakerFake.h"
#include "video/IPCamVideo.h"
#include "webapi/JsonValue.h"
#include "webapi/TVTCGI.h"

namespace {

class IdleClient final : public IRTSPClient {
 public:
  void Reserved() override {}
  bool RTSP_Start(const char*, const char*, const char*, int, int, bool, CVistrelObjectCallback*, int) override {
    return false;
  }
  bool RTSP_Decode() override { return true; }
  bool RTSP_Stop() override { return true; }
  bool GetAudioRawData(bool) override { return true; }
  bool Control(int, void*) override { return true; }
};

constexpr const char* kStreamCaps =
    R"(<config><streamList><item><encodeTypeCaps><item>h264</item></encodeTypeCaps><resolutionCaps>)"
    R"(<item maxFrameRate="2">1280x720</item></resolutionCaps></item></streamList></config>)";

struct MakerTextFixture : ::testing::Test {
  MakerTextFixture() {
    fake.Answer("POST /GetStreamCaps", kStreamCaps);
    record.index = 1;
    record.context.deviceInfo.manufacturer = "tarnovale_6";
    record.context.deviceService.host = "127.0.0.1";
    record.context.deviceService.port = fake.Port();
    record.context.deviceService.path = "/onvif/device_service";
    record.context.userName = "admin";
    record.context.password = "secret";
    record.connectInfo.onvifPort = fake.Port();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  }

  // The text the adapter builds for kStreamCaps.
  static std::string Expected() {
    std::string text;
    TVTCGI::CapabilityTextOf(kStreamCaps, text);
    return text;
  }

  webapi_test::MakerFake fake;
  ONVIF_DEVICE_INDEX record;
  IdleClient client;
  IPCamCallback relay{&client, &record};
  std::unique_ptr<IPCamVideo> video;
};

TEST_F(MakerTextFixture, TheTextOfTheMakersAdapterFillsTheHostsBuffer) {
  webapi_test::HostTextBuffer host(4096);
  ASSERT_TRUE(video->GetIniInfo(&host.info));
  EXPECT_EQ(Expected(), host.Text());
  EXPECT_EQ(Expected().size() + 1, host.info.neededSize);
  EXPECT_EQ(1u, fake.RequestsTo("POST /GetStreamCaps").size());
}

TEST_F(MakerTextFixture, TrueOnlyWhenTheTextAndItsZeroStandInTheBuffer) {
  const std::size_t needed = Expected().size() + 1;
  webapi_test::HostTextBuffer small(needed - 1);
  EXPECT_FALSE(video->GetIniInfo(&small.info));
  EXPECT_EQ(needed, small.info.neededSize);
  EXPECT_TRUE(small.Untouched());
  for (const std::size_t size : {needed, needed + 1}) {
    webapi_test::HostTextBuffer host(size);
    EXPECT_TRUE(video->GetIniInfo(&host.info)) << size;
    EXPECT_EQ(needed, host.info.neededSize) << size;
    EXPECT_EQ(Expected(), host.Text()) << size;
  }
}

struct ClockCase {
  int offset;
  const char* zone;
};

TEST(RaySharpClock, TheCameraClockGoesThroughTheWebInterface) {
  webapi_test::MakerFake fake;
  fake.RequireDigest("POST /API/Web/Login", "secret");
  fake.Answer("POST /API/Web/Login", R"({"result":"success"})", {"X-csrftoken: 11aa", "Set-Cookie: s=22bb; path=/"});
  fake.Answer("POST /API/Login/DeviceInfo/Get", R"({"result":"success"})");
  fake.Answer("POST /API/SystemConfig/DateTime/Set", R"({"result":"success"})");
  ONVIF_DEVICE_INDEX record;
  record.context.deviceInfo.manufacturer = "RaySharp";
  record.context.deviceService.host = "127.0.0.1";
  record.context.deviceService.port = fake.Port();
  record.context.deviceService.path = "/onvif/device_service";
  record.context.userName = "admin";
  record.context.password = "secret";
  for (const ClockCase& c : {ClockCase{330, "GMT+5:30"}, ClockCase{-300, "GMT-5:00"}, ClockCase{0, "GMT0:00"}}) {
    TimeSyncInfo info{};
    info.offsetMinutes = c.offset;
    EXPECT_EQ(1, SetCameraDateTime(&record, info)) << c.offset;
    const auto writes = fake.RequestsTo("POST /API/SystemConfig/DateTime/Set");
    ASSERT_FALSE(writes.empty());
    Json::Value body;
    ASSERT_TRUE(webapi::json::Parse(writes.back().body, body));
    EXPECT_EQ(c.zone, body["data"]["time_zone"].asString());
    EXPECT_EQ("11aa", writes.back().Header("X-csrftoken"));
    EXPECT_EQ("s=22bb", writes.back().Header("Cookie"));
  }
}

}  // namespace
