/*
 * Covers the small platform services: paths, debug output, clocks and shared libraries. Folder
 * settings and the debug sink are shared by the whole process, so the tests that change them put
 * them back or clear them. The debug test nests a capture inside an outer sink and has several
 * threads write at once.
 */
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/DynamicLibrary.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

TEST(Paths, ModuleDirectoryOfAProgramIsItsFolder) {
  // The platform library is linked into this test program, so its module is the program.
  const std::string expected = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  // Both sides are resolved, so a symbolic link in the reported path does not fail the comparison.
  EXPECT_EQ(std::filesystem::canonical(platform::GetModuleDirectory()).string(), expected);
  EXPECT_EQ(std::filesystem::canonical(platform::GetHostProgramDirectory()).string(), expected);
}

TEST(Paths, JoinAndParentAcceptBothSeparators) {
  struct JoinCase {
    const char* folder;
    const char* name;
    const char* expected;
  };
  // The rows expect one separator between the parts, whichever part brought it, and backslashes in
  // the name turned into slashes. An empty folder gives the bare name, not a path from the root.
  const JoinCase joins[] = {
      {"/a/b", "c.ini", "/a/b/c.ini"},      {"/a/b/", "c.ini", "/a/b/c.ini"}, {"/a/b", "\\c.ini", "/a/b/c.ini"},
      {"/a", "sub\\c.ini", "/a/sub/c.ini"}, {"", "c.ini", "c.ini"},           {"/", "c.ini", "/c.ini"}};
  for (const JoinCase& c : joins) EXPECT_EQ(platform::JoinPath(c.folder, c.name), c.expected) << c.folder;

  struct ParentCase {
    const char* path;
    const char* expected;
  };
  // The last separator of either kind ends the folder, and the separators before it stay as
  // written. A file directly under the root keeps "/", while a name without a separator has an
  // empty parent.
  const ParentCase parents[] = {
      {"/a/b/c.so", "/a/b"}, {"C:\\x\\y.dll", "C:\\x"}, {"/a\\b/c", "/a\\b"}, {"plain", ""}, {"/top", "/"}};
  for (const ParentCase& c : parents) EXPECT_EQ(platform::ParentDirectory(c.path), c.expected) << c.path;
}

TEST(Paths, FoldersComeFromSettingsAndTempEndsWithSlash) {
  const platform::PlatformSettings saved = platform::Settings();
  platform::OverrideSettings({"/srv/win", "/srv/tmp"});
  EXPECT_EQ(platform::GetWindowsDirectory(), "/srv/win");
  // Only the temporary folder gains a closing slash; the other comes back as it was set.
  EXPECT_EQ(platform::GetTempDirectory(), "/srv/tmp/");
  platform::OverrideSettings(saved);
}

TEST(DebugOutput, CaptureSeesWholeLinesFromManyThreadsAndRestoresSink) {
  std::vector<std::string> outer;
  // Installed before the capture, so it shows both what leaks out during the capture and whether
  // it is put back afterwards.
  platform::SetDebugSink([&outer](std::string_view line) { outer.emplace_back(line); });
  {
    platform::ScopedDebugCapture capture;
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) platform::DebugPrintf("[ONVIF_64] thread %d line %d\n", t, i);
      });
    }
    for (std::thread& writer : writers) writer.join();
    const std::string longText(4000, 'x');  // longer than any fixed formatting buffer
    platform::DebugPrintf("%s\n", longText.c_str());
    const std::vector<std::string> lines = capture.Lines();
    // 4 threads with 50 lines each plus the long one make 201, so a lost, split or merged line
    // changes the count.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines + 1));
    EXPECT_TRUE(capture.Contains("[ONVIF_64] thread 3 line 49\n"));
    // The long text was written after the joins, so it must be the last line.
    EXPECT_EQ(lines.back(), longText + "\n");
  }
  // Sent after the capture has ended. It must be the only line that reaches the outer sink.
  platform::OutputDebugString("after\n");
  platform::SetDebugSink({});
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0], "after\n");
}

TEST(Clock, TicksMoveForwardAndTimesAreSane) {
  const uint64_t before = platform::GetTickCount64();
  platform::Sleep(std::chrono::milliseconds(20));
  EXPECT_GE(platform::GetTickCount64() - before, 20u);
  EXPECT_EQ(platform::GetTickCount(), static_cast<uint32_t>(platform::GetTickCount64()));
  const platform::SystemTime utc = platform::GetSystemTimeUtc();
  EXPECT_GE(utc.year, 2024);
  EXPECT_TRUE(utc.month >= 1 && utc.month <= 12);
  EXPECT_LE(utc.dayOfWeek, 6);
  EXPECT_LT(utc.milliseconds, 1000);
  // The thread number is the kernel's id for the thread, the one gettid returns.
  EXPECT_EQ(platform::CurrentThreadId(), static_cast<uint32_t>(gettid()));
}

TEST(DynamicLibrary, OpensFindsSymbolsAndReportsFailures) {
  platform::DynamicLibrary missing;
  EXPECT_FALSE(missing.Open("/nonexistent/libnothing.so"));
  EXPECT_FALSE(missing.LastError().empty());
  // A lookup in a library that never opened answers null.
  EXPECT_EQ(missing.Symbol("anything"), nullptr);

  platform::DynamicLibrary libm;
  ASSERT_TRUE(libm.Open("libm.so.6")) << libm.LastError();
  EXPECT_NE(libm.Symbol("cos"), nullptr);
  EXPECT_EQ(libm.Symbol("no_such_symbol_here"), nullptr);
  platform::DynamicLibrary moved = std::move(libm);
  EXPECT_TRUE(moved.IsOpen());
  // Reading the moved-from object is intended: the handle must have left it, so that only one
  // object closes the library.
  EXPECT_FALSE(libm.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
}

}  // namespace
