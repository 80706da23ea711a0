// The simulator's RTSP server is a real RTSP server: an independent client (ffprobe) reads its
// SDP and frames of both codecs, with Digest authentication.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "peer-pass";
// The bound is handed to the shell's timeout command, so a hung ffprobe is ended and its pipe
// reaches end of file; without it RunCommand would block in fgets for as long as ffprobe hangs.
constexpr int kProbeSeconds = 20;  // bound of one ffprobe run
constexpr int kProbeFrames = 30;   // frames ffprobe must read
constexpr size_t kReadChunk = 256;

// Returns what the command wrote to standard output; error text comes along only because the
// callers append 2>&1. The exit status is dropped, and a failed popen gives an empty string, so
// tests must look for text that proves the command ran.
std::string RunCommand(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (pipe == nullptr) return output;
  std::array<char, kReadChunk> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) output += buffer.data();
  return output;
}

struct PeerCase {
  std::string_view path;
  const char* codecName;
};

class RtspServerPeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(RtspServerPeerTest, FfprobeReadsTheStreamOfEachCodec) {
  fakecam::RtspServerConfig config;
  config.user = kUser;
  config.password = kPassword;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  const std::string uri = "rtsp://" + std::string(kUser) + ":" + kPassword +
                          "@127.0.0.1:" + std::to_string(server.Port()) + std::string(GetParam().path);
  // The interval %+#30 ends reading after 30 packets, which is why the frame count below is
  // compared with an exact number. The single quotes keep the shell from interpreting the URI.
  const std::string output = RunCommand(
      "timeout " + std::to_string(kProbeSeconds) +
      " ffprobe -v error -rtsp_transport tcp -select_streams v:0 -count_frames -read_intervals %+#" +
      std::to_string(kProbeFrames) +
      " -show_entries stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 '" + uri + "' 2>&1");
  EXPECT_NE(output.find(std::string("codec_name=") + GetParam().codecName), std::string::npos) << output;
  EXPECT_NE(output.find("width=" + std::to_string(config.width)), std::string::npos) << output;
  EXPECT_NE(output.find("height=" + std::to_string(config.height)), std::string::npos) << output;
  EXPECT_NE(output.find("nb_read_frames=" + std::to_string(kProbeFrames)), std::string::npos) << output;
}

// Test names may not hold a slash, so the leading one of the path is cut off.
INSTANTIATE_TEST_SUITE_P(Codecs, RtspServerPeerTest,
                         ::testing::Values(PeerCase{fakecam::RtspServer::kH264Path, "h264"},
                                           PeerCase{fakecam::RtspServer::kH265Path, "hevc"}),
                         [](const auto& info) { return std::string(info.param.path.substr(1)); });

// The user stays at the configuration's default and is also used in the URI, so the password is
// the one thing that differs.
TEST(RtspServerAuthTest, FfprobeWithAWrongPasswordIsRefused) {
  fakecam::RtspServerConfig config;
  config.password = kPassword;
  fakecam::RtspServer server(config);
  ASSERT_TRUE(server.Start());
  const std::string uri = "rtsp://" + config.user + ":wrong@127.0.0.1:" + std::to_string(server.Port()) +
                          std::string(fakecam::RtspServer::kH264Path);
  const std::string output =
      RunCommand("timeout " + std::to_string(kProbeSeconds) +
                 " ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name '" + uri + "' 2>&1");
  EXPECT_EQ(output.find("codec_name="), std::string::npos) << output;
  // A missing codec name alone would also fit an ffprobe that never ran; the 401 shows that the
  // server answered and refused.
  EXPECT_NE(output.find("401"), std::string::npos) << output;
}

}  // namespace
