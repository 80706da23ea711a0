// Image orientation of Uniview-interface cameras through the video object: commands 91 and 92 with
// the orientation id go to the camera's LAPI, against the fake camera in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "onvifclient/OnvifClient.h"
#include "tests/support/LoggedInCamera.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "video/IPCamVideo.h"

namespace {

constexpr const char* kPassword = "orientation-pw";
// Serves both as the key of the fake camera's document and as the path in the expected requests,
// so the two can't drift apart.
constexpr const char* kEnhance = "/LAPI/V1.0/Channels/0/Image/Enhance";

// Brings the ONVIF library up once before the first test of the program and down after the last,
// so the single tests needn't do it.
class LibraryEnvironment : public testing::Environment {
 public:
  void SetUp() override { onvif::Startup(); }
  void TearDown() override { onvif::Shutdown(); }
};
// The initializer registers the environment before main runs the tests. Google Test takes
// ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// A camera whose image settings are this document.
std::map<std::string, std::string> Enhance(const std::string& document) { return {{kEnhance, document}}; }

// A camera of the brand with these LAPI documents, a device record logged in to it the way the
// connect worker leaves it, and the video object.
class LapiOrientation : public testing::Test {
 protected:
  // Each test calls this first, because the brand decides whether the LAPI is used at all. The
  // order is fixed: the camera must be running and logged in to before the video object gets the
  // record.
  void Start(const std::string& brand, std::map<std::string, std::string> lapi) {
    fakecam::Options options;
    options.password = kPassword;
    options.auth = fakecam::AuthMode::Digest;
    options.scenario.device.manufacturer = brand;
    options.scenario.device.model = "IPC-2124";
    options.scenario.lapiDocuments = std::move(lapi);
    ASSERT_NO_FATAL_FAILURE(test_support::StartLoggedInCamera(options, camera_, record_));
    // No RTSP client or callback is passed, as these tests read and write image attributes and
    // start no stream.
    video_ = std::make_unique<IPCamVideo>(nullptr, nullptr, record_.get());
    // Drops the requests of the login, so the first LapiSent() reports only what the test itself
    // caused.
    camera_->ClearRequestLog();
  }
  // "METHOD path" of the LAPI requests the camera answered since the last call; the body of the
  // last PUT among them (up to its first zero byte, as the camera reads it) into putBody_.
  std::vector<std::string> LapiSent() {
    // Reading also empties the log, so each call covers just the step since the last one. Without
    // a PUT in that step, putBody_ keeps its earlier content.
    std::vector<std::string> sent;
    for (const auto& r : camera_->RequestLog()) {
      // With digest authentication, a request may first be sent without credentials and be turned
      // away. Skipping those leaves one entry for each request that the camera accepted.
      if (!r.authenticated || r.service != "lapi") continue;
      sent.push_back(r.method + " " + r.path);
      if (r.method == "PUT") putBody_ = r.body.substr(0, strnlen(r.body.data(), r.body.size()));
    }
    camera_->ClearRequestLog();
    return sent;
  }
  // Builds a request for the orientation attribute. The rest of the struct is zeroed, so a state
  // or name found in it after a read was filled in by that read. A read leaves the index at 0; a
  // write passes the wanted one.
  static CameraAttributeExtra Orientation(int32_t index = 0) {
    CameraAttributeExtra attribute{};
    attribute.id = kAttrOrientation;
    attribute.kind = kAttrKindList;
    attribute.listIndex = index;
    return attribute;
  }

  // Members are destroyed from the last to the first, so the video object goes before the record
  // it points to, and the record before the camera.
  std::unique_ptr<fakecam::FakeCamera> camera_;
  std::unique_ptr<ONVIF_DEVICE_INDEX> record_;
  std::unique_ptr<IPCamVideo> video_;
  std::string putBody_;
};

const std::vector<std::string> kReadOnly = {std::string("GET ") + kEnhance};
// A write reads the document first and then sends it back changed, so it shows up as two requests.
const std::vector<std::string> kReadAndWrite = {std::string("GET ") + kEnhance, std::string("PUT ") + kEnhance};

struct WriteCase {
  const char* name;
  int32_t index;     // the host's orientation index
  int32_t rotation;  // the "ImageRotation" the camera keeps
  int32_t readBack;  // the index a later read answers
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one from LapiOrientation.
class OrientationWrite : public LapiOrientation, public testing::WithParamInterface<WriteCase> {};

// Goes the whole way round: write an index, check what reached the camera, then read it back
// through the same video object.
TEST_P(OrientationWrite, TheIndexReachesTheLapiAndReadsBackAsWritten) {
  Start("uniview", Enhance(R"({"Sharpness":50,"ImageRotation":0})"));
  CameraAttributeExtra set = Orientation(GetParam().index);
  EXPECT_TRUE(video_->SetCameraAttributeExtra(&set));
  EXPECT_EQ(LapiSent(), kReadAndWrite);
  // Sharpness must come back with its old value of 50, which shows that the write changes one
  // member of the document it read and keeps the rest. The comparison is on exact text, so the
  // order of the members and the closing line feed count as well.
  EXPECT_EQ(putBody_, "{\"ImageRotation\":" + std::to_string(GetParam().rotation) + ",\"Sharpness\":50}\n");

  CameraAttributeExtra read = Orientation();
  ASSERT_TRUE(video_->GetCameraAttributeExtra(&read));
  // The read right after a write asks the camera again and isn't answered from the cache.
  EXPECT_EQ(LapiSent(), kReadOnly);
  EXPECT_EQ(kAttrStateValid, read.state);
  EXPECT_EQ(kAttrKindList, read.kind);
  EXPECT_EQ(kAttrOrientation, read.id);
  EXPECT_EQ(GetParam().readBack, read.listIndex);
  // The answer carries the list of names as well as the index; the first and the last of the six
  // entries are checked.
  EXPECT_STREQ("Normal", read.names[0]);
  EXPECT_STREQ("RotateLeft90", read.names[5]);
}

// Indices 0 to 5 are stored unchanged as the rotation. Those outside, here 6 and -1, are written
// as 0, so the later read answers 0 and not the number the host passed.
INSTANTIATE_TEST_SUITE_P(Indices, OrientationWrite,
                         testing::Values(WriteCase{"Normal", 0, 0, 0}, WriteCase{"Horizontal", 1, 1, 1},
                                         WriteCase{"Vertical", 2, 2, 2}, WriteCase{"Rotate180", 3, 3, 3},
                                         WriteCase{"RotateRight90", 4, 4, 4}, WriteCase{"RotateLeft90", 5, 5, 5},
                                         WriteCase{"PastTheListIsNormal", 6, 0, 0},
                                         WriteCase{"NegativeIsNormal", -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tag is matched without regard to case, and both directions are checked: the read and the
// write must each reach the LAPI.
TEST_F(LapiOrientation, TheFirstBrandsOemTagTakesTheLapiToo) {
  Start("Tarnovale_2", Enhance(R"({"ImageRotation":4})"));
  CameraAttributeExtra read = Orientation();
  ASSERT_TRUE(video_->GetCameraAttributeExtra(&read));
  EXPECT_EQ(4, read.listIndex);
  EXPECT_EQ(LapiSent(), kReadOnly);
  CameraAttributeExtra set = Orientation(3);
  EXPECT_TRUE(video_->SetCameraAttributeExtra(&set));
  EXPECT_EQ(LapiSent(), kReadAndWrite);
}

// The second call starts from a fresh record with index 0, so the 2 it returns can only come from
// the cached answer.
TEST_F(LapiOrientation, ASecondReadWithinTheCacheTimeAsksTheCameraNothing) {
  Start("uniview", Enhance(R"({"ImageRotation":2})"));
  CameraAttributeExtra first = Orientation();
  ASSERT_TRUE(video_->GetCameraAttributeExtra(&first));
  EXPECT_EQ(LapiSent(), kReadOnly);
  CameraAttributeExtra second = Orientation();
  ASSERT_TRUE(video_->GetCameraAttributeExtra(&second));
  EXPECT_EQ(2, second.listIndex);
  EXPECT_EQ(kAttrStateValid, second.state);
  EXPECT_TRUE(LapiSent().empty());
}

// A camera document from which no orientation can be read, with the requests that the attempt
// should cost.
struct UnreadableCase {
  const char* name;
  std::map<std::string, std::string> lapi;
  std::vector<std::string> sent;  // requests the camera answered
};

class UnreadableOrientation : public LapiOrientation, public testing::WithParamInterface<UnreadableCase> {};

// A failed read still fills in the caller's record: the id stays and the state says unsupported.
// The failure is cached like a good answer.
TEST_P(UnreadableOrientation, AnswersFalseWithTheRecordNotSupported) {
  Start("uniview", GetParam().lapi);
  CameraAttributeExtra read = Orientation();
  EXPECT_FALSE(video_->GetCameraAttributeExtra(&read));
  EXPECT_EQ(kAttrOrientation, read.id);
  EXPECT_EQ(kAttrStateUnsupported, read.state);
  EXPECT_EQ(LapiSent(), GetParam().sent);
  // Within the cache time the not-supported record is answered again, without a request.
  CameraAttributeExtra again = Orientation();
  EXPECT_FALSE(video_->GetCameraAttributeExtra(&again));
  EXPECT_EQ(kAttrStateUnsupported, again.state);
  EXPECT_TRUE(LapiSent().empty());
}

// Rotation 6 is one past the highest value a write can store, and "1" in quotes is text and not a
// number; neither is turned into a guess. In the last row the camera has only another document,
// yet the read still counts as one answered request.
INSTANTIATE_TEST_SUITE_P(
    Replies, UnreadableOrientation,
    testing::Values(UnreadableCase{"NoRotationMember", Enhance(R"({"Sharpness":50})"), kReadOnly},
                    UnreadableCase{"RotationNoOrientationWrites", Enhance(R"({"ImageRotation":6})"), kReadOnly},
                    UnreadableCase{"RotationNotAnInteger", Enhance(R"({"ImageRotation":"1"})"), kReadOnly},
                    UnreadableCase{"NoSuchResource", {{"/LAPI/V1.0/Channels/0/Other", "{}"}}, kReadOnly}),
    [](const auto& info) { return std::string(info.param.name); });

// The write depends on the document it reads first. When that read finds nothing there is no
// document to change, so the call fails after the GET and no PUT follows.
TEST_F(LapiOrientation, AWriteToACameraWithoutImageSettingsSendsNoChange) {
  Start("uniview", {{"/LAPI/V1.0/Channels/0/Other", "{}"}});
  CameraAttributeExtra set = Orientation(1);
  EXPECT_FALSE(video_->SetCameraAttributeExtra(&set));
  EXPECT_EQ(LapiSent(), kReadOnly);
}

// A LAPI document is present, so an empty request log shows that the brand alone keeps the calls
// away from it. The result of the write isn't compared; what counts is that no LAPI request was
// made.
TEST_F(LapiOrientation, OtherBrandsLeaveTheLapiAlone) {
  Start("FakeCam", Enhance(R"({"ImageRotation":3})"));
  CameraAttributeExtra read = Orientation();
  EXPECT_TRUE(video_->GetCameraAttributeExtra(&read));
  CameraAttributeExtra set = Orientation(3);
  video_->SetCameraAttributeExtra(&set);
  EXPECT_TRUE(LapiSent().empty());
}

}  // namespace
