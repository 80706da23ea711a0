// Live video through the plug-in: vistrel-host streams from camera-sim's RTSP server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "tests/e2e/Processes.h"

namespace {

// Puts the fixed login and camera number 23 in front of the options of the test. Other tests here
// rely on both: 23 must come back with the frames, and "admin123" must not be found in the log.
std::vector<std::string> StreamArguments(int port, std::vector<std::string> extra) {
  return HostCommandLine("stream", port, "admin123", {"--camera-number", "23"}, extra);
}

// Returns a null value unless there is exactly one result line. Callers check isObject() first,
// which also catches a host that ended early or reported twice.
Json::Value StreamResult(const HostRun& run) {
  const auto results = run.Of("stream_result");
  return results.size() == 1 ? results[0] : Json::Value();
}

// The name is used twice: as the test's suffix and as the codec text that the host must report.
struct CodecCase {
  const char* name;
  const char* scenario;
};

class LiveStream : public ::testing::TestWithParam<CodecCase> {};

// The scenario file is declared before the camera that reads it, so it outlives the camera. The
// run ends at 100 frames, with 20 seconds as the limit, and the host must then report a stop with
// no frame after it.
TEST_P(LiveStream, HundredFramesWithTheCameraNumberThenADecodedPictureAndACleanStop) {
  TempScenario scenario(GetParam().scenario);
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(StreamArguments(sim.Port(), {"--frames", "100", "--seconds", "20", "--decode", "1"}));
  const Json::Value result = StreamResult(run);
  ASSERT_TRUE(result.isObject()) << run.stderrText;
  EXPECT_EQ(0, run.exitCode);
  EXPECT_GE(result["frames"].asInt(), 100);
  EXPECT_EQ(GetParam().name, result["codec"].asString());
  EXPECT_EQ(23, result["camera_number"].asInt());
  // The field above holds a single number; this count shows that no frame arrived with a different
  // one.
  EXPECT_EQ(0, result["wrong_camera_number"].asInt());
  EXPECT_EQ(1, result["mac_attached"].asInt());
  EXPECT_EQ(640, result["width"].asInt());
  EXPECT_EQ(360, result["height"].asInt());
  EXPECT_TRUE(result["stopped"].asBool());
  EXPECT_EQ(0, result["frames_after_stop"].asInt());
  EXPECT_EQ(std::string::npos, run.stderrText.find("admin123")) << "a password reached the log";
}

// The empty scenario keeps the camera's default profile, which streams H264. The other two replace
// the profile list with one entry whose encoding and stream path belong together.
INSTANTIATE_TEST_SUITE_P(Codecs, LiveStream,
                         ::testing::Values(CodecCase{"H264", "{}"},
                                           CodecCase{"H265", R"({"profiles":[{"token":"Profile_1","name":"mainStream",
                                                     "encoding":"H265","stream_path":"h265"}]})"},
                                           CodecCase{"MPEG4", R"({"profiles":[{"token":"Profile_1","name":"mainStream",
                                                     "encoding":"MPEG4","stream_path":"mpeg4"}]})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera keeps its default profiles, so the MPEG4 in the result comes from the host's
// SetVideoType call and not from a scenario as in the codec test above.
TEST(LiveStreamFrames, MpegFourChosenBySetVideoTypeIsStreamedAndDecoded) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost(StreamArguments(sim.Port(), {"--video-type", "2", "--frames", "50", "--seconds", "15", "--decode", "1"}));
  ASSERT_EQ(1u, run.Of("result", "SetVideoType").size()) << run.stderrText;
  EXPECT_EQ(1, run.Of("result", "SetVideoType")[0]["result"].asInt());
  const Json::Value result = StreamResult(run);
  ASSERT_TRUE(result.isObject()) << run.stderrText;
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("MPEG4", result["codec"].asString());
  EXPECT_GE(result["frames"].asInt(), 50);
  EXPECT_EQ(1, result["decoded"].asInt());
  EXPECT_EQ(640, result["width"].asInt());
}

TEST(LiveStreamTransport, AModelOnTheTwoWayUdpListStreamsOverUdp) {
  // The list is read from the Windows folder, which the plug-in takes from the environment.
  char folder[] = "/tmp/vistrel-windows-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string list = std::string(folder) + "/TnvVistrelList.ini";
  struct Case {
    const char* name;
    const char* settings;
    const char* transport;
  };
  // The two runs differ only in the model on the list: FC-200 leads to UDP, and any other entry
  // leaves the stream on TCP. The file is rewritten before each host starts.
  for (const Case& c : {Case{"listed", "[2WAY_UDP]\nNum=1\nPD1=FC-200\n", "udp"},
                        Case{"not listed", "[2WAY_UDP]\nNum=1\nPD1=OTHER\n", "tcp"}}) {
    std::ofstream(list, std::ios::trunc) << c.settings;
    CameraSim sim({"--auth", "any"});
    ASSERT_TRUE(sim.Ready());
    // The folder is passed in the environment of this host process only, so the test's own
    // environment doesn't change.
    const HostRun run = RunHost(StreamArguments(sim.Port(), {"--frames", "50", "--seconds", "15"}),
                                std::chrono::seconds(90), {std::string("VISTREL_WINDOWS_DIR=") + folder});
    const Json::Value result = StreamResult(run);
    ASSERT_TRUE(result.isObject()) << c.name << run.stderrText;
    EXPECT_GE(result["frames"].asInt(), 50) << c.name;
    std::vector<std::string> transports;
    for (const auto& line : sim.RequestLog()) {
      // The transport is taken from the camera's log of RTSP SETUP requests, which shows what was
      // really asked for on the wire.
      if (line["operation"].asString() == "RTSP SETUP") transports.push_back(line["transport"].asString());
    }
    // Without this check, a run with no SETUP at all would pass the loop below without comparing
    // anything.
    EXPECT_FALSE(transports.empty()) << c.name;
    for (const std::string& transport : transports) EXPECT_EQ(c.transport, transport) << c.name;
  }
  // rmdir removes only an empty folder, so the list must go first.
  std::remove(list.c_str());
  rmdir(folder);
}

TEST(LiveStreamFrames, AKeyFrameOfManySlicesReachesTheHostAsOneFrame) {
  // A 1080p key frame is encoded in several slices; each access unit must still be one callback.
  constexpr int kFps = 25;
  constexpr int kSeconds = 3;
  CameraSim sim({"--auth", "any", "--video-size", "1920x1080", "--video-fps", std::to_string(kFps)});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost(StreamArguments(sim.Port(), {"--frames", "100000", "--seconds", std::to_string(kSeconds)}));
  const Json::Value result = StreamResult(run);
  ASSERT_TRUE(result.isObject()) << run.stderrText;
  EXPECT_GT(result["frames"].asInt(), 0);
  // Three seconds at 25 frames make 75, and half a second's worth, 12, is allowed on top: at most
  // 87. If each slice came as a frame of its own, the count would go well past that.
  EXPECT_LE(result["frames"].asInt(), kFps * kSeconds + kFps / 2) << "slices delivered as frames";
}

// The benchmarks' camera-like stream, one encoder shared by the camera's clients: every client
// gets one frame per access unit and whole groups of 50 frames, each opened by a key frame.
TEST(LiveStreamFrames, TheCameraProfileStreamsWholeGroupsToEveryClient) {
  // The frame size, the rate and the "camera" profile are set on the camera side, and the host
  // then opens two clients on it. Asking for 110 frames takes each client past two full groups of
  // 50, so whole groups are there to be checked.
  CameraSim sim({"--auth", "any", "--video-size", "1280x720", "--video-fps", "25", "--video-profile", "camera"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost({"streams", "--host", "127.0.0.1", "--port", std::to_string(sim.Port()), "--user", "admin", "--password",
               "admin123", "--cameras", "2", "--frames", "110", "--gop", "50", "--seconds", "20"});
  const auto results = run.Of("result", "streams");
  ASSERT_EQ(1u, results.size()) << run.stderrText;
  EXPECT_EQ(1, results[0]["result"].asInt());
  // The smallest count among the clients is checked, so one starved client can't hide behind the
  // other.
  EXPECT_GE(results[0]["fewest_frames"].asInt(), 110);
  EXPECT_EQ(0, results[0]["lost"].asInt()) << "a gap in the frame numbers, or a group shorter than 50 frames";
  // A client joins the shared encoder mid-group: the pictures before its first IDR are no key frames.
  EXPECT_EQ(0, results[0]["false_key_frames"].asInt()) << "a frame flagged key that holds no IDR picture";
  // Each frame holds at least one byte, so the byte total can't be below the frame count. Both are
  // compared as doubles, which leaves room for totals beyond the range of an int.
  EXPECT_GE(results[0]["bytes"].asDouble(), results[0]["frames"].asDouble()) << "the frames' bytes are counted";
}

// The motion documents travel beside the video, so the stream has to run for a while: up to 40
// frames or 10 seconds. One event of type 0x8051 is enough, and other events in between are
// ignored.
TEST(LiveStreamMetadata, MotionDocumentsBecomeMotionEventsWhileStreaming) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(StreamArguments(sim.Port(), {"--frames", "40", "--seconds", "10"}));
  bool motion = false;
  for (const auto& event : run.Of("event")) motion = motion || event["event_type"].asInt() == 0x8051;
  EXPECT_TRUE(motion) << run.stderrText;
}

// The host calls GetStream again while the first stream runs. The result must be 0, and the log
// line ties it to the double start and not to some other failure.
TEST(LiveStreamFailures, StartingTwiceIsRefused) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(StreamArguments(sim.Port(), {"--frames", "5", "--twice", "1"}));
  ASSERT_EQ(1u, run.Of("result", "GetStream(again)").size()) << run.stderrText;
  EXPECT_EQ(0, run.Of("result", "GetStream(again)")[0]["result"].asInt());
  EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] GetStream Start twice"));
}

// The two ways a host can recover from a lost stream: with a stop in between, or by simply
// starting again.
struct RestartCase {
  const char* name;
  bool stopFirst;  // the host stops the stream before it starts it again
};

class StreamingServiceGone : public ::testing::TestWithParam<RestartCase> {};

// The host runs in a second thread while this one plays the camera's failure: the service goes
// about 1.5 seconds after launch and returns about 1 second later, ahead of the restart set at
// 4000 ms. The first pause must be long enough for frames to arrive, as frames_before_restart has
// to be above 0. The gap must be long enough for the host to notice the end.
TEST_P(StreamingServiceGone, TheEndIsLoggedAndARestartStreamsAgainOnceTheServiceIsBack) {
  CameraSim sim({"--auth", "any"});
  ASSERT_TRUE(sim.Ready());
  std::vector<std::string> extra = {"--frames", "50", "--seconds", "20", "--restart-after-ms", "4000"};
  if (!GetParam().stopFirst) extra.insert(extra.end(), {"--restart-without-stop", "1"});
  // The lambda uses sim and extra by reference, so both must live until host.get() has returned.
  auto host = std::async(std::launch::async, [&] { return RunHost(StreamArguments(sim.Port(), extra)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  sim.Signal(SIGUSR1);  // the camera's RTSP server goes away mid-stream
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  sim.Signal(SIGUSR2);  // and comes back before the host restarts the stream
  const HostRun run = host.get();
  const Json::Value result = StreamResult(run);
  ASSERT_TRUE(result.isObject()) << run.stderrText;
  EXPECT_GT(result["frames_before_restart"].asInt(), 0);
  // The server's socket goes with a FIN, or with a reset when data it had not read was still waiting.
  const bool closed = run.stderrText.find("ended: The server closed the connection.") != std::string::npos;
  const bool reset = run.stderrText.find("ended: Could not receive message. (") != std::string::npos;
  EXPECT_TRUE(closed || reset) << run.stderrText;
  ASSERT_EQ(1u, run.Of("result", "GetStream(restart)").size());
  EXPECT_EQ(1, run.Of("result", "GetStream(restart)")[0]["result"].asInt());
  if (!GetParam().stopFirst) {
    // Without a stop, the plug-in itself must know that the old stream has ended. It then logs
    // this line and starts afresh, where a second start on a running stream is refused.
    EXPECT_NE(std::string::npos, run.stderrText.find("[ONVIF_64] Stream ended by the camera, starting again"));
  }
  EXPECT_EQ(std::string::npos, run.stderrText.find("GetStream Start twice"));
  // The 50 frames are counted after the restart alone, so frames from before the failure can't
  // make up for a weak second stream.
  EXPECT_GE(result["frames_after_restart"].asInt(), 50);
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(std::string::npos, run.stderrText.find("admin123")) << "a password reached the log";
}

INSTANTIATE_TEST_SUITE_P(Restarts, StreamingServiceGone,
                         ::testing::Values(RestartCase{"StopThenStart", true}, RestartCase{"StartAgain", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The profile names a path that the RTSP server doesn't offer, so login and profile lookup work
// and the failure comes at the stream start. GetStream must report it as 0 itself, and the host
// must end with a nonzero exit code.
TEST(LiveStreamFailures, AStreamUriThatNobodyServesFailsTheStart) {
  TempScenario scenario(R"({"profiles":[{"token":"Profile_1","name":"mainStream","stream_path":"nothing-here"}]})");
  CameraSim sim({"--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(StreamArguments(sim.Port(), {"--frames", "5", "--seconds", "5"}));
  ASSERT_EQ(1u, run.Of("result", "GetStream").size()) << run.stderrText;
  EXPECT_EQ(0, run.Of("result", "GetStream")[0]["result"].asInt());
  EXPECT_NE(0, run.exitCode);
}

}  // namespace
