// Cell-motion decoding: Base64, PackBits, rows, layout numbers and the host's region entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/DeviceRecord.h"
#include "events/IPCamMotion.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Leftover bits that don't fill a byte are dropped: "TQ" carries 12 bits and gives one byte, "T"
// carries 6 and gives none. In the second case the line break ends decoding, so the AAAA after it
// adds nothing.
TEST(CellMotionBase64, StopsAtPaddingOrTheFirstForeignCharacter) {
  EXPECT_EQ((Bytes{0x00, 0x90}), IPCamMotion::Base64Decode("AJA="));
  EXPECT_EQ((Bytes{0x00, 0x90}), IPCamMotion::Base64Decode("AJA\nAAAA"));
  EXPECT_EQ((Bytes{0x4d}), IPCamMotion::Base64Decode("TQ"));
  EXPECT_EQ((Bytes{0x4d, 0x61}), IPCamMotion::Base64Decode("TWE"));
  EXPECT_EQ((Bytes{0xfb, 0xff}), IPCamMotion::Base64Decode("+/8="));
  EXPECT_EQ(Bytes{}, IPCamMotion::Base64Decode("T"));
  EXPECT_EQ(Bytes{}, IPCamMotion::Base64Decode("=AAA"));
}

// A control byte of 0xfe repeats the next byte 257 - 254 = 3 times, 0x00 copies one byte, 0x01
// copies two, and 0x80 is skipped.
TEST(CellMotionPackBits, DecodesRunsAndRejectsRunsCutShort) {
  EXPECT_EQ((Bytes{0xff, 0xff, 0xff}), IPCamMotion::PackBitsDecode({0xfe, 0xff}));
  EXPECT_EQ((Bytes{0x90}), IPCamMotion::PackBitsDecode({0x00, 0x90}));
  EXPECT_EQ((Bytes{0x01, 0x02}), IPCamMotion::PackBitsDecode({0x80, 0x01, 0x01, 0x02}));
  EXPECT_EQ(Bytes{}, IPCamMotion::PackBitsDecode({0x05, 0x01, 0x02, 0x03}));
  // The literal 0x90 is complete, but the run after it lacks its byte, and that discards the whole
  // result.
  EXPECT_EQ(Bytes{}, IPCamMotion::PackBitsDecode({0x00, 0x90, 0xfe}));
}

// Bits are taken from the highest down: 0x90 is 10010000. At width 5 the last three bits don't
// fill a row and are dropped; width 0 gives no rows.
TEST(CellMotionRows, CutsBitsIntoCompleteRows) {
  EXPECT_EQ((std::vector<std::string>{"1001", "0000"}), IPCamMotion::CellsToRows({0x90}, 4));
  EXPECT_EQ((std::vector<std::string>{"10010"}), IPCamMotion::CellsToRows({0x90}, 5));
  EXPECT_TRUE(IPCamMotion::CellsToRows({0x90}, 0).empty());
}

// More quoted text follows Columns in the same tag, and the result must still be its own number. A
// missing attribute and a value that isn't a number both read as 0.
TEST(CellMotionLayout, ReadsColumnsAndRowsDespiteTheGreedyCapture) {
  const std::string layout = "<tt:CellLayout Columns=\"22\" Rows=\"18\"><tt:Transformation/></tt:CellLayout>";
  EXPECT_EQ(22, IPCamMotion::GetColumns(layout));
  EXPECT_EQ(18, IPCamMotion::GetRows(layout));
  EXPECT_EQ(0, IPCamMotion::GetColumns("<tt:CellLayout Rows=\"18\"/>"));
  EXPECT_EQ(0, IPCamMotion::GetRows("Rows=\"x\""));
}

// The two inputs live in different places: the layout is an element of the module, the active
// cells a simple item of the rule. GetMotionRegion needs both.
onvif::AnalyticsConfig CellConfig(const std::string& layout, const std::string& cells) {
  onvif::AnalyticsConfig config;
  onvif::AnalyticsEntry module{"MyCellMotionModule", "tt:CellMotionEngine", {}};
  module.parameters.elements.push_back({"Layout", layout});
  config.modules.push_back(module);
  onvif::AnalyticsEntry rule{"MyMotionDetectorRule", "tt:CellMotionDetector", {}};
  rule.parameters.simple.push_back({"ActiveCells", cells});
  config.rules.push_back(rule);
  return config;
}

// Copied straight from the output memory, so field order and width must match the last eight bytes
// of a 12-byte entry.
struct Region {
  uint16_t left, right, top, bottom;
};

// Runs GetMotionRegion on a record that already holds the configuration; entries written until
// the first one left at the fill pattern.
bool Regions(const onvif::AnalyticsConfig& config, std::vector<Region>& out, size_t capacity = 64) {
  ONVIF_DEVICE_INDEX record;
  record.context.analyticsConfigs.push_back(config);
  IPCamMotion motion(nullptr, nullptr, &record);
  // The fill marks untouched memory: 0xEEEE is 61166, far above the coordinates expected here, so
  // a left edge with that value ends the list.
  std::vector<uint8_t> memory(capacity * 12 + 64, 0xEE);
  const bool ok = motion.GetMotionRegion(memory.data(), 0);
  for (size_t k = 0; k * 12 + 12 <= memory.size(); ++k) {
    Region r;
    std::memcpy(&r, memory.data() + k * 12 + 4, sizeof r);
    if (r.left == 0xEEEE) break;
    out.push_back(r);
  }
  return ok;
}

// AJA= unpacks to 0x90, rows 1001 and 0000, so cells 0 and 3 of the top row are set. Four columns
// across 360 are 90 wide, two rows down 240 are 120 high.
TEST(MotionRegion, FourByTwoLayoutGivesTheTwoCellsOfTheExample) {
  std::vector<Region> regions;
  ASSERT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AJA="), regions));
  ASSERT_EQ(2u, regions.size());
  EXPECT_EQ(0, regions[0].left);
  EXPECT_EQ(90, regions[0].right);
  EXPECT_EQ(0, regions[0].top);
  EXPECT_EQ(120, regions[0].bottom);
  EXPECT_EQ(270, regions[1].left);
  EXPECT_EQ(360, regions[1].right);
}

TEST(MotionRegion, RowsPastTheLayoutAreNotWritten) {
  // 0xFE 0xFF: three bytes of set bits, 24 cells, for a 4 x 2 grid of 8 cells.
  std::vector<Region> regions;
  ASSERT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "/v8="), regions));
  // The 24 bits make six rows of four; only the two rows of the layout are written.
  EXPECT_EQ(8u, regions.size());
  EXPECT_EQ(120, regions.back().top);
  EXPECT_EQ(240, regions.back().bottom);
}

TEST(MotionRegion, BadLayoutsAndMissingRulesAnswerFalse) {
  std::vector<Region> regions;
  EXPECT_FALSE(Regions(CellConfig("<tt:CellLayout Columns=\"0\" Rows=\"2\"/>", "AJA="), regions));
  EXPECT_FALSE(Regions(CellConfig("<tt:CellLayout Rows=\"2\"/>", "AJA="), regions));
  onvif::AnalyticsConfig noRules = CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AJA=");
  noRules.rules.clear();
  EXPECT_FALSE(Regions(noRules, regions));
  // Regions appends without clearing, so this covers all three calls.
  EXPECT_TRUE(regions.empty());
}

// BQEC decodes to 05 01 02, which announces six literal bytes but has two, so nothing unpacks.
// AAA= unpacks to one zero byte, eight clear cells. Both count as no motion, not as failure.
TEST(MotionRegion, UndecodableOrClearCellsAnswerTrueWithNoEntry) {
  std::vector<Region> regions;
  EXPECT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "BQEC"), regions));
  EXPECT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AAA="), regions));
  EXPECT_TRUE(regions.empty());
}

}  // namespace
