// The PTZ interface and its commands against the fake camera in this process: the ONVIF requests
// each action sends, the answers it gives, and cameras without PTZ or refusing every PTZ request.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "onvifclient/OnvifClient.h"
#include "ptz/IPCamPTZ.h"
#include "ptz/PTZInfoParser.h"
#include "ptz/Patrol.h"
#include "tests/support/LoggedInCamera.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace {

constexpr const char* kPassword = "ptz-test-pw";

// Startup and Shutdown run once around the whole test program, not around each test, so all
// cameras share one initialized client library.
class LibraryEnvironment : public testing::Environment {
 public:
  void SetUp() override { onvif::Startup(); }
  void TearDown() override { onvif::Shutdown(); }
};
// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object, so nothing here deletes it.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// A camera, a device record logged in to it the way the connect worker leaves it, and the PTZ interface.
class PtzCamera : public testing::Test {
 protected:
  // Called by each test rather than from SetUp, because the scenario has to be chosen before the
  // camera starts. The order matters: log in, read the profiles into the record, build the
  // interface on that record, then empty the log.
  void Start(fakecam::Scenario scenario = {}) {
    fakecam::Options options;
    options.password = kPassword;
    options.auth = fakecam::AuthMode::Digest;
    options.scenario = std::move(scenario);
    // A fatal failure inside a helper returns only from the helper, so this macro is needed to
    // stop here as well.
    ASSERT_NO_FATAL_FAILURE(test_support::StartLoggedInCamera(options, camera_, record_));
    ASSERT_TRUE(onvif::GetProfiles(record_->context));
    ptz_ = std::make_unique<IPCamPTZ>(nullptr, nullptr, record_.get());
    // Drops the login and profile requests, so a test counts only what its own commands caused.
    camera_->ClearRequestLog();
  }
  // Bodies of the PTZ and imaging requests the camera received since the last call.
  std::vector<fakecam::RequestRecord> Sent() {
    // Under Digest a request can arrive first without credentials and be challenged. Counting only
    // authenticated ones keeps each command to one entry.
    std::vector<fakecam::RequestRecord> sent;
    for (auto& r : camera_->RequestLog())
      if (r.authenticated && (r.service == "ptz" || r.service == "imaging")) sent.push_back(r);
    camera_->ClearRequestLog();
    return sent;
  }
  // "METHOD path" of the LAPI requests the camera answered since the last call.
  std::vector<std::string> LapiSent() {
    // Like Sent, this empties the whole log, so requests to the other services since the last call
    // are lost. Call only the one that a step needs.
    std::vector<std::string> sent;
    for (auto& r : camera_->RequestLog())
      if (r.authenticated && r.service == "lapi") sent.push_back(r.method + " " + r.path);
    camera_->ClearRequestLog();
    return sent;
  }
  // A scenario of this maker and model with these LAPI documents.
  static fakecam::Scenario Maker(const std::string& manufacturer, const std::string& model,
                                 std::map<std::string, std::string> lapi = {}) {
    // With no documents given, the camera offers no LAPI resources, which the tests of a missing
    // LAPI rely on.
    fakecam::Scenario scenario;
    scenario.device.manufacturer = manufacturer;
    scenario.device.model = model;
    scenario.lapiDocuments = std::move(lapi);
    return scenario;
  }
  static bool Has(const fakecam::RequestRecord& r, const std::string& text) {
    return r.body.find(text) != std::string::npos;
  }

  // Members are destroyed in reverse order, so the interface goes before the record whose raw
  // pointer it was given.
  std::unique_ptr<fakecam::FakeCamera> camera_;
  std::unique_ptr<ONVIF_DEVICE_INDEX> record_;
  std::unique_ptr<IPCamPTZ> ptz_;
};

struct ActionCase {
  const char* name;
  int32_t code;
  int32_t speed;
  const char* operation;              // the last PTZ or imaging request sent
  std::vector<const char*> contains;  // texts of its body
  std::vector<const char*> absent;    // texts it must not hold
};

class ActionTable : public PtzCamera, public testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTable, SendsTheOnvifRequest) {
  Start();
  const ActionCase& c = GetParam();
  EXPECT_TRUE(ptz_->SetPTZAction(0, c.code, c.speed, nullptr));
  const auto sent = Sent();
  ASSERT_FALSE(sent.empty());
  // Only the last request is compared, because a move on a fresh context is preceded by a
  // GetNodes.
  const auto& last = sent.back();
  EXPECT_EQ(last.operation, c.operation);
  for (const char* text : c.contains) EXPECT_TRUE(Has(last, text)) << text << " in " << last.body;
  for (const char* text : c.absent) EXPECT_FALSE(Has(last, text)) << text << " in " << last.body;
}

// Pan, tilt and zoom speeds are divided by 24: 12 gives 0.5, 6 gives 0.25 and 24 gives 1, with
// left, down and zoom out negative. Speed 0 becomes a Stop that names only the axis group of its
// code. Focus has another scale, where 3 gives 0.5, and near is the positive direction. A move
// names only the axes it drives, so zoom stays out of a pan and pan out of a zoom.
INSTANTIATE_TEST_SUITE_P(
    Codes, ActionTable,
    testing::Values(
        ActionCase{"UpLeftHalfSpeedHasNoZoom",
                   13,
                   12,
                   "ContinuousMove",
                   {"<tt:PanTilt x=\"-0.5\" y=\"0.5\"/>"},
                   {"Zoom", "Timeout"}},
        ActionCase{"LeftSpeed12", 2, 12, "ContinuousMove", {"<tt:PanTilt x=\"-0.5\" y=\"0\"/>"}, {"Zoom"}},
        ActionCase{"DownRightFull", 12, 24, "ContinuousMove", {"<tt:PanTilt x=\"1\" y=\"-1\"/>"}, {"Zoom"}},
        ActionCase{"ZoomInQuarter", 4, 6, "ContinuousMove", {"<tt:Zoom x=\"0.25\"/>"}, {"PanTilt"}},
        ActionCase{"ZoomOutQuarter", 5, 6, "ContinuousMove", {"<tt:Zoom x=\"-0.25\"/>"}, {"PanTilt"}},
        ActionCase{"UpSpeed0StopsPanTilt",
                   0,
                   0,
                   "Stop",
                   {"<tptz:PanTilt>true</tptz:PanTilt>", "<tptz:Zoom>false</tptz:Zoom>"},
                   {}},
        ActionCase{"ZoomSpeed0StopsZoom",
                   4,
                   0,
                   "Stop",
                   {"<tptz:PanTilt>false</tptz:PanTilt>", "<tptz:Zoom>true</tptz:Zoom>"},
                   {}},
        ActionCase{"FocusNear", 6, 3, "Move", {"VideoSource_1", "<tt:Speed>0.5</tt:Speed>"}, {}},
        ActionCase{"FocusFar", 7, 3, "Move", {"<tt:Speed>-0.5</tt:Speed>"}, {}},
        ActionCase{"FocusStop", 35, 0, "Stop", {"<timg:VideoSourceToken>VideoSource_1"}, {}},
        ActionCase{"AutoFocusOn", 17, 0, "SetImagingSettings", {"<tt:AutoFocusMode>AUTO</tt:AutoFocusMode>"}, {}},
        ActionCase{"AutoFocusOff", 18, 0, "SetImagingSettings", {"<tt:AutoFocusMode>MANUAL</tt:AutoFocusMode>"}, {}},
        ActionCase{"Home", 10, 0, "GotoHomePosition", {"<tptz:ProfileToken>Profile_1</tptz:ProfileToken>"}, {}},
        ActionCase{
            "PresetSetByNumberAsName", 8, 3, "SetPreset", {"<tptz:PresetName>3</tptz:PresetName>"}, {"PresetToken"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtzCamera, MoveAndStopSteerTheStreamedProfile) {
  Start();
  // Deliberately not the first profile, so a command that fell back to the first one would fail.
  record_->profileToken = "Profile_2";
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_UP_RIGHT, 24, nullptr));
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_UP_RIGHT, 0, nullptr));
  const auto sent = Sent();
  // The stop adds no second node lookup, so two commands make three requests.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].operation, "GetNodes");  // the context had no node yet
  EXPECT_EQ(sent[1].operation, "ContinuousMove");
  EXPECT_EQ(sent[2].operation, "Stop");
  // Starts at 1 because the node lookup is not tied to a profile.
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_TRUE(Has(sent[i], "<tptz:ProfileToken>Profile_2</tptz:ProfileToken>")) << sent[i].body;
}

TEST_F(PtzCamera, MovesScaleIntoTheNodesVelocitySpace) {
  Start();
  onvif::PtzNode node;
  // The speed fraction is applied to each axis range. Speed 12 of 24 is 0.5, which gives 0.25 of
  // the 0.5 pan range and 0.125 of the 0.25 tilt range, both negative for down-left. Full speed
  // reaches the zoom limit of 0.5.
  node.continuousPanX = {-0.5F, 0.5F};
  node.continuousTiltY = {-0.25F, 0.25F};
  node.continuousZoomX = {-0.5F, 0.5F};
  record_->context.ptzNodes = {node};  // a node in the context: no GetNodes
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_DOWN_LEFT, 12, nullptr));
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_ZOOM_IN, 24, nullptr));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(Has(sent[0], "<tt:PanTilt x=\"-0.25\" y=\"-0.125\"/>")) << sent[0].body;
  EXPECT_TRUE(Has(sent[1], "<tt:Zoom x=\"0.5\"/>")) << sent[1].body;
}

TEST_F(PtzCamera, StopReportsTheCamerasRefusal) {
  fakecam::Scenario scenario;
  // Both the PTZ and the imaging service have a Stop, so the key names the service as well.
  scenario.faults["ptz/Stop"] = fakecam::FaultSpec{};
  Start(scenario);
  // Pan-tilt and zoom stops are both tried, since each must pass the refusal on to the caller.
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_UP, 0, nullptr));
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_ZOOM_OUT, 0, nullptr));
}

TEST_F(PtzCamera, AbsoluteMoveScalesIntoThePositionSpacesOfTheStreamedProfile) {
  Start();
  record_->profileToken = "";  // streamed by index: the first profile is the one FindProfileByToken gives
  // pan 500, tilt 1200, zoom 250: the middle, clamped to the maximum, a quarter of zoom.
  const uint8_t packet[16] = {0, PTZ_ACTION_ABSOLUTE_MOVE, 5, 0xF4, 0x01, 0xB0, 0x04, 0xFA, 0x00};
  // Each position is stored low byte first: F4 01 is 500, B0 04 is 1200 and FA 00 is 250. On a
  // scale of 0 to 1000, 500 falls at 0 between -1 and 1, 1200 is held at 1, and 250 gives a zoom
  // of 0.25.
  EXPECT_TRUE(ptz_->SetPTZAction(0, packet, kPtzCommandKindAbsolute, nullptr));
  const auto sent = Sent();
  // The options of the profile's PTZ configuration are asked first, because they hold the ranges
  // to scale into.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].operation, "GetConfigurationOptions");
  EXPECT_TRUE(Has(sent[0], "PTZConfig_1"));
  EXPECT_EQ(sent[1].operation, "AbsoluteMove");
  EXPECT_TRUE(Has(sent[1], "<tptz:ProfileToken>Profile_1</tptz:ProfileToken>")) << sent[1].body;
  EXPECT_TRUE(Has(sent[1], "<tt:PanTilt x=\"0\" y=\"1\"/><tt:Zoom x=\"0.25\"/>")) << sent[1].body;
}

TEST_F(PtzCamera, AbsoluteMoveWithoutCommandDataSendsNoPosition) {
  Start();
  PTZCommandData data{};
  data.kind = 8;
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_ABSOLUTE_MOVE, 0, &data));  // the camera takes a move to nowhere
  const auto sent = Sent();
  // No options request comes first, as there is no position to scale.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operation, "AbsoluteMove");
  EXPECT_FALSE(Has(sent[0], "PanTilt"));
}

TEST_F(PtzCamera, PresetSetGoAndTheCameraKeepsIt) {
  Start();
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_SET, 3, nullptr));
  std::vector<onvif::PtzPreset> presets;
  ASSERT_TRUE(onvif::GetPresets(record_->context, "Profile_1", presets));
  // The camera starts with one preset, so the new one is second and carries the number 3 as its
  // name.
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[1].name, "3");
  // The last argument of SetPTZAction is not const, so the token is copied to a local array. It is
  // zero-filled and at most 7 characters are copied, so it always ends in a NUL.
  char token[8] = {};
  std::strncpy(token, presets[1].token.c_str(), sizeof token - 1);
  // Called only to empty the log, so that the next count covers the preset move alone.
  Sent();
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_GO, 0, token));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(Has(sent[0], std::string("<tptz:PresetToken>") + token + "</tptz:PresetToken>"));
  // The speed argument was 0, yet the move to the preset goes out at full speed on all axes.
  EXPECT_TRUE(Has(sent[0], "<tptz:Speed><tt:PanTilt x=\"1\" y=\"1\"/><tt:Zoom x=\"1\"/></tptz:Speed>"));
  // The camera knows no such preset, and its refusal becomes the answer.
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_GO, 0, const_cast<char*>("no-such-preset")));
}

TEST_F(PtzCamera, NumberedBrandSendsThePresetNumberAsTokenAndName) {
  Start();
  // Changed in the record after login, which shows that the preset rules read the stored device
  // information and do not ask the camera again.
  record_->context.deviceInfo.manufacturer = "HIKVISION";
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_SET, 3, nullptr));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(Has(sent[0], "<tptz:PresetName>3</tptz:PresetName><tptz:PresetToken>3</tptz:PresetToken>"))
      << sent[0].body;
}

TEST_F(PtzCamera, PresetGoTokenIsCutToItsField) {
  Start();
  std::string longToken(300, 'A');
  // The call answers false because the camera has no such preset, not because the token is long:
  // the cut token is still sent.
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_GO, 0, longToken.data()));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  // Of the 300 characters, 99 arrive.
  EXPECT_TRUE(Has(sent[0], "<tptz:PresetToken>" + std::string(99, 'A') + "</tptz:PresetToken>"));
}

// ---- preset rules: brand and model of the camera decide the preset token, name and profile ----

struct PresetRuleCase {
  const char* name;
  const char* maker;
  const char* model;
  std::vector<const char*> contains;
  std::vector<const char*> absent;
};

class PresetRuleTable : public PtzCamera, public testing::WithParamInterface<PresetRuleCase> {};

// Runs one camera identity per row and compares the single SetPreset it sends, so adding a rule
// means adding a row.
TEST_P(PresetRuleTable, SetPresetCarriesWhatTheRulesChose) {
  const PresetRuleCase& c = GetParam();
  // Brand and model are part of the scenario, so they reach the rules through the normal login
  // instead of being written into the record.
  Start(Maker(c.maker, c.model));
  record_->profileToken = "Profile_2";  // the streamed profile, unless a rule names another
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_SET, 3, nullptr));
  const auto sent = Sent();
  // A preset is set without looking up nodes or options first.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operation, "SetPreset");
  for (const char* text : c.contains) EXPECT_TRUE(Has(sent[0], text)) << text << " in " << sent[0].body;
  for (const char* text : c.absent) EXPECT_FALSE(Has(sent[0], text)) << text << " in " << sent[0].body;
}

// The full elements below check an exact value. The two that are only an opening tag are used to
// show that the element is absent altogether.
constexpr const char* kName3 = "<tptz:PresetName>3</tptz:PresetName>";
constexpr const char* kToken3 = "<tptz:PresetToken>3</tptz:PresetToken>";
// The TN-DX models number their presets one lower than the host (the speed rule of SetPTZAction).
constexpr const char* kToken2 = "<tptz:PresetToken>2</tptz:PresetToken>";
constexpr const char* kAnyToken = "<tptz:PresetToken>";
constexpr const char* kAnyName = "<tptz:PresetName>";
constexpr const char* kStreamed = "<tptz:ProfileToken>Profile_2</tptz:ProfileToken>";
constexpr const char* kFirst = "<tptz:ProfileToken>Profile_1</tptz:ProfileToken>";

// Each row saves preset 3. The numbering brands and the HNP313 send the number as token and name,
// while TN-DX410 sends only a token, lowered to 2, in either letter case. Two model rules move the
// request to the first profile, and the MS one matches only in capitals, so the lower-case model
// falls through to the general rule: streamed profile, name only, token left to the camera.
INSTANTIATE_TEST_SUITE_P(
    Rules, PresetRuleTable,
    testing::Values(
        PresetRuleCase{"Dx410TokenOnly", "Acme", "TN-DX410", {kToken2, kStreamed}, {kAnyName}},
        PresetRuleCase{"Dx410LowerCaseTokenOnly", "Acme", "tn-dx410", {kToken2}, {kAnyName}},
        PresetRuleCase{"NumberingBrandTokenAndName", "HIKVISION", "DS-2DE", {kToken3, kName3, kStreamed}, {}},
        PresetRuleCase{"FourthBrandTokenAndName", "Tarnovale_4", "SD-9", {kToken3, kName3}, {}},
        PresetRuleCase{"Hnp313TokenAndName", "Acme", "HNP313-IR/30X", {kToken3, kName3, kStreamed}, {}},
        PresetRuleCase{"IsisOnTheFirstProfile", "Acme", "ISIS-2", {kFirst, kName3}, {kAnyToken}},
        PresetRuleCase{"MsDomeOnTheFirstProfile", "Acme", "MS-C2963-PB", {kFirst, kName3}, {kAnyToken}},
        PresetRuleCase{"MsRuleCountsLetterCase", "Acme", "ms-c2963-pb", {kStreamed, kName3}, {kAnyToken}},
        PresetRuleCase{"OtherCameraNameOnly", "Acme", "FC-200", {kStreamed, kName3}, {kAnyToken}},
        // The parser answers false (no INI name, no LAPI answer): the rules are skipped.
        PresetRuleCase{
            "FirstBrandWithoutAnswerSkipsTheRules", "Tarnovale_2", "IPC-100", {kStreamed}, {kAnyToken, kAnyName}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- patrols and auto-tracking through the makers' interfaces ----

constexpr const char* kRecordedPatrols = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols";
constexpr const char* kWorkingStatus = "/LAPI/V1.0/Channels/0/Smart/WorkingStatus";
constexpr const char* kTrackRule = "/LAPI/V1.0/Channels/0/Smart/ObjTrack/Rule";
constexpr const char* kPtzCapabilities = "/LAPI/V1.0/Channels/0/PTZ/Capabilities";

// A camera with every LAPI resource the tests use. Its recorded-patrol list holds only ID 3, and
// that single entry decides which path the patrol cases below expect.
std::map<std::string, std::string> LapiDome() {
  return {{kRecordedPatrols, R"({"Num":1,"RecordedPatrolInfos":[{"ID":3}]})"},
          {kWorkingStatus, R"({"EnableIDs":[3]})"},
          {kTrackRule, R"({"EnableIDs":[]})"},
          {kPtzCapabilities, R"({"IsSupportPTZ":true,"IsSupportRecordPatro":1})"}};
}

struct PatrolCase {
  const char* name;
  int32_t code;
  int32_t speed;
  std::string put;  // the path of the PUT after the recorded-patrol list
};

class UniviewPatrolTable : public PtzCamera, public testing::WithParamInterface<PatrolCase> {};

TEST_P(UniviewPatrolTable, PatrolReachesTheLapi) {
  Start(Maker("Tarnovale_2", "IPC-D", LapiDome()));
  EXPECT_TRUE(ptz_->SetPTZAction(0, GetParam().code, GetParam().speed, nullptr));
  // The list is read first in every case, even for codes whose path does not depend on it, and
  // exactly one PUT follows.
  EXPECT_EQ(LapiSent(), (std::vector<std::string>{std::string("GET ") + kRecordedPatrols, "PUT " + GetParam().put}));
}

// Codes 40 and 41 look the number up in the list: 3 is there and uses the recorded-patrol path,
// while 2 and 5 are not and use the plain one. Codes 42 to 45 use the recorded path without that
// test, which is why 4 and 6 work although they are not listed.
INSTANTIATE_TEST_SUITE_P(
    Codes, UniviewPatrolTable,
    testing::Values(PatrolCase{"StartRecordedPatrol", 40, 3, std::string(kRecordedPatrols) + "/3/Start"},
                    PatrolCase{"StartPlainPatrol", 40, 2, "/LAPI/V1.0/Channels/0/PTZ/Patrols/2/Start"},
                    PatrolCase{"StopRecordedPatrol", 41, 3, std::string(kRecordedPatrols) + "/3/Stop"},
                    PatrolCase{"StopPlainPatrol", 41, 5, "/LAPI/V1.0/Channels/0/PTZ/Patrols/5/Stop"},
                    PatrolCase{"RecordPatrolStart", 42, 4, std::string(kRecordedPatrols) + "/4/Start"},
                    PatrolCase{"RecordPatrolStop", 43, 4, std::string(kRecordedPatrols) + "/4/Stop"},
                    PatrolCase{"StartPatrolRecord", 44, 6, std::string(kRecordedPatrols) + "/6/StartRecord"},
                    PatrolCase{"StopPatrolRecord", 45, 6, std::string(kRecordedPatrols) + "/6/StopRecord"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtzCamera, UniviewPatrolAnswersFalseWhenThePatrolListIsRefused) {
  // The lower-case brand still selects the LAPI interface, so brand matching ignores letter case.
  Start(Maker("tarnovale_2", "IPC-D"));  // no LAPI resources: the list is not found
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_START, 1, nullptr));
  // Without the list the call gives up, and no start request is guessed.
  EXPECT_TRUE(LapiSent().empty());
}

TEST_F(PtzCamera, AutoTrackingOnAndOffReachTheLapiWhateverTheBrand) {
  Start(Maker("FakeCam", "FC-200", LapiDome()));
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_ENABLE_AUTO_TRACKING, 1, nullptr));
  // The log is read directly because LapiSent keeps no bodies and would clear it. Searching with
  // rfind from position 0 tests whether the body begins with this text.
  EXPECT_EQ(camera_->RequestLog().back().body.rfind("{\"EnableNum\":1,", 0), 0u);
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_DISABLE_AUTO_TRACKING, 1, nullptr));
  EXPECT_EQ(camera_->RequestLog().back().body.rfind("{\"EnableNum\":0,", 0), 0u);
  // Switching on reads and writes back the working status, while switching off does the same with
  // the tracking rule, so the two actions use different resources.
  EXPECT_EQ(LapiSent(),
            (std::vector<std::string>{std::string("GET ") + kWorkingStatus, std::string("PUT ") + kWorkingStatus,
                                      std::string("GET ") + kTrackRule, std::string("PUT ") + kTrackRule}));
}

TEST_F(PtzCamera, AutoTrackingOnACameraWithoutTheLapiAnswersFalse) {
  Start();
  // With no resources to read, both directions answer false.
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_ENABLE_AUTO_TRACKING, 1, nullptr));
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_DISABLE_AUTO_TRACKING, 1, nullptr));
}

// What a TVT cruise operation was asked to do.
struct CruiseCall {
  // Holds the arguments of the latest call only, while calls keeps counting until the fixture
  // resets it.
  std::string host, user, password;
  int32_t port = 0;
  uint32_t index = 0;
  bool start = false;
  int calls = 0;
};
// Globals, because RecordCruise is a free function without access to a fixture. g_cruiseAnswer is
// what it returns, so a test can play a refusing camera.
CruiseCall g_cruise;
bool g_cruiseAnswer = true;

bool RecordCruise(const std::string& host, int32_t port, const std::string& user, const std::string& password,
                  uint32_t index, bool start) {
  // The old count is read before the assignment replaces the whole struct, so it survives.
  g_cruise = {host, user, password, port, index, start, g_cruise.calls + 1};
  return g_cruiseAnswer;
}

class TvtPatrol : public PtzCamera {
 protected:
  // The globals outlive a test, so both are reset before each one.
  void SetUp() override {
    g_cruise = {};
    g_cruiseAnswer = true;
    Patrol::SetTvtCruiseRunner(&RecordCruise);
  }
  // Puts the real cruise operation back, including after the test that installs null, so later
  // tests do not reach the recorder.
  void TearDown() override { Patrol::SetTvtCruiseRunner(&Patrol::RunTvtCgiCruise); }
};

TEST_F(TvtPatrol, StartAndStopRunTheCruiseOfTheSpeedLessOne) {
  Start(Maker("Tarnovale_6", "TD-1"));
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_START, 0, nullptr));
  EXPECT_EQ(g_cruise.index, 0u);  // speed 0 counts as cruise 0
  EXPECT_TRUE(g_cruise.start);
  EXPECT_EQ(g_cruise.host, "127.0.0.1");
  // Host, port and login are those of the connected record, so the runner needs no separate setup.
  EXPECT_EQ(g_cruise.port, camera_->OnvifPort());
  EXPECT_EQ(g_cruise.user, "admin");
  EXPECT_EQ(g_cruise.password, kPassword);
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_STOP, 4, nullptr));
  // Cruises count from 0 and the speed from 1, so 4 becomes 3. Speed 0 has to be held at 0 above,
  // since the index is unsigned and would wrap.
  EXPECT_EQ(g_cruise.index, 3u);
  EXPECT_FALSE(g_cruise.start);
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_START_PATROL_RECORD, 2, nullptr));  // every other code stops
  EXPECT_FALSE(g_cruise.start);
  g_cruiseAnswer = false;
  // A false from the runner is passed straight to the caller.
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_START, 1, nullptr));
  // The refused start counts too: start, stop, record code, refused start.
  EXPECT_EQ(g_cruise.calls, 4);
  // The cruise takes the place of the ONVIF request, so no PTZ traffic appears beside it.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TvtPatrol, WithoutTheCruiseOperationATvtPatrolAnswersFalse) {
  // A null runner means there is no cruise operation, and the patrol must answer false instead of
  // calling it.
  Patrol::SetTvtCruiseRunner(nullptr);
  Start(Maker("tarnovale_10", "TD-2"));
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_START, 1, nullptr));
  EXPECT_EQ(g_cruise.calls, 0);
}

TEST_F(TvtPatrol, OtherBrandsReachNeitherInterface) {
  Start(Maker("UNIVIEW", "IPC-D", LapiDome()));  // the maker's own tag is no OEM tag of the table
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PATROL_START, 1, nullptr));
  EXPECT_EQ(g_cruise.calls, 0);
  EXPECT_TRUE(LapiSent().empty());
}

TEST_F(PtzCamera, FirstBrandDomeIsNamedByItsLapiPtzAnswer) {
  Start(Maker("Tarnovale_2", "IPC-D", LapiDome()));
  DomeInfo dome{};
  // Both cameras in this test answer true, so only the protocol name tells whether the parser got
  // its LAPI answer.
  EXPECT_TRUE(ptz_->GetPTZInfo(&dome));
  EXPECT_STREQ(dome.protocolName, "ONVIF");
  EXPECT_EQ(LapiSent(), std::vector<std::string>{std::string("GET ") + kPtzCapabilities});
  camera_->ClearRequestLog();
  // A second Start replaces camera, record and interface, so what the first camera answered cannot
  // carry over.
  PtzCamera::Start(Maker("Tarnovale_2", "IPC-D"));  // no LAPI: the parser answers false
  DomeInfo automatic{};
  EXPECT_TRUE(ptz_->GetPTZInfo(&automatic));
  EXPECT_STREQ(automatic.protocolName, "ONVIF_AUTO");
}

struct SilentCase {
  const char* name;
  int32_t code;
  int32_t speed;
  bool withData;
};

class SilentTable : public PtzCamera, public testing::WithParamInterface<SilentCase> {};

// For codes that must stop inside the client: the answer is false and neither the PTZ nor the
// imaging service hears anything.
TEST_P(SilentTable, AnswersFalseWithoutTraffic) {
  Start();
  // A writable array, since the parameter is not const. Its content does not matter, only whether
  // data is passed.
  char token[] = "1";
  EXPECT_FALSE(ptz_->SetPTZAction(0, GetParam().code, GetParam().speed, GetParam().withData ? token : nullptr));
  EXPECT_TRUE(Sent().empty());
}

// The patrol codes 40 and 45 are valid elsewhere, but the default camera's brand has no patrol
// interface. Code 9 moves to a preset and has nothing to send without a token. The negative and
// very large codes check that numbers outside the known ones are turned away.
INSTANTIATE_TEST_SUITE_P(Codes, SilentTable,
                         testing::Values(SilentCase{"Code15", 15, 1, false}, SilentCase{"Code16", 16, 1, false},
                                         SilentCase{"Code46", 46, 1, false}, SilentCase{"Code51", 51, 1, true},
                                         SilentCase{"PatrolStartOnAnotherBrand", 40, 1, false},
                                         SilentCase{"RecordedPatrolStopOnAnotherBrand", 45, 1, false},
                                         SilentCase{"Negative", -1, 1, false}, SilentCase{"Code1000", 1000, 1, false},
                                         SilentCase{"PresetGoWithoutToken", 9, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PacketCase {
  const char* name;
  int32_t kind;
  uint8_t code;
};

class SilentPacketTable : public PtzCamera, public testing::WithParamInterface<PacketCase> {};

TEST_P(SilentPacketTable, AnswersFalseWithoutTraffic) {
  Start();
  // The bytes not listed are zero, so the packet is a full 16 bytes whichever kind reads it.
  const uint8_t packet[16] = {0, GetParam().code, 1};
  EXPECT_FALSE(ptz_->SetPTZAction(0, packet, GetParam().kind, nullptr));
  EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SilentPacketTable,
                         testing::Values(PacketCase{"Kind9NotAbsolute", 9, 51}, PacketCase{"Kind7", 7, 0},
                                         PacketCase{"CgiIndex0", 2, 0}, PacketCase{"CgiIndex49", 2, 49}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtzCamera, MissingPacketAnswersFalse) {
  Start();
  // The cast makes the null a packet pointer, which selects the packet form of SetPTZAction.
  EXPECT_FALSE(ptz_->SetPTZAction(0, static_cast<const uint8_t*>(nullptr), 4, nullptr));
}

TEST_F(PtzCamera, PacketKindsReachTheirForms) {
  Start();
  // Kind 5 takes a direction from byte 1 and the speed from byte 2, and direction 6 at speed 12
  // moves right at 0.5. Its numbers are not action codes.
  const uint8_t direction[16] = {0, 6, 12, 0, 0};
  EXPECT_TRUE(ptz_->SetPTZAction(0, direction, 5, nullptr));
  // Direction 24 stops the movement although the speed bytes are not zero.
  const uint8_t stop[16] = {0, 24, 12, 12, 12};
  EXPECT_TRUE(ptz_->SetPTZAction(0, stop, 5, nullptr));
  // Kind 4 takes an action code from byte 1 and its speed from byte 2, so 6 gives 0.25 as in the
  // plain form.
  const uint8_t code[16] = {0, PTZ_ACTION_RIGHT, 6};
  EXPECT_TRUE(ptz_->SetPTZAction(0, code, 4, nullptr));
  EXPECT_TRUE(ptz_->SetPTZActionBySpeed(5, PTZ_ACTION_LEFT, 0, 0, 0, 0));  // speed 5 counted from 0: 6
  const auto sent = Sent();
  // The two direction packets need no node, the action packet fetches it, and the last move reuses
  // it. The direction form also writes a zoom of 0, which the action form leaves out.
  ASSERT_EQ(sent.size(), 5u);  // GetNodes is fetched by the first move command
  EXPECT_TRUE(Has(sent[0], "<tt:PanTilt x=\"0.5\" y=\"0\"/><tt:Zoom x=\"0\"/>")) << sent[0].body;
  EXPECT_EQ(sent[1].operation, "Stop");
  EXPECT_TRUE(Has(sent[1], "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>false</tptz:Zoom>"));
  EXPECT_EQ(sent[2].operation, "GetNodes");
  EXPECT_TRUE(Has(sent[3], "<tt:PanTilt x=\"0.25\" y=\"0\"/>")) << sent[3].body;
  EXPECT_TRUE(Has(sent[4], "<tt:PanTilt x=\"-0.25\" y=\"0\"/>")) << sent[4].body;
}

TEST_F(PtzCamera, CameraWithoutPtzAnswersAndDoesNotCrash) {
  fakecam::Scenario scenario;
  scenario.ptz = false;
  Start(scenario);
  DomeInfo dome{};
  // False tells the host that there is no PTZ at all, unlike a camera that has it but refuses
  // requests.
  EXPECT_FALSE(ptz_->GetPTZInfo(&dome));
  EXPECT_EQ(dome.hasPtz, 0);
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_UP, 12, nullptr));
  EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_HOME, 0, nullptr));
  EXPECT_FALSE(ptz_->MoveByDirection(0, 12, 12, 0));
}

TEST_F(PtzCamera, CameraFaultingEveryPtzRequestStaysUsable) {
  fakecam::Scenario scenario;
  // These keys have no service prefix, and the list covers both PTZ and imaging operations.
  for (const char* op : {"GetNodes", "GetConfigurationOptions", "ContinuousMove", "Stop", "AbsoluteMove", "SetPreset",
                         "GotoPreset", "GotoHomePosition", "Move", "SetImagingSettings"})
    scenario.faults[op] = fakecam::FaultSpec{};
  Start(scenario);
  char token[] = "1";
  // Pan and tilt are 500, the middle, and zoom is 0: valid positions, so the refusal comes from
  // the camera.
  const uint8_t absolute[16] = {0, PTZ_ACTION_ABSOLUTE_MOVE, 0, 0xF4, 0x01, 0xF4, 0x01, 0, 0};
  // The second round shows that a failed request leaves nothing behind that changes the next
  // answer.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_UP_LEFT, 12, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_UP_LEFT, 0, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_ZOOM_IN, 12, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_HOME, 0, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_SET, 2, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_PRESET_GO, 0, token));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_FOCUS_IN, 1, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, PTZ_ACTION_AUTO_FOCUS_ON, 0, nullptr));
    EXPECT_FALSE(ptz_->SetPTZAction(0, absolute, kPtzCommandKindAbsolute, nullptr));
    EXPECT_FALSE(ptz_->MoveByDirection(3, 12, 12, 0));
    DomeInfo dome{};
    // Refused commands do not make the camera lose its PTZ: the information still answers true.
    EXPECT_TRUE(ptz_->GetPTZInfo(&dome));
  }
}

TEST_F(PtzCamera, FocusOnACameraWithoutVideoSourcesSendsNothing) {
  fakecam::Scenario scenario;
  // Focus commands address a video source, and this fault leaves the record without one.
  scenario.faults["GetVideoSources"] = fakecam::FaultSpec{};
  Start(scenario);
  // Having no source to address counts as done and answers true, while a focus request the camera
  // refuses answers false.
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_FOCUS_IN, 1, nullptr));
  EXPECT_TRUE(ptz_->SetPTZAction(0, PTZ_ACTION_FOCUS_STOP, 0, nullptr));
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
