// The control codes a stream start sends, by brand tag and model, over a recording client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "core/host/IRTSPClient.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "video/IPCamVideo.h"

namespace {

// Answers true to each call that returns a value, so when a test sees IPCamVideo fail, the refusal
// came from IPCamVideo and not from the client. What was asked of it stays in the public fields
// for the tests to compare.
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
    // The value is copied out during the call, so the list doesn't depend on how long the caller's
    // data lives. The pointer is read as an int32_t for this one code only; for other codes data
    // isn't touched.
    if (code == RTSP_CTRL_METADATA) metadata.push_back(*static_cast<int32_t*>(data));
    return true;
  }

  // Codes stay in the order they were sent, and the tests compare that order too.
  std::vector<int> codes;
  std::vector<int32_t> metadata;
  std::string startedUri;
  int starts = 0;
};

// "ONVIF_METADATA.ini" lives beside the host program, here the test binary, and every stream start
// reads it: ctest runs these tests as processes side by side, so each holds this lock while it runs.
class MetadataSettingsLock {
 public:
  // The lock is on a separate file because the tests delete and recreate the settings file: a lock
  // on that would stay with the deleted file, and the next process would lock a new one. LOCK_EX
  // blocks until the current holder is done.
  MetadataSettingsLock()
      : fd_(::open(platform::JoinPath(platform::GetHostProgramDirectory(), "ONVIF_METADATA.ini.lock").c_str(),
                   O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  // Closing the descriptor gives up the lock. The lock file itself stays on disk, so that later
  // processes meet on the same file.
  ~MetadataSettingsLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor and close it a second time.
  MetadataSettingsLock(const MetadataSettingsLock&) = delete;
  MetadataSettingsLock& operator=(const MetadataSettingsLock&) = delete;

 private:
  int fd_;
};

struct StreamFixture : ::testing::Test {
  MetadataSettingsLock settingsLock;  // first: held until the fixture is gone
  // One profile with a loopback address is enough, as RecordingClient only notes the URI and never
  // connects.
  StreamFixture() {
    onvif::MediaProfile profile;
    profile.token = "Profile_1";
    profile.streamUri = "rtsp://127.0.0.1:1/h264";
    record.context.profiles = {profile};
    record.index = 1;
  }
  // The video object holds pointers to client, relay and record, so it goes while they still
  // exist.
  ~StreamFixture() override { video.reset(); }

  // The codes sent by one start, without the per-start codes every brand gets (MAC, metadata).
  std::vector<int> BrandCodes(const std::string& brand, const std::string& model) {
    record.context.deviceInfo.manufacturer = brand;
    record.context.deviceInfo.model = model;
    // Cleared before the object is built, so the list covers construction and start of this one
    // case.
    client.codes.clear();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
    EXPECT_TRUE(video->GetStream(true, 0, 0));
    std::vector<int> codes;
    for (int code : client.codes) {
      if (code != RTSP_CTRL_SET_MAC && code != RTSP_CTRL_METADATA) codes.push_back(code);
    }
    // The stop comes after the codes were copied, so whatever it sends can't show up in the
    // result. It also leaves the stream stopped before the next call replaces the video object.
    video->GetStream(false, 0, 0);
    return codes;
  }

  // Declaration order matters here: relay takes the addresses of client and record, so both must
  // come before it and outlive it.
  ONVIF_DEVICE_INDEX record;
  RecordingClient client;
  IPCamCallback relay{&client, &record};
  std::unique_ptr<IPCamVideo> video;
};

// Each row is compared as a whole list, so an extra, missing or reordered code fails. The brand is
// matched without regard to case, but not always as a whole: "UNIVIEW" gets only SET_ENABLE_SEI
// while "Uniview-X" is treated like the unknown "Acme", yet "xtarnovale_9" still gets its mode 18.
// For tarnovale_2 the model decides more: "AB8CD" adds SET_ENABLE_SEI and "A8CD" doesn't.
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

// The second start must be refused before it reaches the client, which the start count of 1 shows.
// metadataGate follows the stream: 1 after the start, still to be released by the one stop, then
// 0.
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

// A token that matches no profile is an error, with no fallback to the first profile; an index out
// of range is handled differently, as the next test shows.
TEST_F(StreamFixture, ATokenThatNamesNoProfileStartsNothing) {
  record.profileToken = "NoSuchProfile";
  video = std::make_unique<IPCamVideo>(&client, &relay, &record);
  EXPECT_FALSE(video->GetStream(true, 0, 0));
  EXPECT_EQ(0, client.starts);
}

// With two profiles, index 7 selects the first one and not the nearest, so the client gets the
// "/h264" address and not "/sub".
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

// A null client is met with false and a log line. The object is local to the test, so the
// fixture's own video pointer stays empty.
TEST_F(StreamFixture, WithoutAClientStreamingFailsAndStoppingSucceeds) {
  platform::ScopedDebugCapture capture;
  IPCamVideo noClient(nullptr, &relay, &record);
  EXPECT_FALSE(noClient.GetStream(true, 0, 0));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] GetStream failed : RTSP failed"));
  EXPECT_FALSE(noClient.GetRawData(true, 0, 0));
}

// The metadata switch is sent at the start and again at the stop, both times with the value that
// the brand's section gives. RecordingClient keeps these values apart from the codes, so the rows
// can list them in order.
TEST_F(StreamFixture, MetadataCodeCarriesTheValueOfTheBrandsSetting) {
  // "ONVIF_METADATA.ini" lives beside the host program, here the test binary.
  const std::string file = platform::JoinPath(platform::GetHostProgramDirectory(), "ONVIF_METADATA.ini");
  struct Case {
    const char* name;
    const char* brand;
    const char* settings;  // null: no file
    std::vector<int32_t> sent;
  };
  // The section is the manufacturer's name in capitals, so "AVIGILON Corp" reads [AVIGILON CORP].
  // Only Disable=1 turns metadata off; 0, 2, a missing section and a missing file all leave it on.
  // A name starting with Avigilon sends an extra off first, so without a file its list is off, on.
  const std::vector<Case> cases = {
      {"no file", "Acme", nullptr, {RTSP_METADATA_ON}},
      {"Disable=1 turns it off", "Acme", "[ACME]\nDisable=1\n", {RTSP_METADATA_OFF}},
      {"Disable=2 leaves it on", "Acme", "[ACME]\nDisable=2\n", {RTSP_METADATA_ON}},
      {"Disable=0", "Acme", "[ACME]\nDisable=0\n", {RTSP_METADATA_ON}},
      {"another brand's section", "Acme", "[OTHER]\nDisable=1\n", {RTSP_METADATA_ON}},
      {"avigilon: off, then the setting", "Avigilon", nullptr, {RTSP_METADATA_OFF, RTSP_METADATA_ON}},
      {"avigilon with Disable=1",
       "AVIGILON Corp",
       "[AVIGILON CORP]\nDisable=1\n",
       {RTSP_METADATA_OFF, RTSP_METADATA_OFF}},
  };
  for (const Case& c : cases) {
    // Removed before each case, so a row with null settings really runs without a file and no row
    // sees the text of the one before.
    std::remove(file.c_str());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the start reads it.
    if (c.settings != nullptr) std::ofstream(file) << c.settings;
    record.context.deviceInfo.manufacturer = c.brand;
    client.metadata.clear();
    video = std::make_unique<IPCamVideo>(&client, &relay, &record);
    EXPECT_TRUE(video->GetStream(true, 0, 0)) << c.name;
    EXPECT_EQ(c.sent, client.metadata) << c.name;
    // Emptied so that the second comparison sees only what the stop sends.
    client.metadata.clear();
    video->GetStream(false, 0, 0);
    EXPECT_EQ(c.sent, client.metadata) << c.name << " (the stop applies the setting again)";
  }
  std::remove(file.c_str());
}

// This test has no fixture, so it takes the lock itself. The results to tell apart are -1 and 0:
// without a file the answer is -1, but with a file that lacks the section it is 0. A value of 2 is
// also answered as -1, while 1 and 0 come back as they are.
TEST(MetadataSetting, DisableValueOfTheBrandSection) {
  const MetadataSettingsLock settingsLock;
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

// The model list is looked up in the Windows folder from the platform settings, so the test points
// that setting at a temporary folder. The settings are copied first, so that only this one member
// changes.
TEST(TwoWayUdpModels, ListedModelsMatchExactlyAndTheListIsBounded) {
  const std::string folder = testing::TempDir() + "vistrel-windows";
  platform::PlatformSettings settings = platform::Settings();
  settings.windowsDirectory = folder;
  platform::OverrideSettings(settings);
  platform::EnsureDirectory(folder);
  // 300 consecutive models: the list is read no further than its bound of a few hundred.
  std::string longList = "Num=-1\n";
  // Builds PD1=M1 up to PD300=M300 without a gap, so only the bound can stop the reading. M200
  // must be found and M300 must not, which places the bound between them.
  for (int i = 1; i <= 300; ++i) longList += "PD" + std::to_string(i) + "=M" + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string list;
    const char* model;
    bool listed;
  };
  // Num is an upper limit and the first missing PD key ends the list earlier: with Num=3 and no
  // PD2, the CAM-C in PD3 isn't reached. That is also why -1 and 4294967295 are harmless as
  // counts. "NONE" must not match merely because it stands for a missing key.
  const std::vector<Case> cases = {
      {"listed model", "Num=2\nPD1=CAM-A\nPD2=CAM-B\n", "CAM-B", true},
      {"case kept", "Num=2\nPD1=CAM-A\nPD2=CAM-B\n", "cam-b", false},
      {"not listed", "Num=2\nPD1=CAM-A\nPD2=CAM-B\n", "CAM-C", false},
      {"count -1 still finds the first", "Num=-1\nPD1=CAM-A\n", "CAM-A", true},
      {"count -1 ends at the first missing key", "Num=-1\nPD1=CAM-A\n", "CAM-Z", false},
      {"huge count", "Num=4294967295\nPD1=CAM-A\n", "CAM-Z", false},
      {"a gap ends the list", "Num=3\nPD1=CAM-A\nPD3=CAM-C\n", "CAM-C", false},
      {"the missing-key value is no model", "Num=3\n", "NONE", false},
      {"within the bound", longList, "M200", true},
      {"past the bound", longList, "M300", false},
  };
  for (const Case& c : cases) {
    // Truncating replaces the previous case's list, and the temporary stream is closed before the
    // lookup starts.
    std::ofstream(platform::JoinPath(folder, "TnvVistrelList.ini"), std::ios::trunc) << "[2WAY_UDP]\n" << c.list;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.listed, IPCamVideo::IsTwoWayUdpModel(c.model)) << c.name;
    // The time limit catches a loop that really counts up to the huge Num; the right answer alone
    // wouldn't show it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << c.name;
  }
}

}  // namespace
