// Cell-motion decoding: Base64, PackBits, rows, layout numbers and the host's region entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/DeviceRecord.h"
#include "events/IPCamMotion.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each character adds six bits and only full bytes come out. "TQ" gives 010011 010000, so 0x4d
// with four bits dropped, while a lone "T" has too few bits for a byte. Bytes decoded before the
// stopping character are kept.
TEST(CellMotionBase64, StopsAtPaddingOrTheFirstForeignCharacter) {
  EXPECT_EQ((Bytes{0x00, 0x90}), IPCamMotion::Base64Decode("AJA="));
  EXPECT_EQ((Bytes{0x00, 0x90}), IPCamMotion::Base64Decode("AJA\nAAAA"));
  EXPECT_EQ((Bytes{0x4d}), IPCamMotion::Base64Decode("TQ"));
  EXPECT_EQ((Bytes{0x4d, 0x61}), IPCamMotion::Base64Decode("TWE"));
  EXPECT_EQ((Bytes{0xfb, 0xff}), IPCamMotion::Base64Decode("+/8="));
  EXPECT_EQ(Bytes{}, IPCamMotion::Base64Decode("T"));
  EXPECT_EQ(Bytes{}, IPCamMotion::Base64Decode("=AAA"));
}

// A header above 0x80 repeats the next byte 257 minus header times, so 0xfe gives three copies. A
// header below 0x80 copies header plus one bytes, and 0x80 itself is skipped. A run cut short
// voids the whole result: in the last case even the 0x90 already decoded is discarded.
TEST(CellMotionPackBits, DecodesRunsAndRejectsRunsCutShort) {
  EXPECT_EQ((Bytes{0xff, 0xff, 0xff}), IPCamMotion::PackBitsDecode({0xfe, 0xff}));
  EXPECT_EQ((Bytes{0x90}), IPCamMotion::PackBitsDecode({0x00, 0x90}));
  EXPECT_EQ((Bytes{0x01, 0x02}), IPCamMotion::PackBitsDecode({0x80, 0x01, 0x01, 0x02}));
  EXPECT_EQ(Bytes{}, IPCamMotion::PackBitsDecode({0x05, 0x01, 0x02, 0x03}));
  EXPECT_EQ(Bytes{}, IPCamMotion::PackBitsDecode({0x00, 0x90, 0xfe}));
}

// Bits are taken from the highest down, so 0x90 reads 10010000. At five columns the three bits
// left over make no row, and zero columns give no rows at all.
TEST(CellMotionRows, CutsBitsIntoCompleteRows) {
  EXPECT_EQ((std::vector<std::string>{"1001", "0000"}), IPCamMotion::CellsToRows({0x90}, 4));
  EXPECT_EQ((std::vector<std::string>{"10010"}), IPCamMotion::CellsToRows({0x90}, 5));
  EXPECT_TRUE(IPCamMotion::CellsToRows({0x90}, 0).empty());
}

struct LayoutCase {
  const char* name;
  // A std::string and not a char pointer, because one case holds a NUL inside its text, with its
  // length of 21 given explicitly.
  std::string layout;
  int columns;
  int rows;
};

// A camera's Transformation child repeated until the layout text is about this long, on one line.
std::string LongLayout(size_t bytes) {
  // Both numbers stand at the very start, so the filler behind them lengthens the line without
  // changing the expected 22 and 18.
  std::string layout = "<tt:CellLayout Columns=\"22\" Rows=\"18\"><tt:Transformation>";
  while (layout.size() < bytes) layout += "<tt:Translate x=\"-1.0\" y=\"-1.0\"/><tt:Scale x=\"0.1\" y=\"0.1\"/>";
  return layout + "</tt:Transformation></tt:CellLayout>";
}

TEST(CellMotionLayout, ReadsTheNumberAfterTheFirstOpeningAQuoteClosesOnItsLine) {
  // An opening counts only if a quote follows before the line ends; otherwise the search goes on
  // to a later one, as in the case that answers 6 and not 4. Digits are read up to the first other
  // character, and values above 65536 are held there, so eleven nines cannot overflow an int.
  const LayoutCase cases[] = {
      {"ColumnsBeforeRowsDespiteTheGreedyCapture",
       "<tt:CellLayout Columns=\"22\" Rows=\"18\"><tt:Transformation/></tt:CellLayout>", 22, 18},
      {"RowsBeforeColumns", "<tt:CellLayout Rows=\"9\" Columns=\"11\"/>", 11, 9},
      {"MissingWord", "<tt:CellLayout Rows=\"18\"/>", 0, 18},
      {"NoDigits", "Columns=\"x\" Rows=\"x\"", 0, 0},
      {"DigitsStopAtTheFirstOther", "Columns=\"4x\" Rows=\"2 \"", 4, 2},
      {"NoClosingQuoteOnTheLine", "Columns=\"4\nRows=\"2", 0, 0},
      {"UnclosedFirstOpeningGivesWayToALaterLine", "Columns=\"4\r\nColumns=\"6\" Rows=\"3\"", 6, 3},
      {"QuoteAfterALineBreakClosesNothing", "Columns=\"4\n\"", 0, 0},
      {"NulIsAnOrdinaryCharacter", std::string("Columns=\"4\0\" Rows=\"5\"", 21), 4, 5},
      {"NumbersPastAnyGridAreHeldAtTheLargestCount", "Columns=\"99999999999\" Rows=\"65536\"", 65536, 65536},
      {"ThreeHundredKilobytesOnOneLine", LongLayout(300 * 1024), 22, 18},
      {"FourMebibytesOnOneLine", LongLayout(4 * 1024 * 1024), 22, 18},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.columns, IPCamMotion::GetColumns(c.layout)) << c.name;
    EXPECT_EQ(c.rows, IPCamMotion::GetRows(c.layout)) << c.name;
  }
}

// Builds the smallest configuration that GetMotionRegion can work with: the layout as an element
// item of a module, the active cells as a simple item of a rule.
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

// Filled by a plain 8-byte copy, so the fields' order and 16-bit width must match the host's
// entry.
struct Region {
  uint16_t left, right, top, bottom;
};

// Runs GetMotionRegion on a record that already holds the configuration; entries written until
// the first one left at the fill pattern.
bool Regions(const onvif::AnalyticsConfig& config, std::vector<Region>& out, size_t capacity = 64) {
  ONVIF_DEVICE_INDEX record;
  record.context.analyticsConfigs.push_back(config);
  IPCamMotion motion(nullptr, nullptr, &record);
  // An entry takes 12 bytes. The call is not told the buffer's size, so capacity has to cover all
  // the entries a test can cause; 64 spare bytes follow.
  std::vector<uint8_t> memory(capacity * 12 + 64, 0xEE);
  const bool ok = motion.GetMotionRegion(memory.data(), 0);
  for (size_t k = 0; k * 12 + 12 <= memory.size(); ++k) {
    Region r;
    // The first four bytes of an entry are skipped; the rectangle follows them.
    std::memcpy(&r, memory.data() + k * 12 + 4, sizeof r);
    // 0xEEEE is 61166, far beyond the largest coordinate of 360, so it can only be untouched fill.
    if (r.left == 0xEEEE) break;
    out.push_back(r);
  }
  return ok;
}

TEST(MotionRegion, FourByTwoLayoutGivesTheTwoCellsOfTheExample) {
  std::vector<Region> regions;
  ASSERT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AJA="), regions));
  ASSERT_EQ(2u, regions.size());
  EXPECT_EQ(0, regions[0].left);
  EXPECT_EQ(90, regions[0].right);
  EXPECT_EQ(0, regions[0].top);
  EXPECT_EQ(120, regions[0].bottom);
  // The fourth cell starts at 3 x 90, and its right edge meets the full width of 360.
  EXPECT_EQ(270, regions[1].left);
  EXPECT_EQ(360, regions[1].right);
}

TEST(MotionRegion, RowsPastTheLayoutAreNotWritten) {
  // 0xFE 0xFF: three bytes of set bits, 24 cells, for a 4 x 2 grid of 8 cells.
  std::vector<Region> regions;
  ASSERT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "/v8="), regions));
  // The 24 bits make six rows of four, of which only the two that the layout has are written.
  EXPECT_EQ(8u, regions.size());
  EXPECT_EQ(120, regions.back().top);
  EXPECT_EQ(240, regions.back().bottom);
}

TEST(MotionRegion, BadLayoutsAndMissingRulesAnswerFalse) {
  std::vector<Region> regions;
  // Zero columns and a missing Columns both read as 0, and no cell width can be derived from that.
  EXPECT_FALSE(Regions(CellConfig("<tt:CellLayout Columns=\"0\" Rows=\"2\"/>", "AJA="), regions));
  EXPECT_FALSE(Regions(CellConfig("<tt:CellLayout Rows=\"2\"/>", "AJA="), regions));
  onvif::AnalyticsConfig noRules = CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AJA=");
  noRules.rules.clear();
  EXPECT_FALSE(Regions(noRules, regions));
  // One vector serves all three calls, so this shows that none of them wrote an entry.
  EXPECT_TRUE(regions.empty());
}

TEST(MotionRegion, UndecodableOrClearCellsAnswerTrueWithNoEntry) {
  std::vector<Region> regions;
  // Decodes to 0x05 0x01 0x02, a literal that announces six bytes and has two. The next text is a
  // single zero byte, eight clear cells. Neither is an error, so true alone does not promise an
  // entry.
  EXPECT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "BQEC"), regions));
  EXPECT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"4\" Rows=\"2\"/>", "AAA="), regions));
  EXPECT_TRUE(regions.empty());
}

// Every cell of a 100 x 100 grid set: ten PackBits runs of 128 bytes 0xFF (0x81 0xFF each), 10,240 cells.
constexpr const char* kAllCellsSet = "gf+B/4H/gf+B/4H/gf+B/4H/gf8=";

TEST(MotionRegion, AGridLargerThanTheHostsArrayFillsTheArrayAndNoMore) {
  ASSERT_EQ(1280u, IPCamMotion::DecodeActiveCells(kAllCellsSet).size());
  std::vector<Region> regions;
  // Room for all 10,000 cells, so that entries past the limit would be counted here and not
  // overrun the buffer.
  ASSERT_TRUE(Regions(CellConfig("<tt:CellLayout Columns=\"100\" Rows=\"100\"/>", kAllCellsSet), regions, 10000));
  ASSERT_EQ(4096u, regions.size());
  // Row by row: entry 4095 is row 40, column 95.
  EXPECT_EQ(342, regions.back().left);
  // Row 40 of 100 over a height of 240 gives 96. Coordinates are scaled before they are rounded: a
  // cell height cut to 2 would give 80.
  EXPECT_EQ(96, regions.back().top);
}

}  // namespace
