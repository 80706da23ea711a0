/*
 * Feeds settings text through the INI reader into a logger and checks which lines reach the
 * captured debug output. The table-driven test writes a file into a temporary folder, builds the
 * logger from it and then logs at levels 0 to 3. A separate test reads numbers straight from the
 * INI reader, and another swaps in a fixed configuration to look at the exact text of a line.
 * Captures are scoped objects, so they have to be alive before the log calls they observe.
 */
#include "core/IniConfigManager.h"
#include "core/Logger.h"
#include "platform/DebugOutput.h"
#include "tests/platform/CaseName.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

constexpr const char* kIniName = "ONVIF.ini";

struct LoggerCase {
  const char* what;
  const char* ini;  // nullptr: no file at all
  bool enabled;
  int32_t minimumLevel;
};

// gtest finds this overload by argument lookup and uses it to print a parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const LoggerCase& c, std::ostream* out) { *out << c.what; }

class LoggerSettings : public ::testing::TestWithParam<LoggerCase> {};

TEST_P(LoggerSettings, EnabledOnlyByOneAndFiltersByLevel) {
  const LoggerCase& c = GetParam();
  TempFolder folder;
  // With a null ini nothing is written, so the logger is built over a folder that lacks the file.
  if (c.ini != nullptr) folder.Write(kIniName, c.ini);
  Logger logger(std::make_unique<IniConfigManager>(kIniName, folder.Path()));
  EXPECT_EQ(logger.IsEnabled(), c.enabled) << c.what;
  EXPECT_EQ(logger.MinimumLevel(), c.minimumLevel) << c.what;

  // Opened after the logger is built, so the four calls below account for the lines counted later.
  platform::ScopedDebugCapture capture;
  for (int level = 0; level <= 3; ++level) logger.Logf(level, "[ONVIF_64] level %d\n", level);
  int expectedLines = 0;
  for (int level = 0; level <= 3; ++level) {
    // With minimum level 3 just one of the four lines is expected; with logging off, none.
    const bool shown = c.enabled && level >= c.minimumLevel;
    expectedLines += shown ? 1 : 0;
    EXPECT_EQ(capture.Contains("[ONVIF_64] level " + std::to_string(level) + "\n"), shown)
        << c.what << " level " << level;
  }
  // Contains would miss a line printed twice or an extra one; the total catches both.
  EXPECT_EQ(capture.Lines().size(), static_cast<std::size_t>(expectedLines)) << c.what;
}

// 4294967297 is 2^32 + 1, so cutting it to 32 bits would give 1 and switch logging on; the case
// demands off. The lower-case section and keys of the missing level case must match as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerSettings,
    ::testing::Values(
        LoggerCase{"enabled 2 is off", "[ONVIF_64]\nDebugOutputEnabled=2\nDebugLogLevel=0\n", false, 0},
        LoggerCase{"enabled 1, level 3 prints failures only", "[ONVIF_64]\nDebugOutputEnabled=1\nDebugLogLevel=3\n",
                   true, 3},
        LoggerCase{"missing level is 0", "[onvif_64]\ndebugoutputenabled=1\n", true, 0},
        LoggerCase{"level abc counts as 0", "[ONVIF_64]\nDebugOutputEnabled=1\nDebugLogLevel=abc\n", true, 0},
        LoggerCase{"level 2x counts as 2", "[ONVIF_64]\nDebugOutputEnabled=1\nDebugLogLevel=2x\n", true, 2},
        LoggerCase{"level beyond int32 counts as 0", "[ONVIF_64]\nDebugOutputEnabled=1\nDebugLogLevel=99999999999\n",
                   true, 0},
        LoggerCase{"enabled beyond int32 is off", "[ONVIF_64]\nDebugOutputEnabled=4294967297\n", false, 0},
        LoggerCase{"other section does not count", "[OTHER]\nDebugOutputEnabled=1\n", false, 0},
        LoggerCase{"missing file leaves it off", nullptr, false, 0}),
    [](const auto& info) { return CaseName(info.param.what); });

// Parsing stops at the first character that is no digit, and a number outside int32 gives 0
// instead of the nearest limit: 2147483647 is read, 2147483648 is not.
TEST(IniConfigManager, ReadsBaseTenFromTheStartOfTheText) {
  TempFolder folder;
  folder.Write(kIniName, "[S]\nneg=-12\nhex=0x10\nspaced=  7  \nmax=2147483647\nmin=-2147483648\nover=2147483648\n");
  IniConfigManager config(kIniName, folder.Path());
  EXPECT_EQ(config.GetInt("S", "neg"), -12);
  EXPECT_EQ(config.GetInt("S", "hex"), 0);  // base 10 only: the leading 0 is the number
  EXPECT_EQ(config.GetInt("S", "spaced"), 7);
  EXPECT_EQ(config.GetInt("S", "max"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no direct
  // literal.
  EXPECT_EQ(config.GetInt("S", "min"), -2147483647 - 1);
  EXPECT_EQ(config.GetInt("S", "over"), 0);
  EXPECT_EQ(config.GetInt("S", "absent"), 0);
}

// Switches logging on without a file. The level key falls through to 0, so level 1 messages pass,
// and Answer is 42 in whatever section it is asked for.
class FixedConfig : public IConfigManager {
 public:
  int32_t GetInt(const std::string& section, const std::string& key) override {
    if (section == "ONVIF_64" && key == "DebugOutputEnabled") return 1;
    if (key == "Answer") return 42;
    return 0;
  }
};

TEST(Logger, PrefixJoinedByOneBlankInOneOutputCallAndGetIntForwards) {
  Logger logger(std::make_unique<FixedConfig>());
  platform::ScopedDebugCapture capture;
  // An empty prefix must not leave a leading blank.
  logger.Log("", "[ONVIF_64] bare\n", 1);
  logger.Log("PRE", "text\n", 1);
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0], "[ONVIF_64] bare\n");
  EXPECT_EQ(capture.Lines()[1], "PRE text\n");
  EXPECT_EQ(logger.GetInt("Any", "Answer"), 42);
}

TEST(Logger, ProcessWideLoggerWithoutSettingsFileStaysSilent) {
  // The test program's folder holds no "ONVIF.ini", so the shared logger is off.
  platform::ScopedDebugCapture capture;
  // Level 3 passes each minimum level used in the cases above, so silence here comes from the
  // logger being off, not from the level filter.
  GetLogger().Logf(3, "[ONVIF_64] should not show\n");
  EXPECT_EQ(&GetLogger(), &GetLogger());
  EXPECT_FALSE(GetLogger().IsEnabled());
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
