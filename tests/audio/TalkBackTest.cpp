// Talk-back end to end: vistrel-host drives the plug-in's audio interface against camera-sim, whose
// back channel writes what the camera's loudspeaker would get into a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// spandsp's headers need the fixed-width integer types (and telephony.h) declared first.
#include <spandsp/telephony.h>

#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>

#include "tests/e2e/Processes.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "talk-pw-1";
constexpr size_t kBlockBytes = 2048;
// How long the back channel stays open after the last packet: the camera plays what it received
// through its jitter buffer, and closing earlier cuts the end off.
constexpr int kPlayOutMs = 1500;
constexpr auto kArrivalWait = 10s;  // bound for the camera's file to reach its expected size

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/talkback-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (bounded) until the file holds at least bytes; answers what it holds then.
std::vector<uint8_t> WaitForFile(const std::string& path, size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + kArrivalWait;
  std::vector<uint8_t> content = ReadFile(path);
  while (content.size() < bytes && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    content = ReadFile(path);
  }
  return content;
}

// A tone with a ramp on top as 16-bit little-endian PCM.
std::vector<uint8_t> Pcm(size_t samples) {
  std::vector<uint8_t> bytes(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    const auto value = static_cast<uint16_t>(static_cast<int16_t>(
        std::lround(9000.0 * std::sin(static_cast<double>(i) * 0.3)) + static_cast<long>(i % 500) - 250));
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return bytes;
}

// The reference mu-law of the first bytes of PCM.
std::vector<uint8_t> MuLaw(const std::vector<uint8_t>& pcm, size_t bytes) {
  std::vector<uint8_t> out(bytes / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = linear_to_ulaw(static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
  return out;
}

std::vector<std::string> HostArguments(const CameraSim& sim, const std::string& steps) {
  return HostCommandLine("audio", sim.Port(), kPassword, {"--steps", steps});
}

std::vector<std::string> SimArguments(const std::string& backChannelFile, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"--password",         kPassword,      "--auth", "any",
                                        "--backchannel-file", backChannelFile};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

// Runs vistrel-host; a ThreadSanitizer build leaves GStreamer's own hand-overs out of its reports.
HostRun RunHarness(const std::vector<std::string>& arguments, std::vector<std::string> environment = {}) {
  environment.push_back(std::string("TSAN_OPTIONS=suppressions=") + VISTREL_TEST_TSAN_SUPPRESSIONS);
  return RunHost(arguments, std::chrono::seconds(90), environment);
}

std::vector<int> Results(const HostRun& run, const std::string& call) {
  std::vector<int> results;
  for (const auto& line : run.Of("result", call)) results.push_back(line["result"].asInt());
  return results;
}

// Host mu-law and PCM talk-back through the plug-in, in the environment given; what the camera's
// loudspeaker gets is the mu-law unchanged, then the mu-law of the PCM's whole blocks.
void ExpectHostTalkBackHeard(std::vector<std::string> environment = {}) {
  TempFolder folder;
  std::vector<uint8_t> mulaw(4000);
  for (size_t i = 0; i < mulaw.size(); ++i) mulaw[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  const std::vector<uint8_t> pcm = Pcm(8000);  // 16,000 bytes: seven whole blocks, 1,664 bytes held back
  WriteFile(folder.File("mulaw.raw"), mulaw);
  WriteFile(folder.File("pcm.raw"), pcm);
  CameraSim sim(SimArguments(folder.File("speaker.raw")));
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHarness(HostArguments(sim, "extend value=1; send codec=7 file=" + folder.File("mulaw.raw") +
                                        " packet=800; send codec=0 file=" + folder.File("pcm.raw") +
                                        " packet=1600; sleep ms=" + std::to_string(kPlayOutMs) + "; extend value=0"),
                 std::move(environment));
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Results(run, "GetStream"), std::vector<int>{1});
  EXPECT_EQ(Results(run, "Extend"), (std::vector<int>{1, 1}));
  EXPECT_EQ(Results(run, "SendAudioData"), (std::vector<int>{1, 1}));
  std::vector<uint8_t> expected = mulaw;
  const std::vector<uint8_t> encoded = MuLaw(pcm, 7 * kBlockBytes);
  expected.insert(expected.end(), encoded.begin(), encoded.end());
  EXPECT_EQ(WaitForFile(folder.File("speaker.raw"), expected.size()), expected);
}

TEST(TalkBack, HostMuLawGoesThroughUnchangedAndHostPcmArrivesAsMuLawOfWholeBlocks) { ExpectHostTalkBackHeard(); }

// On a machine without spandsp (an empty file of its name first in the library path, so that
// loading it fails) talk-back works just the same: G.711 needs no outside library. GStreamer keeps
// a registry of its own there, so that its plug-in that needs spandsp is not marked unloadable in
// the user's.
TEST(TalkBack, WithoutSpandspHostMuLawAndPcmStillReachTheCamera) {
  TempFolder libraries;
  WriteFile(libraries.File("libspandsp.so.2"), {});
  ExpectHostTalkBackHeard({"LD_LIBRARY_PATH=" + libraries.Path(), "GST_REGISTRY=" + libraries.File("registry.bin")});
}

// What a host that talks to a camera many times over keeps watching: the process's descriptors,
// threads and memory across back-channel cycles (open, one packet, close), and GStreamer's own
// complaints.
constexpr int kCycles = 50;
constexpr int kMaxExtraDescriptors = 3;
// The first cycle loads GStreamer's payloading elements once (about 3 MB); each leaked session
// would keep a whole pipeline (about 250 KB).
constexpr int kMaxRssGrowthKib = 6 * 1024;
// A sanitizer's allocator keeps growing its own caches over the first hundred cycles or so (ASan:
// 13 MB over 50, 2 MB over the next 100), so its builds leave memory out; the descriptors, which
// every leaked session keeps too, are counted in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(TalkBack, BackChannelCyclesLeaveDescriptorsAndMemoryFlatWithoutGStreamerComplaints) {
  TempFolder folder;
  CameraSim sim(SimArguments(folder.File("speaker.raw")));
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHarness(HostCommandLine("audio", sim.Port(), kPassword, {"--cycles", std::to_string(kCycles)}));
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const auto summary = run.Of("result", "cycles");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["opened"].asInt(), kCycles);
  EXPECT_EQ(summary[0]["taken"].asInt(), kCycles);
  const auto counts = run.Of("cycles");
  ASSERT_EQ(counts.size(), 1u);
  const Json::Value& c = counts[0];
  EXPECT_EQ(c["cycles"].asInt(), kCycles);
  EXPECT_LE(c["fds_after"].asInt() - c["fds_before"].asInt(), kMaxExtraDescriptors) << c.toStyledString();
  if (!kSanitized) {
    EXPECT_LE(c["rss_kib_after"].asInt() - c["rss_kib_before"].asInt(), kMaxRssGrowthKib) << c.toStyledString();
  }
  EXPECT_EQ(run.stderrText.find("GStreamer-CRITICAL"), std::string::npos) << run.stderrText;
}

struct RefusedCase {
  const char* name;
  std::string scenario;
  std::string steps;
};

class RefusedBackChannel : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedBackChannel, OpensNothingAndTheCameraHearsNothing) {
  const RefusedCase& c = GetParam();
  TempFolder folder;
  WriteFile(folder.File("mulaw.raw"), std::vector<uint8_t>(800, 0x55));
  TempScenario scenario(c.scenario);
  CameraSim sim(SimArguments(folder.File("speaker.raw"), {"--scenario", scenario.Path()}));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHarness(HostArguments(
      sim, c.steps + "; send codec=7 file=" + folder.File("mulaw.raw") + "; sleep ms=" + std::to_string(kPlayOutMs)));
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Results(run, "Extend"), std::vector<int>{0});
  // Nothing can reach the camera, and the host is told so.
  EXPECT_EQ(Results(run, "SendAudioData"), std::vector<int>{0});
  EXPECT_FALSE(std::filesystem::exists(folder.File("speaker.raw")));
}

INSTANTIATE_TEST_SUITE_P(Cameras, RefusedBackChannel,
                         testing::Values(RefusedCase{"NoMedia2AudioDecoderOptions",
                                                     R"({"faults": {"media2/GetAudioDecoderConfigurationOptions":
                        {"code": "env:Receiver", "subcode": "ter:ActionNotSupported/ter:AudioOutputNotSupported"}}})",
                                                     "extend value=1"},
                                         RefusedCase{"Media1OnlyCamera", R"({"media2": false})", "extend value=1"},
                                         RefusedCase{"NullArgument", "{}", "extend null=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The machine's default input, set up in a temporary home folder as ALSA's file plugin over the
// null device: it records the file, then silence.
std::string FileInputAsoundrc(const std::string& input) {
  return "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile \"" + input +
         "\"\n  format \"raw\"\n}\n";
}

TEST(TalkBack, MicrophoneRecordingReachesTheCameraAsMuLawAndStopEndsIt) {
  TempFolder folder;
  const std::vector<uint8_t> recorded = Pcm(8 * kBlockBytes / 2);  // one second
  WriteFile(folder.File("microphone.raw"), recorded);
  std::ofstream(folder.File(".asoundrc")) << FileInputAsoundrc(folder.File("microphone.raw"));
  CameraSim sim(SimArguments(folder.File("speaker.raw")));
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHarness(HostArguments(sim, "mic enable=1; sleep ms=2500; mic enable=0"), {"HOME=" + folder.Path()});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Results(run, "StartAudioSending"), (std::vector<int>{1, 1}));
  const std::vector<uint8_t> expected = MuLaw(recorded, recorded.size());
  const std::vector<uint8_t> heard = WaitForFile(folder.File("speaker.raw"), expected.size());
  ASSERT_GE(heard.size(), expected.size()) << run.stderrText;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
  // After the recording the room is quiet: mu-law silence.
  for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0xFF) << "byte " << i;
  EXPECT_NE(run.stderrText.find("[ONVIF_64] Start AudCalProc\n"), std::string::npos);
  EXPECT_NE(run.stderrText.find("[ONVIF_64] Stop AudCalProc\n"), std::string::npos);
  // Nothing more once talk-back is off.
  const size_t atEnd = ReadFile(folder.File("speaker.raw")).size();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ReadFile(folder.File("speaker.raw")).size(), atEnd);
}

TEST(TalkBack, WithoutASoundCardTheMicrophoneIsRefused) {
  TempFolder folder;
  std::ofstream(folder.File(".asoundrc")) << "pcm.!default {\n  type hw\n  card 97\n}\n";
  CameraSim sim(SimArguments(folder.File("speaker.raw")));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHarness(HostArguments(sim, "mic enable=1; mic enable=0"), {"HOME=" + folder.Path()});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Results(run, "StartAudioSending"), (std::vector<int>{0, 1}));
  EXPECT_NE(run.stderrText.find("[ONVIF_64] Can't Initialize the DSound Capture system \n"), std::string::npos);
  EXPECT_EQ(run.stderrText.find("[ONVIF_64] Start AudCalProc\n"), std::string::npos);
}

}  // namespace
