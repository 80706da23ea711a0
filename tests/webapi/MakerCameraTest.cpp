// The makers' adapters against the makers' simulated web interfaces (the ones camera-sim serves):
// the account is checked, a settings write changes the next read, a value the camera cannot take
// changes nothing and the write answers false, the image, illumination, cruise and clock writes
// reach the camera's state, and the RaySharp sessions are closed after every operation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/webapi/MakerFake.h"
#include "tools/camera-sim/fakecam/LilinWebInterface.h"
#include "tools/camera-sim/fakecam/MilesightWebInterface.h"
#include "tools/camera-sim/fakecam/RaySharpWebInterface.h"
#include "tools/camera-sim/fakecam/TvtWebInterface.h"
#include "webapi/LilinCGI.h"
#include "webapi/MilesightCGI.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/TVTCGI.h"

using namespace webapi_test;

namespace {

// H.265, 1280x720, GOP 40, CBR at 2048 kbit/s and 20 frames per second: every camera offers it.
constexpr VendorStreamEntry kOffered{1280, 720, kVendorCodecH265, 40, 2, 0, 0, 0, 2048, 20, 0, 0};
// The same at 60 frames per second, more than any of them offers at that size.
constexpr VendorStreamEntry kTooFast{1280, 720, kVendorCodecH265, 40, 2, 0, 0, 0, 2048, 60, 0, 0};

// A maker's adapter on its simulated camera, logged in with the test account (or another password).
template <typename Adapter, typename Camera>
struct OnCamera {
  explicit OnCamera(const char* password = kMakerPassword) : fake(std::make_unique<Camera>()) {
    adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, password);
  }
  VendorVideoSettings Read() {
    VendorVideoSettings s{};
    EXPECT_TRUE(adapter.GetVideoSetting(&s));
    return s;
  }
  MakerFake fake;
  Adapter adapter;
};

// A maker's simulated camera behind a maker fake, with a view of the camera's state.
template <typename Camera>
struct Simulated {
  Simulated() : owned(std::make_unique<Camera>()), camera(*owned), fake(std::move(owned)) {}
  template <typename Adapter>
  Adapter AdapterOn() const {
    Adapter adapter;
    adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, kMakerPassword);
    return adapter;
  }
  std::unique_ptr<Camera> owned;
  Camera& camera;
  MakerFake fake;
};

template <typename Adapter, typename Camera>
void ExpectAWriteChangesTheNextRead() {
  OnCamera<Adapter, Camera> camera;
  VendorVideoSettings s = camera.Read();
  ASSERT_EQ(2, s.streamCount);
  const VendorStreamEntry sub = s.streams[1];
  s.streams[0] = kOffered;
  ASSERT_TRUE(camera.adapter.SetVideoSetting(&s));
  const VendorVideoSettings back = camera.Read();
  ASSERT_EQ(2, back.streamCount);
  const VendorStreamEntry& main = back.streams[0];
  EXPECT_EQ(kVendorCodecH265, main.codec);
  EXPECT_EQ(1280, main.width);
  EXPECT_EQ(720, main.height);
  EXPECT_EQ(40, main.gop);
  EXPECT_EQ(2, main.rateControl);
  EXPECT_EQ(2048, main.rc2Bitrate);
  EXPECT_EQ(20, main.rc2FrameRate);
  EXPECT_EQ(sub.width, back.streams[1].width);
  EXPECT_EQ(sub.rateControl, back.streams[1].rateControl);
}

template <typename Adapter, typename Camera>
void ExpectARefusedWriteChangesNothing() {
  OnCamera<Adapter, Camera> camera;
  VendorVideoSettings s = camera.Read();
  const VendorStreamEntry before = s.streams[0];
  s.streams[0] = kTooFast;
  EXPECT_FALSE(camera.adapter.SetVideoSetting(&s)) << "the camera's reply refused the values";
  const VendorVideoSettings back = camera.Read();
  EXPECT_EQ(before.width, back.streams[0].width);
  EXPECT_EQ(before.codec, back.streams[0].codec);
}

template <typename Adapter, typename Camera>
void ExpectAWrongPasswordToBeRefused() {
  OnCamera<Adapter, Camera> camera("wrong");
  VendorVideoSettings s{};
  EXPECT_FALSE(camera.adapter.GetVideoSetting(&s));
  HostTextBuffer host(16384);
  EXPECT_FALSE(camera.adapter.GetProfileInfo(&host.info));
  EXPECT_TRUE(host.Untouched());
}

template <typename Adapter, typename Camera>
void ExpectACapabilityText() {
  OnCamera<Adapter, Camera> camera;
  HostTextBuffer host(16384);
  ASSERT_TRUE(camera.adapter.GetProfileInfo(&host.info));
  EXPECT_EQ(0u, host.Text().rfind("nCam=1\nStreamTotal=2\n", 0)) << host.Text();
  EXPECT_EQ(host.Text().size() + 1, host.info.neededSize);
}

template <typename Adapter, typename Camera>
void ExpectTheWholeRoad() {
  ExpectACapabilityText<Adapter, Camera>();
  ExpectAWriteChangesTheNextRead<Adapter, Camera>();
  ExpectARefusedWriteChangesNothing<Adapter, Camera>();
  ExpectAWrongPasswordToBeRefused<Adapter, Camera>();
}

}  // namespace

TEST(MakerCamera, TvtSettingsRoad) { ExpectTheWholeRoad<TVTCGI, fakecam::TvtWebInterface>(); }
TEST(MakerCamera, MilesightSettingsRoad) { ExpectTheWholeRoad<MilesightCGI, fakecam::MilesightWebInterface>(); }
TEST(MakerCamera, RaySharpSettingsRoad) { ExpectTheWholeRoad<RaySharpCGI, fakecam::RaySharpWebInterface>(); }
TEST(MakerCamera, LilinSettingsRoad) { ExpectTheWholeRoad<LilinCGI, fakecam::LilinWebInterface>(); }

TEST(MakerCamera, TvtImageIlluminationAndCruise) {
  Simulated<fakecam::TvtWebInterface> sim;
  const fakecam::TvtWebInterface& tvt = sim.camera;
  const MakerFake& fake = sim.fake;
  TVTCGI adapter = sim.AdapterOn<TVTCGI>();
  EXPECT_TRUE(adapter.SetImageOrientation(4));
  EXPECT_TRUE(adapter.SetImageOrientation(4));
  const auto mirrors = fake.RequestsTo("POST /SetImageConfig/1");
  ASSERT_EQ(2u, mirrors.size());
  EXPECT_NE(std::string::npos, mirrors[0].body.find("<mirrorSwitch>true</mirrorSwitch>"))
      << "the toggle reads the camera";
  EXPECT_NE(std::string::npos, mirrors[1].body.find("<mirrorSwitch>false</mirrorSwitch>"));
  const int32_t white = 1;
  EXPECT_TRUE(adapter.SetIllumination(TVTCGI::kIlluminationKind, &white, 0));
  EXPECT_EQ("whiteLight", tvt.Illumination());
  int32_t mode = -1;
  EXPECT_TRUE(adapter.GetIllumination(TVTCGI::kIlluminationKind, &mode, 0));
  EXPECT_EQ(1, mode);
  int32_t other = 0;
  EXPECT_FALSE(adapter.GetIllumination(TVTCGI::kIlluminationKind, &other, 1)) << "a camera of its own has channel 1";
  EXPECT_TRUE(adapter.RunCruise(1, true));
  EXPECT_EQ(2, tvt.RunningCruise());
  EXPECT_FALSE(adapter.RunCruise(0, false)) << "cruise 1 is not the one running";
  EXPECT_TRUE(adapter.RunCruise(1, false));
  EXPECT_EQ(0, tvt.RunningCruise());
  EXPECT_FALSE(adapter.RunCruise(9, true)) << "no such cruise";
}

TEST(MakerCamera, RaySharpMirrorToggleAndClock) {
  Simulated<fakecam::RaySharpWebInterface> sim;
  const fakecam::RaySharpWebInterface& camera = sim.camera;
  RaySharpCGI adapter = sim.AdapterOn<RaySharpCGI>();
  EXPECT_TRUE(adapter.SetImageOrientation(4, 0));
  EXPECT_EQ("HorizontalMirroring", camera.Image()["mirror_mode"].asString());
  EXPECT_TRUE(adapter.SetImageOrientation(4, 0));
  EXPECT_EQ("Close", camera.Image()["mirror_mode"].asString());
  EXPECT_TRUE(adapter.SetImageOrientation(2, 0));
  EXPECT_EQ("180", camera.Image()["angle_rotation"].asString());
  EXPECT_EQ(0, camera.OpenSessions()) << "the orientation logs out";
  platform::SystemTime time{};
  time.year = 2026;
  time.month = 3;
  time.day = 4;
  EXPECT_TRUE(adapter.SetDateTime(time, 330));
  EXPECT_EQ("GMT+5:30", camera.DateTime()["time_zone"].asString());
}

TEST(MakerCamera, MilesightRotation) {
  Simulated<fakecam::MilesightWebInterface> sim;
  MilesightCGI adapter = sim.AdapterOn<MilesightCGI>();
  EXPECT_TRUE(adapter.SetImageOrientation(5));
  EXPECT_EQ(3, sim.camera.Rotation());
}

// More operations than the camera's session table holds, each one on a path of its own (done,
// refused by the camera, failed before the work), leave no session open and keep working.
TEST(MakerCamera, RaySharpSessionsAreClosedOnEveryPath) {
  // More rounds than the camera keeps sessions (16), each round opening several.
  constexpr int kRounds = 12;
  Simulated<fakecam::RaySharpWebInterface> sim;
  const fakecam::RaySharpWebInterface& camera = sim.camera;
  RaySharpCGI adapter = sim.AdapterOn<RaySharpCGI>();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    VendorVideoSettings s{};
    ASSERT_TRUE(adapter.GetVideoSetting(&s));
    EXPECT_EQ(0, camera.OpenSessions()) << "after a read";
    s.streamCount = 1;
    s.streams[0] = kOffered;
    EXPECT_TRUE(adapter.SetVideoSetting(&s));
    EXPECT_EQ(0, camera.OpenSessions()) << "after a write";
    s.streams[0] = kTooFast;
    EXPECT_FALSE(adapter.SetVideoSetting(&s));
    EXPECT_EQ(0, camera.OpenSessions()) << "after a refused write";
    VendorVideoSettings otherChannel{};
    otherChannel.selector = 5;
    EXPECT_FALSE(adapter.GetVideoSetting(&otherChannel));
    EXPECT_EQ(0, camera.OpenSessions()) << "after a read of a channel the camera lacks";
    HostTextBuffer host(16384);
    EXPECT_TRUE(adapter.GetProfileInfo(&host.info));
    EXPECT_TRUE(adapter.SetImageOrientation(4, 0));
    EXPECT_TRUE(adapter.SetDateTime(platform::SystemTime{2026, 1, 4, 1, 0, 0, 0, 0}, 0));
    EXPECT_EQ(0, camera.OpenSessions()) << "after the capability text, the mirror and the clock";
  }
}

// The simulated camera keeps its sessions as a real one does: a full table refuses a login with
// the right account until a session is closed.
TEST(MakerCamera, RaySharpFullSessionTableRefusesALogin) {
  // The size of the camera's session table.
  constexpr int kSessions = 16;
  Simulated<fakecam::RaySharpWebInterface> sim;
  std::vector<RaySharpCGI> open;
  for (int i = 0; i < kSessions; ++i) {
    open.push_back(sim.AdapterOn<RaySharpCGI>());
    ASSERT_TRUE(open.back().Login()) << i;
  }
  EXPECT_EQ(kSessions, sim.camera.OpenSessions());
  RaySharpCGI late = sim.AdapterOn<RaySharpCGI>();
  EXPECT_FALSE(late.Login()) << "no room for one more session";
  VendorVideoSettings s{};
  EXPECT_FALSE(late.GetVideoSetting(&s));
  EXPECT_TRUE(open.front().Logout());
  EXPECT_EQ(kSessions - 1, sim.camera.OpenSessions());
  EXPECT_TRUE(late.GetVideoSetting(&s)) << "a closed session makes room";
  EXPECT_EQ(kSessions - 1, sim.camera.OpenSessions());
}
