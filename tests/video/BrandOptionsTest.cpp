// The control codes a stream start sends, by brand tag and model, over a recording client.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "rtspclient/IRTSPClient.h"
#include "video/IPCamVideo.h"

namespace {

class RecordingClient final : public IRTSPClient {
 public:
  void Reserved() override {}
  bool RTSP_Start(const char* uri, const char*, const char*, int, int, bool, CVistrelObjectCallback*, int) override {
    startedUri = uri;
    ++starts;
    return true;
  }
  bool RTSP_Decode() override { return true; }
  bool RTSP_Stop() override { return true; }
  bool GetAudioRawData(bool) override { return true; }
  bool Control(int code, void* data) override {
    codes.push_back(code);
    if (code == RTSP_CTRL_METADATA) metadata.push_back(*static_cast<int32_t*>(data));
    return true;
  }

  std::vector<int> codes;
  std::vector<int32_t> metadata;
  std::string startedUri;
  int starts = 0;
};

struct StreamFixture : ::testing::Test {
  StreamFixture() {
    onvif::MediaProfile profile;
    profile.token = "Profile_1";
    profile.streamUri = "rtsp://127.0.0.1:1/h264";
    record.context.profiles = {profile};
    record.index = 1;
  }
  ~StreamFixture() override { video.reset(); }

  // The codes sent by one start, without the per-start codes every brand gets (MAC, metadata).
  std::vector<int> BrandCodes(const std::string& brand, const std::string& model) {
    record.context.deviceInfo.manufacturer = brand;
    record.context.deviceInfo.model = model;
    client.codes.clear();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
    EXPECT_TRUE(video->GetStream(true, 0, 0));
    std::vector<int> codes;
    for (int code : client.codes) {
      if (code != RTSP_CTRL_SET_MAC && code != RTSP_CTRL_METADATA) codes.push_back(code);
    }
    video->GetStream(false, 0, 0);
    return codes;
  }

  ONVIF_DEVICE_INDEX record;
  RecordingClient client;
  IPCamCallback relay{&client, &record};
  std::unique_ptr<IPCamVideo> video;
};

TEST_F(StreamFixture, BrandAndModelChooseTheStartOptions) {
  struct Case {
    const char* brand;
    const char* model;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"UNIVIEW", "IPC", {SET_ENABLE_SEI}},
      {"Uniview-X", "IPC", {RTSP_CTRL_SET_CALLBACK}},
      {"tarnovale_2", "AB8CD", {SET_ENABLE_SEI, RTSP_CTRL_MODE_10, RTSP_CTRL_SET_CALLBACK}},
      {"tarnovale_2", "A8CD", {RTSP_CTRL_MODE_10, RTSP_CTRL_SET_CALLBACK}},
      {"TARNOVALE_2", "IPC-FE1", {SET_ENABLE_SEI, RTSP_CTRL_MODE_19, RTSP_CTRL_MODE_10, RTSP_CTRL_SET_CALLBACK}},
      {"MileSight Tech", "MS", {SET_ENABLE_SEI, RTSP_CTRL_MODE_15, RTSP_CTRL_SET_CALLBACK}},
      {"tarnovale_7", "MS", {SET_ENABLE_SEI, RTSP_CTRL_MODE_15, RTSP_CTRL_SET_CALLBACK}},
      {"xtarnovale_9", "RS", {RTSP_CTRL_MODE_18, RTSP_CTRL_SET_CALLBACK}},
      {"Acme", "Any", {RTSP_CTRL_SET_CALLBACK}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.codes, BrandCodes(c.brand, c.model)) << c.brand << " " << c.model;
}

TEST_F(StreamFixture, StartingTwiceIsRefusedWithItsLogLine) {
  platform::ScopedDebugCapture capture;
  video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  EXPECT_TRUE(video->GetStream(true, 0, 0));
  EXPECT_EQ(1, record.metadataGate.load());
  EXPECT_FALSE(video->GetStream(true, 0, 0));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] GetStream Start twice"));
  EXPECT_EQ(1, client.starts);
  EXPECT_TRUE(video->GetStream(false, 0, 0));
  EXPECT_EQ(0, record.metadataGate.load());
}

TEST_F(StreamFixture, ATokenThatNamesNoProfileStartsNothing) {
  record.profileToken = "NoSuchProfile";
  video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  EXPECT_FALSE(video->GetStream(true, 0, 0));
  EXPECT_EQ(0, client.starts);
}

TEST_F(StreamFixture, AnIndexPastTheEndStreamsTheFirstProfile) {
  onvif::MediaProfile second;
  second.token = "Profile_2";
  second.streamUri = "rtsp://127.0.0.1:1/sub";
  record.context.profiles.push_back(second);
  record.connectInfo.stream.profileIndex = 7;
  video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  EXPECT_TRUE(video->GetStream(true, 0, 0));
  EXPECT_EQ("rtsp://127.0.0.1:1/h264", client.startedUri);
}

TEST_F(StreamFixture, WithoutAClientStreamingFailsAndStoppingSucceeds) {
  platform::ScopedDebugCapture capture;
  IPCamVideo noClient(nullptr, &relay, &record);
  EXPECT_FALSE(noClient.GetStream(true, 0, 0));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] GetStream failed : RTSP failed"));
  EXPECT_FALSE(noClient.GetRawData(true, 0, 0));
}

TEST(MetadataSetting, DisableValueOfTheBrandSection) {
  // "ONVIF_METADATA.ini" lives beside the host program, here the test binary.
  const std::string file = platform::JoinPath(platform::GetHostProgramDirectory(), "ONVIF_METADATA.ini");
  std::remove(file.c_str());
  EXPECT_EQ(-1, IPCamVideo::MetadataDisableValue("acme"));
  std::ofstream(file) << "[ACME]\nDisable=1\n[OTHER]\nDisable=2\n[ZERO]\nDisable=0\n";
  EXPECT_EQ(1, IPCamVideo::MetadataDisableValue("Acme"));
  EXPECT_EQ(-1, IPCamVideo::MetadataDisableValue("other"));
  EXPECT_EQ(0, IPCamVideo::MetadataDisableValue("zero"));
  EXPECT_EQ(0, IPCamVideo::MetadataDisableValue("missing-section"));
  std::remove(file.c_str());
}

TEST(TwoWayUdpModels, ListedModelsMatchExactly) {
  const std::string folder = testing::TempDir() + "vistrel-windows";
  platform::PlatformSettings settings = platform::Settings();
  settings.windowsDirectory = folder;
  platform::OverrideSettings(settings);
  platform::EnsureDirectory(folder);
  std::ofstream(platform::JoinPath(folder, "TnvVistrelList.ini")) << "[2WAY_UDP]\nNum=2\nPD1=CAM-A\nPD2=CAM-B\n";
  EXPECT_TRUE(IPCamVideo::IsTwoWayUdpModel("CAM-B"));
  EXPECT_FALSE(IPCamVideo::IsTwoWayUdpModel("cam-b"));
  EXPECT_FALSE(IPCamVideo::IsTwoWayUdpModel("CAM-C"));
}

}  // namespace
