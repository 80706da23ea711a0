// A maker's camera through the video object and the device operations, against a fake of the
// maker's web interface on the ONVIF port: the capability text (filled into the host's buffer only
// when it fits) and the RaySharp clock; an Ability camera's orientation and sensor values on its web
// port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/IRTSPClient.h"
#include "tests/webapi/FakeAbilityCamera.h"
#include "tests/webapi/MakerFake.h"
#include "video/IPCamVideo.h"
#include "webapi/CameraClock.h"
#include "webapi/JsonValue.h"
#include "webapi/TVTCGI.h"

namespace {

// The video object and the relay need a client to point to, but these tests never stream.
// RTSP_Start reports failure and the other calls report success without doing anything.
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

// A camera of manufacturer whose device service and web interface are the maker fake, logged in as
// admin with the password "secret".
void ServeFrom(ONVIF_DEVICE_INDEX& record, const char* manufacturer, const webapi_test::MakerFake& fake) {
  // The manufacturer text is what differs between the makers' tests here, "tarnovale_6" in one and
  // "RaySharp" in another. Only the context is filled; connectInfo is left to the caller, which is
  // why MakerTextFixture sets the ONVIF port itself.
  record.context.deviceInfo.manufacturer = manufacturer;
  record.context.deviceService.host = "127.0.0.1";
  record.context.deviceService.port = fake.Port();
  record.context.deviceService.path = "/onvif/device_service";
  record.context.userName = "admin";
  record.context.password = "secret";
}

struct MakerTextFixture : ::testing::Test {
  MakerTextFixture() {
    fake.Answer("POST /GetStreamCaps", kStreamCaps);
    record.index = 1;
    ServeFrom(record, "tarnovale_6", fake);
    record.connectInfo.onvifPort = fake.Port();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  }

  // The text the adapter builds for kStreamCaps.
  static std::string Expected() {
    // The expected text comes from the adapter's own conversion, so these tests check how the text
    // reaches the host's buffer and not its wording.
    std::string text;
    TVTCGI::CapabilityTextOf(kStreamCaps, text);
    return text;
  }

  // Declaration order matters: relay takes the addresses of client and record, and video is given
  // pointers to all three. As members are destroyed in reverse, video goes first and never
  // outlives what it points to.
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
  // The needed size counts the terminating zero, hence one more than the length of the text.
  EXPECT_EQ(Expected().size() + 1, host.info.neededSize);
  // Filling the buffer and reporting its size must cost a single request to the camera.
  EXPECT_EQ(1u, fake.RequestsTo("POST /GetStreamCaps").size());
}

TEST_F(MakerTextFixture, TrueOnlyWhenTheTextAndItsZeroStandInTheBuffer) {
  const std::size_t needed = Expected().size() + 1;
  // One byte short is the tightest failing case: the characters would fit, but not their
  // terminating zero. The call must still report the full size, so the host can allocate and ask
  // again, and must not leave a partial text behind.
  webapi_test::HostTextBuffer small(needed - 1);
  EXPECT_FALSE(video->GetIniInfo(&small.info));
  EXPECT_EQ(needed, small.info.neededSize);
  EXPECT_TRUE(small.Untouched());
  // An exact fit has to succeed just as a buffer with a byte to spare does, which guards the
  // comparison against being off by one.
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
  ServeFrom(record, "RaySharp", fake);
  // The offset in minutes becomes hours and two-digit minutes: 330 is 5 * 60 + 30, so "GMT+5:30",
  // and -300 gives "GMT-5:00". Zero carries no sign at all.
  for (const ClockCase& c : {ClockCase{330, "GMT+5:30"}, ClockCase{-300, "GMT-5:00"}, ClockCase{0, "GMT0:00"}}) {
    TimeSyncInfo info{};
    info.offsetMinutes = c.offset;
    EXPECT_EQ(1, SetCameraDateTime(&record, info)) << c.offset;
    const auto writes = fake.RequestsTo("POST /API/SystemConfig/DateTime/Set");
    // The fake keeps the requests of earlier rounds, so the newest one is taken with back(), which
    // needs a list that is not empty.
    ASSERT_FALSE(writes.empty());
    Json::Value body;
    ASSERT_TRUE(webapi::json::Parse(writes.back().body, body));
    EXPECT_EQ(c.zone, body["data"]["time_zone"].asString());
    EXPECT_EQ("11aa", writes.back().Header("X-csrftoken"));
    EXPECT_EQ("s=22bb", writes.back().Header("Cookie"));
  }
}

// The five values are all different, so a reading taken from the wrong sensor shows up as a wrong
// number.
const std::map<std::string, std::string> kAbilitySensors = {
    {"root.ImageSource.I0.Sensor.Brightness", "60"},
    {"root.ImageSource.I0.Sensor.Contrast", "40"},
    {"root.ImageSource.I0.Sensor.ColorDesaturation", "30"},
    {"root.ImageSource.I0.Sensor.Sharpness", "70"},
    {"root.ImageSource.I0.Sensor.Gamma", "20"},
};

// An Ability camera whose web interface listens on the connect record's web port; nothing listens
// on its ONVIF port.
struct AbilityFixture : ::testing::Test {
  // The camera member is already built when this body runs, so its port can be asked for. The
  // password is a parameter to let a derived fixture log in wrongly.
  explicit AbilityFixture(const char* password = webapi_test::FakeAbilityCamera::kPassword) {
    record.index = 1;
    record.context.deviceInfo.manufacturer = "tarnovale_8";
    record.context.deviceService.host = "127.0.0.1";
    // Both ONVIF ports are set to 1, so a request that went there instead of to webPort could not
    // reach the fake and the tests would notice.
    record.context.deviceService.port = 1;
    record.context.userName = webapi_test::FakeAbilityCamera::kUser;
    record.context.password = password;
    std::strcpy(record.connectInfo.host, "127.0.0.1");
    std::strcpy(record.connectInfo.user, webapi_test::FakeAbilityCamera::kUser);
    std::strcpy(record.connectInfo.password, password);
    record.connectInfo.onvifPort = 1;
    record.connectInfo.webPort = camera.Port();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  }

  // The record is zeroed first, so list index and range values are 0 until a test sets them.
  CameraAttributeExtra Attribute(int32_t id, int32_t kind = kAttrKindRange) const {
    CameraAttributeExtra attribute{};
    attribute.id = id;
    attribute.kind = kind;
    return attribute;
  }

  // The parameter updates the camera received, in order.
  std::vector<std::string> Updates() const {
    // Reads and logins are filtered out by the query text, which lets a test look at the last
    // write whatever else was requested around it.
    std::vector<std::string> updates;
    for (const auto& request : camera.Requests())
      if (request.target.find("action=update") != std::string::npos) updates.push_back(request.target);
    return updates;
  }

  webapi_test::FakeAbilityCamera camera{false, kAbilitySensors};
  ONVIF_DEVICE_INDEX record;
  IdleClient client;
  IPCamCallback relay{&client, &record};
  std::unique_ptr<IPCamVideo> video;
};

struct AbilityOrientationCase {
  int32_t index;
  const char* update;
};

TEST_F(AbilityFixture, OrientationGoesToTheWebPortAsTheMakersCode) {
  // The index is a place in the list, not an angle: 3 is 180 degrees and 4 is 90. Index 0 clears
  // the flip along with the rotation, and the unlisted 9 is treated like 0.
  for (const auto& c : {AbilityOrientationCase{0, "FlipType=off&Image.I0.Appearance.Rotation=0"},
                        AbilityOrientationCase{3, "Rotation=180"}, AbilityOrientationCase{4, "Rotation=90"},
                        AbilityOrientationCase{9, "FlipType=off&Image.I0.Appearance.Rotation=0"}}) {
    CameraAttributeExtra attribute = Attribute(kAttrOrientation, kAttrKindList);
    attribute.listIndex = c.index;
    EXPECT_TRUE(video->SetCameraAttributeExtraAbility(&attribute)) << c.index;
    ASSERT_FALSE(Updates().empty());
    EXPECT_EQ(std::string("/cgi-bin/param.cgi?action=update&Image.I0.Appearance.") + c.update, Updates().back())
        << c.index;
  }
}

TEST_F(AbilityFixture, SensorValuesAreReadOnceAndAnsweredFromTheCache) {
  CameraAttributeExtra brightness = Attribute(kAttrBrightness);
  ASSERT_TRUE(video->GetCameraAttributeExtraAbility(&brightness));
  EXPECT_EQ(kAttrBrightness, brightness.id);
  EXPECT_EQ(kAttrKindRange, brightness.kind);
  EXPECT_EQ(0, brightness.range.minimum);
  EXPECT_EQ(100, brightness.range.maximum);
  // Only the current value, 60, stems from the camera's parameters above; the limits 0 to 100 and
  // the default 50 are not among them.
  EXPECT_EQ(60, brightness.range.current);
  EXPECT_EQ(50, brightness.range.defaultValue);
  EXPECT_EQ(kAttrStateValid, brightness.state);
  // The first read has done the loading by now. This count is the mark that the cached answers
  // below must not move.
  const std::size_t afterLoad = camera.Requests().size();

  for (const auto& [id, value] :
       {std::pair{kAttrContrast, 40}, std::pair{kAttrSaturation, 30}, std::pair{kAttrSharpness, 70}}) {
    CameraAttributeExtra attribute = Attribute(id);
    EXPECT_TRUE(video->GetCameraAttributeExtraAbility(&attribute)) << id;
    EXPECT_EQ(value, attribute.range.current) << id;
    EXPECT_EQ(kAttrStateValid, attribute.state) << id;
  }
  // The record asks with the range kind, and the answer must change it to the list kind. Entry 3
  // is "Rotate180", in line with index 3 being written as Rotation=180.
  CameraAttributeExtra orientation = Attribute(kAttrOrientation);
  EXPECT_TRUE(video->GetCameraAttributeExtraAbility(&orientation));
  EXPECT_EQ(kAttrKindList, orientation.kind);
  EXPECT_STREQ("Rotate180", orientation.names[3]);
  EXPECT_EQ(kAttrStateValid, orientation.state);
  EXPECT_EQ(afterLoad, camera.Requests().size());

  // Gamma is not among the cached answers: it is read afresh.
  CameraAttributeExtra gamma = Attribute(kAttrGamma);
  EXPECT_TRUE(video->GetCameraAttributeExtraAbility(&gamma));
  EXPECT_EQ(20, gamma.range.current);
  EXPECT_GT(camera.Requests().size(), afterLoad);
}

// Here value is what the host asks for and stored is what the camera must end up with, as text.
// The two differ because the value is cut down to a multiple of ten: 68 becomes 60, 15 becomes 10,
// 9 becomes 0 and 100 stays.
struct SensorWriteCase {
  int32_t id;
  int32_t value;
  const char* parameter;
  const char* stored;
};

TEST_F(AbilityFixture, SensorWritesCarryTheMakersSensorName) {
  for (const auto& c :
       {SensorWriteCase{kAttrSharpness, 68, "Sharpness", "60"}, SensorWriteCase{kAttrContrast, 15, "Contrast", "10"},
        SensorWriteCase{kAttrBrightness, 100, "Brightness", "100"},
        SensorWriteCase{kAttrSaturation, 9, "ColorDesaturation", "0"},
        SensorWriteCase{kAttrGamma, 45, "Gamma", "40"}}) {
    CameraAttributeExtra attribute = Attribute(c.id);
    attribute.range.current = c.value;
    EXPECT_TRUE(video->SetCameraAttributeExtraAbility(&attribute)) << c.parameter;
    ASSERT_FALSE(Updates().empty());
    EXPECT_EQ(std::string("/cgi-bin/param.cgi?action=update&ImageSource.I0.Sensor.") + c.parameter + "=" + c.stored,
              Updates().back());
    // The camera's own table has the "root." prefix that the update request leaves out, so the key
    // is put together differently from the one in the request above.
    EXPECT_EQ(c.stored, camera.Parameters().at(std::string("root.ImageSource.I0.Sensor.") + c.parameter));
  }
  // Ids without a sensor, and list records, send nothing.
  const std::size_t before = camera.Requests().size();
  // These calls return true although nothing is sent, so a caller cannot take true as proof that
  // the camera was changed.
  for (CameraAttributeExtra attribute : {Attribute(3), Attribute(kAttrIllumination), Attribute(kAttrBrightness, 2)})
    EXPECT_TRUE(video->SetCameraAttributeExtraAbility(&attribute)) << attribute.id;
  EXPECT_EQ(before, camera.Requests().size());
}

struct AbilityRefusingFixture : AbilityFixture {
  AbilityRefusingFixture() : AbilityFixture("not-the-password") {}
};

// Each of the three calls must fail by itself, the read as well as both kinds of write. The
// sharpness asked for is 80 and the camera starts at 70, so a write that slipped through would be
// visible at the end.
TEST_F(AbilityRefusingFixture, ARefusedLoginAnswersFalseAndChangesNothing) {
  CameraAttributeExtra brightness = Attribute(kAttrBrightness);
  EXPECT_FALSE(video->GetCameraAttributeExtraAbility(&brightness));
  CameraAttributeExtra sharpness = Attribute(kAttrSharpness);
  sharpness.range.current = 80;
  EXPECT_FALSE(video->SetCameraAttributeExtraAbility(&sharpness));
  CameraAttributeExtra orientation = Attribute(kAttrOrientation, kAttrKindList);
  orientation.listIndex = 3;
  EXPECT_FALSE(video->SetCameraAttributeExtraAbility(&orientation));
  EXPECT_FALSE(camera.Requests().empty());  // the logins reached the camera
  EXPECT_TRUE(Updates().empty());
  EXPECT_EQ("70", camera.Parameters().at("root.ImageSource.I0.Sensor.Sharpness"));
}

}  // namespace
