/*
 * Checks the INI reader and writer of the platform namespace against the rules of the Windows
 * private-profile calls: trimming, quotes, letter case, defaults, truncation, name lists and
 * in-place edits. One table of read cases runs through both the buffer-filling function and
 * ProfileSection, so the two ways of reading cannot drift apart. Tests that read a written file
 * back compare its whole text, which also pins comments, blank lines and line endings. Each test
 * works in a TempFolder of its own, so no INI file passes from one test to the next.
 */
#include "platform/PrivateProfile.h"
#include "platform/Settings.h"
#include "tests/platform/CaseName.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The table below depends on these exact lines: the blanks after "Front Door", the unequal quotes,
// the semicolon before Hidden and the blanks inside "[ second ]" are each the subject of a case.
constexpr const char* kSample =
    "; leading comment\r\n"
    "[General]\r\n"
    "Name = Front Door  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"abc'\r\n"
    ";Hidden=1\r\n"
    "Empty=\r\n"
    "Number=42 cameras\r\n"
    "Hex=0x1F\r\n"
    "Negative=-7\r\n"
    "Word=abc\r\n"
    "\r\n"
    "[ second ]\r\n"
    "name=other\r\n";

struct ReadCase {
  const char* what;
  const char* section;
  const char* key;
  const char* defaultValue;
  // Capacity told to the reader, room for the NUL included.
  uint32_t size;
  const char* expected;
  // Characters copied, without the NUL.
  uint32_t expectedReturn;
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

class PrivateProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PrivateProfileRead, ReturnsValueOrDefaultWithWindowsRules) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string file = folder.Write("sample.ini", kSample);
  // One byte more than the reader is told of. With size 6, "Front" and its NUL fill bytes 0 to 5,
  // and the '#' at byte 6 must survive.
  std::vector<char> buffer(c.size + 1, '#');
  const uint32_t got =
      platform::GetPrivateProfileString(c.section, c.key, c.defaultValue, buffer.data(), c.size, file.c_str());
  EXPECT_EQ(got, c.expectedReturn) << c.what;
  EXPECT_STREQ(buffer.data(), c.expected) << c.what;
  EXPECT_EQ(buffer[c.size], '#') << c.what << ": wrote past the buffer";
}

// Each row runs through both TEST_P bodies of the suite, the later one included. "Front Door" has
// 10 characters, so size 11 holds it whole, size 6 leaves "Front" and size 1 leaves just the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateProfileRead,
    ::testing::Values(ReadCase{"value trimmed", "General", "Name", "", 64, "Front Door", 10},
                      ReadCase{"section and key ignore case", "GENERAL", "name", "", 64, "Front Door", 10},
                      ReadCase{"blanks inside a section header", "SECOND", "Name", "", 64, "other", 5},
                      ReadCase{"double quotes removed, inner blanks kept", "General", "Quoted", "", 64, "  spaced  ",
                               10},
                      ReadCase{"single quotes removed", "General", "Single", "", 64, "x", 1},
                      ReadCase{"mismatched quotes kept", "General", "Mismatched", "", 64, "\"abc'", 5},
                      ReadCase{"commented key is missing", "General", "Hidden", "dflt", 64, "dflt", 4},
                      ReadCase{"empty value is not the default", "General", "Empty", "dflt", 64, "", 0},
                      ReadCase{"missing key gives trimmed default", "General", "Absent", "  dflt  ", 64, "dflt", 4},
                      ReadCase{"missing section gives default", "Nowhere", "Name", "dflt", 64, "dflt", 4},
                      ReadCase{"null default is empty", "General", "Absent", nullptr, 64, "", 0},
                      ReadCase{"value cut to size - 1", "General", "Name", "", 6, "Front", 5},
                      ReadCase{"default cut to size - 1", "General", "Absent", "abcdef", 4, "abc", 3},
                      ReadCase{"exact fit needs room for the NUL", "General", "Name", "", 11, "Front Door", 10},
                      ReadCase{"size one gives an empty text", "General", "Name", "", 1, "", 0}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_P(PrivateProfileRead, ASectionReadOnceGivesTheSameAnswers) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string file = folder.Write("sample.ini", kSample);
  const platform::ProfileSection section(c.section, file.c_str());
  // The size is passed here too, so the truncation rows must give the same text although a string
  // is returned instead of a filled buffer.
  EXPECT_EQ(section.String(c.key, c.defaultValue, c.size), c.expected) << c.what;
}

TEST(PrivateProfile, MissingFileGivesDefault) {
  TempFolder folder;
  EXPECT_EQ(platform::ProfileSection("A", folder.File("no.ini").c_str()).String("B", " dflt ", 16), "dflt");
  char buffer[16];
  EXPECT_EQ(platform::GetPrivateProfileString("A", "B", "dflt", buffer, sizeof buffer, folder.File("no.ini").c_str()),
            4u);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(platform::GetPrivateProfileInt("A", "B", 9, folder.File("no.ini").c_str()), 9u);
}

TEST(PrivateProfile, IntReadsLeadingNumberAndDefaultsOnlyWhenMissingOrEmpty) {
  TempFolder folder;
  const std::string file = folder.Write("sample.ini", kSample);
  struct IntCase {
    const char* key;
    uint32_t expected;
  };
  // "42 cameras" stops at the blank, and -7 comes back as its unsigned wrap, 4294967289. A word
  // without digits gives 0, not the default; an empty value does give the default, unlike in the
  // text reads. No stored number is 5, so a 5 can come from the default alone.
  const IntCase cases[] = {{"Number", 42}, {"Hex", 0x1F}, {"Negative", static_cast<uint32_t>(-7)},
                           {"Word", 0},    {"Empty", 5},  {"Absent", 5}};
  const platform::ProfileSection section("general", file.c_str());
  for (const IntCase& c : cases) {
    EXPECT_EQ(platform::GetPrivateProfileInt("general", c.key, 5, file.c_str()), c.expected) << c.key;
    EXPECT_EQ(section.Int(c.key, 5), c.expected) << c.key;
  }
}

TEST(PrivateProfile, NullSectionAndKeyListNamesDoubleNulTerminated) {
  TempFolder folder;
  const std::string file = folder.Write("list.ini", "[One]\na=1\nbb=2\n[Two]\n");
  char buffer[64];
  uint32_t got = platform::GetPrivateProfileString(nullptr, nullptr, "x", buffer, sizeof buffer, file.c_str());
  // The returned count takes in the NUL after each name but not the one that closes the list:
  // "One", NUL, "Two", NUL is 8, so got + 1 fetches the ninth byte. The explicit length keeps
  // std::string from stopping at the first NUL.
  EXPECT_EQ(std::string(buffer, got + 1), std::string("One\0Two\0\0", 9));
  got = platform::GetPrivateProfileString("one", nullptr, "x", buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, got + 1), std::string("a\0bb\0\0", 6));
  // A list that does not fit is cut, ends with two NULs and reports size - 2.
  got = platform::GetPrivateProfileString(nullptr, nullptr, "x", buffer, 6, file.c_str());
  EXPECT_EQ(got, 4u);
  // Six bytes leave room for four of the list, "One" and its NUL; the two closing NULs take the
  // rest.
  EXPECT_EQ(std::string(buffer, 6), std::string("One\0\0\0", 6));
}

TEST(PrivateProfile, WriteCreatesReplacesInPlaceAndDeletes) {
  TempFolder folder;
  const std::string file = folder.Write("w.ini", "; keep me\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
  ASSERT_TRUE(platform::WritePrivateProfileString("a", "X", "10", file.c_str()));   // replace in place
  ASSERT_TRUE(platform::WritePrivateProfileString("A", "new", "n", file.c_str()));  // new key at section end
  ASSERT_TRUE(platform::WritePrivateProfileString("C", "k", "v", file.c_str()));    // new section
  // The replaced key keeps the file's spelling, "x" and not "X". The new key goes in before the
  // blank line that ends [A], and the new section goes to the end of the file.
  EXPECT_EQ(folder.Read("w.ini"), "; keep me\n[A]\nx=10\ny=2\nnew=n\n\n[B]\nz=3\n[C]\nk=v\n");

  ASSERT_TRUE(platform::WritePrivateProfileString("A", "y", nullptr, file.c_str()));      // delete key
  ASSERT_TRUE(platform::WritePrivateProfileString("b", nullptr, nullptr, file.c_str()));  // delete section
  // Deleting [B] takes its header and keys but leaves the blank line above it, which belongs to
  // [A].
  EXPECT_EQ(folder.Read("w.ini"), "; keep me\n[A]\nx=10\nnew=n\n\n[C]\nk=v\n");
}

TEST(PrivateProfile, WriteKeepsCrLfFilesCrLfAndCreatesMissingFile) {
  TempFolder folder;
  const std::string crlf = folder.Write("crlf.ini", "[A]\r\nx=1\r\n");
  ASSERT_TRUE(platform::WritePrivateProfileString("A", "x", "2", crlf.c_str()));
  EXPECT_EQ(folder.Read("crlf.ini"), "[A]\r\nx=2\r\n");

  ASSERT_TRUE(platform::WritePrivateProfileString("S", "k", "v", folder.File("fresh.ini").c_str()));
  EXPECT_EQ(folder.Read("fresh.ini"), "[S]\nk=v\n");
  const auto mode = std::filesystem::status(folder.File("fresh.ini")).permissions();
  // Other users must be able to read a newly created file; one made with mkstemp, for instance,
  // would be open to its owner alone.
  EXPECT_NE(mode & std::filesystem::perms::others_read, std::filesystem::perms::none);
  std::size_t files = 0;  // no replacement file is left behind
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  // Just crlf.ini and fresh.ini.
  EXPECT_EQ(files, 2u);
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "k", "v", folder.File("no/such/dir.ini").c_str()));
}

TEST(PrivateProfile, NameWithoutFolderLivesInWindowsFolderAndBackslashesSeparate) {
  TempFolder folder;
  const platform::PlatformSettings saved = platform::Settings();
  platform::OverrideSettings({folder.Path() + "/windows", folder.Path()});
  // The test never creates the "windows" folder, so this write has to, whereas a full path through
  // missing folders fails in the test above.
  ASSERT_TRUE(platform::WritePrivateProfileString("THERMAL_CAM", "Num", "2", "TnvVistrelList.ini"));
  EXPECT_EQ(folder.Read("windows/TnvVistrelList.ini"), "[THERMAL_CAM]\nNum=2\n");
  EXPECT_EQ(platform::GetPrivateProfileInt("thermal_cam", "num", 0, "TnvVistrelList.ini"), 2u);
  // A backslash is an ordinary file name character on POSIX systems. Left untranslated, this path
  // would name a missing file and the read would give 0.
  const std::string backslashed = folder.Path() + "\\windows\\TnvVistrelList.ini";
  EXPECT_EQ(platform::GetPrivateProfileInt("THERMAL_CAM", "Num", 0, backslashed.c_str()), 2u);
  platform::OverrideSettings(saved);
}

// Two writers that both start from the same old content would each drop the other's key. The 100
// keys are all different, so a lost update shows as a missing key.
TEST(PrivateProfile, ConcurrentWritersLoseNoKey) {
  TempFolder folder;
  const std::string file = folder.File("busy.ini");
  constexpr int kThreads = 4;
  constexpr int kKeysPerThread = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    writers.emplace_back([&, t] {
      for (int k = 0; k < kKeysPerThread; ++k) {
        const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
        platform::WritePrivateProfileString("S", key.c_str(), "1", file.c_str());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeysPerThread; ++k) {
      const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
      // The default 0 marks a lost key, and the trace names it.
      EXPECT_EQ(platform::GetPrivateProfileInt("S", key.c_str(), 0, file.c_str()), 1u) << key;
    }
  }
}

}  // namespace
