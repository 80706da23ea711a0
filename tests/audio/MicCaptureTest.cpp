// The microphone capture over a test source and over ALSA: what is recorded arrives whole and in
// order, a full FIFO drops what it holds, stop and start, open failures and their lines.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/AlsaCaptureSource.h"
#include "audio/CMicCapture.h"
#include "platform/DebugOutput.h"
#include "tests/audio/MemoryCaptureSource.h"

namespace {

using namespace std::chrono_literals;

// 2,048 bytes are 1,024 samples of 16 bits, or 128 ms at 8,000 samples a second. The pauses and
// time limits below are chosen against that length.
constexpr int kBlock = 2048;
constexpr int kRate = 8000;
constexpr int kBits = 16;
constexpr auto kWait = 10s;  // bound for recorded audio to arrive

// The source is moved into the capture and can't be reached afterwards, so the test keeps a
// reference to the log to see what was asked of it.
struct Capture {
  explicit Capture(MemoryCaptureSource::Options options) : log(std::make_shared<MemorySourceLog>()) {
    capture = std::make_unique<CMicCapture>(std::make_unique<MemoryCaptureSource>(std::move(options), log));
  }
  std::shared_ptr<MemorySourceLog> log;
  std::unique_ptr<CMicCapture> capture;
};

// Returns an empty vector when the audio doesn't arrive in time or can't be read, so the caller's
// comparison fails instead of looking at unfilled bytes.
std::vector<uint8_t> ReadAll(CMicCapture& capture, int bytes) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  if (!capture.WaitForData(bytes, kWait) || !capture.Read(out.data(), bytes)) return {};
  return out;
}

// Four blocks, 8,192 bytes, must come back unchanged. The next block is all zeros because the
// source goes on with silence after its last byte.
TEST(MicCapture, RecordsTheSourceWholeAndInOrder) {
  const std::vector<uint8_t> recorded = AsBytes(TestSignal(4 * kBlock / 2));
  Capture c({recorded});
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  c.capture->Start();
  EXPECT_EQ(ReadAll(*c.capture, static_cast<int>(recorded.size())), recorded);
  // Then the quiet room.
  EXPECT_EQ(ReadAll(*c.capture, kBlock), std::vector<uint8_t>(kBlock, 0));
  EXPECT_TRUE(c.capture->Close());
  EXPECT_EQ(c.log->closes.load(), 1);
}

// 23 blocks are 47,104 bytes and a 24th would make 49,152. At that point the 23 held blocks and
// the 24th itself are dropped, and blocks 25 to 30 remain, which is where the six come from.
TEST(MicCapture, AFullFifoDropsWhatItHeldAndTheBlockThatDidNotFit) {
  constexpr int kBlocks = 30;  // 23 fit into 48,000 bytes, the 24th does not
  const std::vector<uint8_t> recorded = AsBytes(TestSignal(kBlocks * kBlock / 2));
  MemoryCaptureSource::Options options{recorded};
  options.paced = false;
  // No silence after the recording; more blocks would change the count of six.
  options.afterEnd = MemoryCaptureSource::AfterEnd::kNothing;
  platform::ScopedDebugCapture lines;
  Capture c(options);
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  c.capture->Start();
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // The source counts a block as read before the capture has stored it, so reaching the full count
  // doesn't yet mean that the last block is in the FIFO. The wait for the source's stop below
  // closes that gap.
  while (c.log->bytesRead.load() < static_cast<int64_t>(recorded.size()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  // The capture thread stops the source only after it kept the last block.
  ASSERT_TRUE(c.capture->Stop());
  while (c.log->stops.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(c.capture->GetAvailable(), 6 * kBlock);
  std::vector<uint8_t> held(6 * kBlock);
  ASSERT_TRUE(c.capture->Read(held.data(), 6 * kBlock));
  // The six held blocks are the last six of the recording, not the first.
  EXPECT_TRUE(std::equal(held.begin(), held.end(), recorded.end() - 6 * kBlock));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] MIC Capture FIFO Full \n"));
}

// Stop returns before the capture thread has halted the source, so the test polls the log before
// it takes its reading. Then 300 ms, more than two blocks, must pass without another byte read.
TEST(MicCapture, StopHaltsTheSourceAndStartResumesIt) {
  Capture c({AsBytes(TestSignal(kBlock))});
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  c.capture->Start();
  ASSERT_TRUE(c.capture->WaitForData(kBlock, kWait));
  EXPECT_TRUE(c.capture->Stop());
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (c.log->stops.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(c.log->stops.load(), 1);
  const int64_t readWhenStopped = c.log->bytesRead.load();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(c.log->bytesRead.load(), readWhenStopped);
  // Empties the FIFO so that the wait after the restart can be met only by newly recorded audio.
  c.capture->ClearFifo();
  EXPECT_EQ(c.capture->GetAvailable(), 0);
  c.capture->Start();
  EXPECT_TRUE(c.capture->WaitForData(kBlock, kWait));
  EXPECT_EQ(c.log->starts.load(), 2);
}

// The capture is opened but not started, so no audio can end the wait. It has to return false
// through Interrupt, well before its own limit of 10 s; the 5 s allow for a slow machine.
TEST(MicCapture, InterruptEndsAWaitAtOnce) {
  Capture c({});
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  std::thread interrupter([&] {
    std::this_thread::sleep_for(50ms);
    c.capture->Interrupt();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.capture->WaitForData(kBlock, kWait));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  interrupter.join();
}

TEST(MicCapture, SecondCloseFindsNothingLeftAndAnswersTrue) {
  Capture c({AsBytes(TestSignal(kBlock))});
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  c.capture->Start();
  EXPECT_TRUE(c.capture->Close());
  EXPECT_TRUE(c.capture->Close());
  EXPECT_EQ(c.log->closes.load(), 1);
}

// How the source fails to open, the error number it reports, and the debug line the capture should
// write for it.
struct OpenFailureCase {
  const char* name;
  CaptureOpenResult result;
  int error;
  const char* line;
};

class OpenFailureTable : public testing::TestWithParam<OpenFailureCase> {};

// The error number shows up in the line for a refused format, while a missing device has a fixed
// text.
TEST_P(OpenFailureTable, AnswersFalseWithItsLine) {
  const OpenFailureCase& f = GetParam();
  MemoryCaptureSource::Options options;
  options.openResult = f.result;
  options.openError = f.error;
  platform::ScopedDebugCapture lines;
  Capture c(options);
  EXPECT_FALSE(c.capture->Open(kBlock, kRate, kBits));
  EXPECT_TRUE(lines.Contains(f.line)) << lines.Lines().size();
  // Starting after a failed open is allowed: it logs a line and leaves the source alone, as the
  // start count of 0 shows.
  c.capture->Start();
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Capture Buffer Start fail\n"));
  EXPECT_EQ(c.log->starts.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, OpenFailureTable,
                         testing::Values(OpenFailureCase{"NoDevice", CaptureOpenResult::kNoDevice, -2,
                                                         "[ONVIF_64] Can't Initialize the DSound Capture system \n"},
                                         OpenFailureCase{"FormatRefused", CaptureOpenResult::kFormatRefused, -22,
                                                         "Error -22\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the open succeeds and the source itself refuses to start. The log line is the same as for a
// start after a failed open, and nothing may be read from the source.
TEST(MicCapture, ASourceThatWillNotStartIsLoggedAndRecordsNothing) {
  MemoryCaptureSource::Options options{AsBytes(TestSignal(kBlock))};
  options.startFails = true;
  platform::ScopedDebugCapture lines;
  Capture c(options);
  ASSERT_TRUE(c.capture->Open(kBlock, kRate, kBits));
  c.capture->Start();
  // The full time runs out here, hence 500 ms in place of the usual limit.
  EXPECT_FALSE(c.capture->WaitForData(kBlock, 500ms));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Capture Buffer Start fail\n"));
  EXPECT_EQ(c.log->bytesRead.load(), 0);
}

// ALSA, configured through a temporary home folder whose .asoundrc makes the default input a
// file plugin over the null device: it records the file's samples, then silence.
class AlsaHome {
 public:
  // The configuration file is written and closed before HOME points to its folder, and ALSA's
  // cached configuration is dropped last, so the next open finds the finished file.
  explicit AlsaHome(const std::string& asoundrc) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char name[] = "/tmp/alsa-home-XXXXXX";
    folder_ = mkdtemp(name);
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may make the pointer from getenv invalid.
    oldHome_ = home != nullptr ? home : "";
    hadHome_ = home != nullptr;
    std::ofstream(folder_ + "/.asoundrc") << asoundrc;
    setenv("HOME", folder_.c_str(), 1);
    snd_config_update_free_global();  // the next open reads the configuration afresh
  }
  ~AlsaHome() {
    // Drops the cached configuration here as well, or a later open in the same process could still
    // use the temporary default input.
    snd_config_update_free_global();
    // A variable that was not set is removed again, since an empty HOME is not the same as none.
    if (hadHome_)
      setenv("HOME", oldHome_.c_str(), 1);
    else
      unsetenv("HOME");
    // With the error code overload a failed removal is ignored instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string oldHome_;
  bool hadHome_ = false;
};

// The exclamation mark replaces the machine's default device instead of merging with it. What is
// recorded comes from infile, and the raw format means samples without a header.
std::string FilePluginRc(const std::string& input) {
  return "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile \"" + input +
         "\"\n  format \"raw\"\n}\n";
}

// Takes the whole road through ALSA with the default input. The inner scope makes the capture go
// first, then the configuration, and the sample file is removed when neither needs it.
TEST(AlsaCapture, DefaultInputRecordsTheFilePluginsSamplesInRealTime) {
  constexpr int kBlocks = 6;
  const std::vector<uint8_t> recorded = AsBytes(TestSignal(kBlocks * kBlock / 2));
  char name[] = "/tmp/alsa-input-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, recorded.data(), recorded.size()), static_cast<ssize_t>(recorded.size()));
  close(fd);
  {
    AlsaHome home(FilePluginRc(name));
    CMicCapture capture;  // the machine's default input
    ASSERT_TRUE(capture.Open(kBlock, kRate, kBits));
    const auto started = std::chrono::steady_clock::now();
    capture.Start();
    EXPECT_EQ(ReadAll(capture, static_cast<int>(recorded.size())), recorded);
    // Six blocks of 128 ms, the first of them handed out at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, (kBlocks - 1) * 128ms - 20ms);
    EXPECT_EQ(ReadAll(capture, kBlock), std::vector<uint8_t>(kBlock, 0));
    EXPECT_TRUE(capture.Close());
  }
  unlink(name);
}

// The first half points the default input at a card number that is not expected to exist. The
// second half asks the source directly: the error is negative, and after the failed open Read
// answers -1 and Start false.
TEST(AlsaCapture, NoSuchDeviceTakesTheNoDeviceRoad) {
  AlsaHome home("pcm.!default {\n  type hw\n  card 97\n}\n");
  platform::ScopedDebugCapture lines;
  CMicCapture capture;
  EXPECT_FALSE(capture.Open(kBlock, kRate, kBits));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Can't Initialize the DSound Capture system \n"));
  AlsaCaptureSource unnamed("vistrel_no_such_pcm");
  int error = 0;
  EXPECT_EQ(unnamed.Open(CaptureFormat{}, &error), CaptureOpenResult::kNoDevice);
  EXPECT_LT(error, 0);
  uint8_t block[16];
  EXPECT_EQ(unnamed.Read(block, sizeof block, 10ms), -1);
  EXPECT_FALSE(unnamed.Start());
}

// The null device opens without hardware, so the failure comes from the 12-bit format and not from
// a missing device. The result must tell the two apart, since the capture logs them differently.
TEST(AlsaCapture, AFormatTheDeviceCannotRecordIsRefused) {
  AlsaCaptureSource source("null");
  CaptureFormat format;
  format.bitsPerSample = 12;
  int error = 0;
  EXPECT_EQ(source.Open(format, &error), CaptureOpenResult::kFormatRefused);
  EXPECT_NE(error, 0);
}

}  // namespace
