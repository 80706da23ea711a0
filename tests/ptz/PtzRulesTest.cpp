// Pure rules of the PTZ interface: direction velocities, speed adjustment, firmware number,
// absolute position mapping and the protocol choice of the PTZ information parser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/DeviceRecord.h"
#include "ptz/IPCamPTZ.h"
#include "ptz/PTZAbsoluteMove.h"
#include "ptz/PTZInfoParser.h"

namespace {

// Checks the PTZ rules that need no camera: static calculations of IPCamPTZ and PTZAbsoluteMove,
// and the protocol name chosen by GetPTZInfo and the information parser. Most tests are tables
// whose rows are plain aggregates, so the order of the fields must match the order of the values
// in the rows. The name tests fill a device record, write INI files into the setup folder and then
// ask for the name, so the files have to exist before the call. The folder and the capability
// query outlive a single test, which is why the fixtures clear or restore them.
struct DirectionCase {
  const char* name;
  int32_t code, pan, tilt, zoom;
  const char* model;
  float wantPan, wantTilt, wantZoom;
};

// The values are minimum and maximum for pan, then tilt, then zoom. With unit bounds a wanted
// velocity is simply the signed speed divided by 24.
const VelocityBounds kUnit{-1.0F, 1.0F, -1.0F, 1.0F, -1.0F, 1.0F};

class MoveByDirectionTable : public testing::TestWithParam<DirectionCase> {};

// Both parts are flagged as present even when their velocity is 0, unlike the zoom-only commands
// sent by SetPTZAction. An axis that the direction does not use gets 0 whatever speed was passed
// for it.
TEST_P(MoveByDirectionTable, SendsTheScaledVelocities) {
  const DirectionCase& c = GetParam();
  const onvif::PtzVector v = IPCamPTZ::DirectionVelocity(c.code, c.pan, c.tilt, c.zoom, kUnit, c.model);
  EXPECT_TRUE(v.hasPanTilt);
  EXPECT_TRUE(v.hasZoom);
  EXPECT_FLOAT_EQ(v.pan, c.wantPan);
  EXPECT_FLOAT_EQ(v.tilt, c.wantTilt);
  EXPECT_FLOAT_EQ(v.zoom, c.wantZoom);
}

// For the valid codes listed, the remainder of the code divided by 3 tells the zoom: 0 none, 1 in,
// 2 out. Code 5 with speeds 24, 12 and 6 gives pan 24/24 = 1, tilt -12/24 = -0.5 and zoom -6/24 =
// -0.25. Codes -1 and 27 lie just outside the range and stop all axes. On the Dx5233 model a
// diagonal of 1/24 is raised to 0.125 with its sign kept, in either letter case, while a pan-only
// move stays at 1/24. The first field becomes the test name, so it must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Codes, MoveByDirectionTable,
    testing::Values(DirectionCase{"UpRightCode0NoZoom", 0, 12, 6, 24, "", 0.5F, 0.25F, 0.0F},
                    DirectionCase{"Code1ZoomsIn", 1, 24, 24, 12, "", 1.0F, 1.0F, 0.5F},
                    DirectionCase{"Code2ZoomsOut", 2, 24, 24, 12, "", 1.0F, 1.0F, -0.5F},
                    DirectionCase{"Code5TiltMinZoomMin", 5, 24, 12, 6, "", 1.0F, -0.5F, -0.25F},
                    DirectionCase{"Code6PanOnly", 6, 12, 24, 24, "", 0.5F, 0.0F, 0.0F},
                    DirectionCase{"Code9PanMinTiltMin", 9, 12, 12, 0, "", -0.5F, -0.5F, 0.0F},
                    DirectionCase{"Code12PanMinTiltMax", 12, 12, 12, 0, "", -0.5F, 0.5F, 0.0F},
                    DirectionCase{"Code17PanMinZoomMin", 17, 24, 0, 24, "", -1.0F, 0.0F, -1.0F},
                    DirectionCase{"Code20TiltMaxZoomMin", 20, 24, 6, 6, "", 0.0F, 0.25F, -0.25F},
                    DirectionCase{"Code23TiltMinZoomMin", 23, 24, 6, 6, "", 0.0F, -0.25F, -0.25F},
                    DirectionCase{"Code25ZoomOnly", 25, 24, 24, 12, "", 0.0F, 0.0F, 0.5F},
                    DirectionCase{"Code26ZoomOutOnly", 26, 24, 24, 12, "", 0.0F, 0.0F, -0.5F},
                    DirectionCase{"OutOfRangeSendsZeros", 27, 24, 24, 24, "", 0.0F, 0.0F, 0.0F},
                    DirectionCase{"NegativeSendsZeros", -1, 24, 24, 24, "", 0.0F, 0.0F, 0.0F},
                    DirectionCase{"Dx5233DiagonalRaisedToAnEighth", 0, 1, 1, 0, "tn-dx5233-ir", 0.125F, 0.125F, 0.0F},
                    DirectionCase{"Dx5233NegativeDiagonalRaised", 9, 1, 1, 0, "TN-DX5233-IR", -0.125F, -0.125F, 0.0F},
                    DirectionCase{"Dx5233PanOnlyKeepsItsSpeed", 6, 1, 1, 0, "TN-DX5233-IR", 1.0F / 24, 0.0F, 0.0F},
                    DirectionCase{"OtherModelKeepsSmallDiagonal", 0, 1, 1, 0, "TN-DX5234-IR", 1.0F / 24, 1.0F / 24,
                                  0.0F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveByDirectionBounds, ScalesIntoTheNodesVelocitySpace) {
  // The bounds differ per axis and pan is lopsided, so a mixed-up bound shows. Code 10 uses the
  // pan minimum, the tilt minimum and the zoom maximum at half speed: 0.5 * -2 = -1, 0.5 * -8 = -4
  // and 0.5 * 0.5 = 0.25. Scaling pan by its maximum would give -2 instead.
  const VelocityBounds bounds{-2.0F, 4.0F, -8.0F, 8.0F, -0.5F, 0.5F};
  const onvif::PtzVector v = IPCamPTZ::DirectionVelocity(10, 12, 12, 12, bounds, "");
  EXPECT_FLOAT_EQ(v.pan, -1.0F);
  EXPECT_FLOAT_EQ(v.tilt, -4.0F);
  EXPECT_FLOAT_EQ(v.zoom, 0.25F);
}

// The want field is the speed after adjustment, in the same whole-number units as the speed passed
// in.
struct SpeedCase {
  const char* name;
  const char* model;
  int32_t code, speed, want;
};

class SpeedRuleTable : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedRuleTable, ControllerReceivesTheAdjustedSpeed) {
  const SpeedCase& c = GetParam();
  EXPECT_EQ(IPCamPTZ::AdjustedSpeed(c.model, c.code, c.speed), c.want);
}

// On a DX model a move at speed 5 goes out as 4, and the letter case of the model does not matter.
// Speed 0 must stay 0, because it means stop and lowering it would produce -1. Codes 50 to 53 and
// 61 are exempt and keep their speed on the same model.
INSTANTIATE_TEST_SUITE_P(Models, SpeedRuleTable,
                         testing::Values(SpeedCase{"DxModelLowersMoveSpeed", "TN-DX6347-IR", 0, 5, 4},
                                         SpeedCase{"LowerCaseModelCounts", "tn-dx6347-ir", 13, 5, 4},
                                         SpeedCase{"AbsoluteMoveKeepsSpeed", "TN-DX6347-IR", 52, 5, 5},
                                         SpeedCase{"Code50Keeps", "TN-DX6347-IR", 50, 5, 5},
                                         SpeedCase{"Code51Keeps", "TN-DX6347-IR", 51, 5, 5},
                                         SpeedCase{"Code53Keeps", "TN-DX6347-IR", 53, 5, 5},
                                         SpeedCase{"Code61Keeps", "TN-DX6347-IR", 61, 5, 5},
                                         SpeedCase{"SpeedZeroStaysZero", "TN-DX6347-IR", 0, 0, 0},
                                         SpeedCase{"OtherModelKeeps", "FC-200", 0, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The number is major * 1000000 + (year - 2000) * 10000 + third field * 100 + fourth field.
// V1_2023_5_12 gives 1000000 + 230000 + 500 + 12 = 1230512.
struct FirmwareCase {
  const char* name;
  const char* text;
  int32_t want;
};

class FirmwareNumberTable : public testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareNumberTable, ReadsTheVersionText) {
  EXPECT_EQ(IPCamPTZ::FirmwareVersionNumber(GetParam().text), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirmwareNumberTable,
    testing::Values(FirmwareCase{"FourFields", "V1_2023_5_12", 1230512}, FirmwareCase{"EmptyIsUnknown", "", -20000000},
                    FirmwareCase{"NoLeadingVIsUnknown", "1_2023_5_12", -20000000},
                    FirmwareCase{"DottedTextReadsFirstField", "V5.2.1.3", 5000000 - 20000000},
                    FirmwareCase{"MissingFieldsAreZero", "V2_2024", 2240000},
                    FirmwareCase{"ThresholdOfTheCgiPaths", "V105_2022_1_0", 105220100},
                    // 3000 * 1000000 does not fit in 32 bits: the value wraps as 32-bit arithmetic does.
                    FirmwareCase{"LargeMajorWrapsLike32Bits", "V3000_2000_0_0", static_cast<int32_t>(3000000000U)},
                    FirmwareCase{"FieldBeyond32BitsEndsTheRead", "V99999999999_2023_1_1", -20000000}),
    [](const auto& info) { return std::string(info.param.name); });

// The httpClient field is true when the CGI request goes through the HTTP client and false for the
// plain transport.
struct TransportCase {
  const char* name;
  int32_t firmwareNumber;
  bool httpClient;
};

class CgiTransportTable : public testing::TestWithParam<TransportCase> {};

TEST_P(CgiTransportTable, FirmwareNumberSelectsTheTransport) {
  EXPECT_EQ(IPCamPTZ::CgiUsesHttpClient(GetParam().firmwareNumber), GetParam().httpClient);
}

// The limit itself, 105220100, is still plain. Negative numbers take the client, as they would in
// an unsigned comparison: -20000000 read as unsigned 32 bits is 4274967296, far above the limit.
// Unknown firmware therefore behaves like very new firmware, and changing the comparison to a
// signed one would break the last two rows.
INSTANTIATE_TEST_SUITE_P(Numbers, CgiTransportTable,
                         testing::Values(TransportCase{"ZeroIsPlain", 0, false},
                                         TransportCase{"ThresholdIsPlain", 105220100, false},
                                         TransportCase{"OneAboveTakesTheClient", 105220101, true},
                                         TransportCase{"SmallNumberIsPlain", 1230512, false},
                                         TransportCase{"UnknownFirmwareTakesTheClient", -20000000, true},
                                         TransportCase{"MinusOneTakesTheClient", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CgiCommandPath, OnlyIndexes1To48HaveAPath) {
  EXPECT_EQ(IPCamPTZ::CgiCommandPath(1), "/cgi-bin/com/ptz.cgi?gotoserverautopanno=1");
  EXPECT_EQ(IPCamPTZ::CgiCommandPath(25), "/cgi-bin/com/ptzconfig.cgi?setserverautopan=4,start");
  EXPECT_EQ(IPCamPTZ::CgiCommandPath(33), "/cgi-bin/setcruise.cgi?startcruise=7");
  EXPECT_EQ(IPCamPTZ::CgiCommandPath(48), "/cgi-bin/autotracking_ui.cgi?active=0&checkbutton=0&checkkey=");
  // The loop covers both neighbours of the valid range and the largest 16-bit index. An empty path
  // is the sign for no such command, so callers can tell it from a real page.
  for (uint16_t index : {0, 49, 65535}) EXPECT_EQ(IPCamPTZ::CgiCommandPath(index), "") << index;
}

// The value is the position on the host's scale of 0 to 1000; min and max are the ends of the
// camera's range for that axis.
struct PositionCase {
  const char* name;
  uint32_t value;
  float min, max, want;
};

class AbsolutePositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(AbsolutePositionTable, MapsHostValueIntoTheSpace) {
  const PositionCase& c = GetParam();
  EXPECT_FLOAT_EQ(PTZAbsoluteMove::MapPosition(c.value, c.min, c.max), c.want);
}

// The rule is min + value / 1000 * (max - min): 500 in -1..1 gives -1 + 0.5 * 2 = 0, and 250 in
// 0..1 gives 0.25. Values above 1000 are held at the maximum, so 1200 gives 1 and not 1.4. A range
// with equal ends returns that end.
INSTANTIATE_TEST_SUITE_P(Values, AbsolutePositionTable,
                         testing::Values(PositionCase{"MiddleIsCentre", 500, -1, 1, 0},
                                         PositionCase{"ZeroIsMin", 0, -1, 1, -1},
                                         PositionCase{"AboveSpanClampsToMax", 1200, -1, 1, 1},
                                         PositionCase{"QuarterOfZoom", 250, 0, 1, 0.25F},
                                         PositionCase{"EmptyRangeGivesItsMin", 700, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- protocol names: GetPTZInfo and the parser read the INI files beside the test program ----

class ProtocolNames : public testing::Test {
 protected:
  // The folder is removed before the test as well as after it, because an INI file left by an
  // aborted run could name a model and change the result. GetPTZInfo answers false without the
  // hasPtz capability, so it is switched on here for the naming tests.
  void SetUp() override {
    folder_ = PtzSetupFolder();
    std::filesystem::remove_all(folder_);
    record_.context.capabilities.hasPtz = true;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void WriteExtraIni(const std::string& text) {
    std::filesystem::create_directories(folder_);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it.
    std::ofstream(folder_ + "/ONVIF_Extra.ini") << text;
  }
  void WriteTrackingMarker() {
    std::filesystem::create_directories(folder_);
    // The file holds nothing but a line break: its presence selects the auto-tracking name, not a
    // setting inside it.
    std::ofstream(folder_ + "/ONVIF_ATRACKING.ini") << "\n";
  }
  // Puts maker and model into the record and asks a fresh IPCamPTZ for the name. The two null
  // arguments are enough because GetPTZInfo works from the record here. The checks are EXPECT and
  // not ASSERT, since ASSERT returns without a value and cannot be used in a function that returns
  // a string.
  std::string DomeName(const std::string& maker, const std::string& model) {
    record_.context.deviceInfo.manufacturer = maker;
    record_.context.deviceInfo.model = model;
    IPCamPTZ ptz(nullptr, nullptr, &record_);
    DomeInfo dome{};
    EXPECT_TRUE(ptz.GetPTZInfo(&dome));
    EXPECT_EQ(dome.hasPtz, 1);
    EXPECT_EQ(dome.word4, 4800);
    EXPECT_EQ(dome.word12, 3);
    // The length is capped by the array size, so a name that fills the whole field without a
    // terminator is still read within bounds.
    return std::string(dome.protocolName, strnlen(dome.protocolName, sizeof dome.protocolName));
  }
  std::string folder_;
  ONVIF_DEVICE_INDEX record_;
};

// Stands in for the camera's own answer and says yes for every record. Its signature must match
// PtzCapabilityQuery, because its address is installed as the query.
bool CameraHasPtz(ONVIF_DEVICE_INDEX&) { return true; }

// The settings files every case may read: names for some models, "NONE" for one.
constexpr const char* kExtraIni =
    "[AUTODOME]\nName=BOSCH_DOME_WITH_A_NAME_LONGER_THAN_31_CHARACTERS\n[OTHER]\nName=NONE\n"
    "[X1]\nName=DOME7\n[TN-DX8000]\nName=DX_NAMED\n";

struct DomeNameCase {
  const char* name;
  const char* maker;
  const char* model;
  bool extraIni;    // "ONVIF_Extra.ini" present
  bool marker;      // "ONVIF_ATRACKING.ini" present
  bool answersPtz;  // the camera's own capability query answers that it has PTZ
  const char* want;
};

// Adds the capability query to the folder handling. The query is static state of PTZInfoParser, so
// the previous one is kept and put back; otherwise a yes answer would leak into later tests that
// expect none. A null query means that the camera gives no answer.
class DomeNameTable : public ProtocolNames, public testing::WithParamInterface<DomeNameCase> {
 protected:
  void SetUp() override {
    ProtocolNames::SetUp();
    previous_ = PTZInfoParser::SetPtzCapabilityQuery(GetParam().answersPtz ? &CameraHasPtz : nullptr);
  }
  void TearDown() override {
    PTZInfoParser::SetPtzCapabilityQuery(previous_);
    ProtocolNames::TearDown();
  }
  PTZInfoParser::PtzCapabilityQuery previous_ = nullptr;
};

TEST_P(DomeNameTable, ReportsTheProtocolName) {
  const DomeNameCase& c = GetParam();
  // The files are written after SetUp has cleared the folder and before DomeName reads it.
  if (c.extraIni) WriteExtraIni(kExtraIni);
  if (c.marker) WriteTrackingMarker();
  EXPECT_EQ(DomeName(c.maker, c.model), c.want);
}

// The maker is compared with its letter case, so two spellings of one maker can take different
// branches, while the model matches in either case. The name NONE counts as no name. Long INI
// names are cut to 31 characters. For a first-brand model outside the DX range and without an INI
// name, the parser's true or false decides: true reports ONVIF and false reports ONVIF_AUTO, even
// where the parser itself stored another name in its query.
INSTANTIATE_TEST_SUITE_P(
    BrandModelAndFiles, DomeNameTable,
    testing::Values(
        // Makers other than the first OEM brand and Uniview: the INI name of the model, else "ONVIF".
        DomeNameCase{"OtherMakerWithoutIni", "Bosch", "AUTODOME", false, false, false, "ONVIF"},
        DomeNameCase{"OtherMakerIniNameCutTo31", "Bosch", "AUTODOME", true, false, false,
                     "BOSCH_DOME_WITH_A_NAME_LONGER_T"},
        DomeNameCase{"OtherMakerNoneIsNoName", "Bosch", "OTHER", true, false, false, "ONVIF"},
        DomeNameCase{"OtherMakerIgnoresTheMarker", "Bosch", "TN-DX7272-IR", false, true, false, "ONVIF"},
        // TN-DX410 whatever its maker.
        DomeNameCase{"Dx410OfAnyMaker", "Bosch", "TN-DX410", true, false, false, "TN_DX410"},
        DomeNameCase{"Dx410LowerCaseOfFirstBrand", "Tarnovale_2", "tn-dx410", false, false, false, "TN_DX410"},
        // First brand and Uniview, models without "TN-DX": INI name, else the parser's answer.
        DomeNameCase{"FirstBrandIniName", "Tarnovale_2", "X1", true, false, false, "DOME7"},
        DomeNameCase{"FirstBrandWithoutCapabilityAnswerIsAuto", "Tarnovale_2", "IPC-100", false, false, false,
                     "ONVIF_AUTO"},
        DomeNameCase{"FirstBrandAnsweringPtzIsOnvif", "Tarnovale_2", "IPC-100", false, false, true, "ONVIF"},
        DomeNameCase{"UpperFirstBrandGoesToTheUngroupedAcquirer", "TARNOVALE_2", "IPC-100", false, false, false,
                     "ONVIF"},
        DomeNameCase{"LowerUniviewIsUngroupedAndOnvif", "uniview", "IPC6253SR-X33", false, false, false, "ONVIF"},
        DomeNameCase{"UpperUniviewAcquirerAnswersTrue", "UNIVIEW", "IPC6253SR-X33", false, false, false, "ONVIF"},
        // First brand and Uniview, "TN-DX" models: INI name, else the marker file decides.
        DomeNameCase{"AutoTrackingDomeWithoutMarker", "Tarnovale_2", "TN-DX7272-IR", false, false, false, "ONVIF"},
        DomeNameCase{"AutoTrackingDomeWithMarker", "Tarnovale_2", "TN-DX7272-IR", false, true, false,
                     "ONVIF_ATRACKING"},
        DomeNameCase{"UniviewDxWithMarker", "uniview", "TN-DX9999", false, true, false, "ONVIF_ATRACKING"},
        DomeNameCase{"LowerDxModelCounts", "uniview", "tn-dx9999", false, true, false, "ONVIF_ATRACKING"},
        DomeNameCase{"DxIniNameBeforeTheMarker", "Tarnovale_2", "TN-DX8000", true, true, false, "DX_NAMED"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolNames, NoPtzServiceAnswersFalseWithHasPtzZero) {
  record_.context.capabilities.hasPtz = false;
  IPCamPTZ ptz(nullptr, nullptr, &record_);
  DomeInfo dome{};
  // Starting from 7 proves that the call itself writes the 0 when it answers false.
  dome.hasPtz = 7;
  EXPECT_FALSE(ptz.GetPTZInfo(&dome));
  EXPECT_EQ(dome.hasPtz, 0);
  EXPECT_FALSE(ptz.GetPTZInfo(nullptr));
}

// The want field is the return value of Parse, and wantProtocolName is what it leaves in the
// query, empty when no name was chosen.
struct ParserCase {
  const char* name;
  const char* brand;
  const char* model;
  bool want;
  const char* wantProtocolName;
};

// No capability query is installed here, so the first-brand row without an INI name depends on
// DomeNameTable having restored the earlier state.
class ParserTable : public ProtocolNames, public testing::WithParamInterface<ParserCase> {};

TEST_P(ParserTable, ChoosesTheAcquirersName) {
  const ParserCase& c = GetParam();
  WriteExtraIni("[X1]\nName=DOME7\n");
  record_.context.deviceInfo.manufacturer = c.brand;
  record_.context.deviceInfo.model = c.model;
  // The query is built from the record, so maker and model have to be set before this line.
  PTZInfoQuery query = MakePTZInfoQuery(record_);
  EXPECT_EQ(GetPTZInfoParser().Parse(&query), c.want);
  EXPECT_STREQ(query.brand, c.brand);
  EXPECT_STREQ(query.protocolName, c.wantProtocolName);
  EXPECT_STREQ(query.model, c.model);  // the preset rules read the model after the parser ran
}

// These are the parser's raw names, before GetPTZInfo turns them into a report. The upper-case
// maker gives ONVIF_AUTO here, while GetPTZInfo reports ONVIF for the same camera because Parse
// returned true. X1 is the single model with an INI section, so X2 shows the fallback of each
// brand: ONVIF for the fourth, and false with an empty name for the first.
INSTANTIATE_TEST_SUITE_P(
    Brands, ParserTable,
    testing::Values(ParserCase{"UpperUniviewAutoModel", "UNIVIEW", "IPC6253SR-X33", true, "ONVIF_AUTO"},
                    ParserCase{"MixedCaseUniviewIsUngrouped", "Uniview", "IPC6253SR-X33", true, "ONVIF"},
                    ParserCase{"FourthBrandIniName", "Tarnovale_4", "X1", true, "DOME7"},
                    ParserCase{"FourthBrandWithoutIniName", "Tarnovale_4", "X2", true, "ONVIF"},
                    ParserCase{"FirstBrandIniName", "Tarnovale_2", "X1", true, "DOME7"},
                    ParserCase{"FirstBrandWithoutAnswerNamesNoProtocol", "Tarnovale_2", "X2", false, ""},
                    ParserCase{"UngroupedDx410", "Acme", "TN-DX410", true, "TN_DX410"},
                    ParserCase{"FirstBrandAutoTrackingDome", "Tarnovale_2", "TN-DX6347-IR", true, "ONVIF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PtzInfoParser, QueryWithoutRecordAnswersFalseAndStaysUnchanged) {
  PTZInfoQuery query;
  // A model is filled in beforehand so that the checks can tell an untouched query from one that
  // was cleared. A null query is answered with false as well.
  std::strcpy(query.model, "M");
  EXPECT_FALSE(GetPTZInfoParser().Parse(&query));
  EXPECT_STREQ(query.model, "M");
  EXPECT_STREQ(query.brand, "");
  EXPECT_FALSE(GetPTZInfoParser().Parse(nullptr));
}

}  // namespace
