// rtsp-relay benchmark: CPU time per relayed frame and per megabyte, and time to the first frame,
// for the RTSP client library (frames and bytes counted in a host-style callback) against
// gst-launch-1.0 and ffmpeg reading the same camera-like 1080p simulator stream, taking turns in
// rounds of one run. Prints "bench <name> ours=.. peer=.. ratio=.."; errors go to stderr.
//
//   rtsp-relay-bench [--frames N] [--fps F] [--rounds R] [--plugin-dir DIR] [--verbose 1]
//   rtsp-relay-bench --serve FPS                 (child: the simulator's RTSP server at 1080p)
// Our library runs in its own small program, rtsp-relay-client, beside this one.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/RelayRuns.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "bench-pass";
constexpr int kWidth = 1920;  // 1080p, as the benchmark is specified
constexpr int kHeight = 1080;
constexpr int kDefaultFrames = 250;             // frames per CPU run, 10 s at 25 fps
constexpr int kDefaultFps = 25;                 // a camera's rate
constexpr int kDefaultRounds = 3;               // CPU runs per client, taking turns (the median is kept)
constexpr int kStartupRuns = 2;                 // one-frame runs per client (the cheapest is subtracted)
constexpr int kFirstFrameRuns = 5;              // time-to-first-frame runs per client (the median is kept)
constexpr std::chrono::seconds kRunBound{120};  // bound of one child run

int Serve(int fps) {
  fakecam::RtspServerConfig config;
  config.user = kUser;
  config.password = kPassword;
  config.width = kWidth;
  config.height = kHeight;
  config.framerate = fps;
  config.cameraLike = true;  // one slice per frame at a camera's bitrate, a key frame every 2 s
  fakecam::RtspServer server(config);
  if (!server.Start()) return 2;
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  // Serve until the parent closes our input.
  char byte = 0;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}

// The server child: started with a pipe on its input (closing it ends the child) and its port on its output.
struct ServerChild {
  pid_t pid = -1;
  int input = -1;
  int port = 0;
};

ServerChild StartServer(const std::string& self, int fps) {
  ServerChild child;
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    // The server's GStreamer warnings are no figures: kept off the benchmark's output, as
    // camera-sim's are (a server that fails to start says so by giving no port).
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(toChild[1]);
    close(fromChild[0]);
    const std::string rate = std::to_string(fps);
    execl(self.c_str(), self.c_str(), "--serve", rate.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  child.input = toChild[1];
  FILE* output = fdopen(fromChild[0], "r");
  if (output == nullptr || std::fscanf(output, "%d", &child.port) != 1) child.port = 0;
  if (output != nullptr) std::fclose(output);
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) return Serve(std::atoi(argv[2]));

  int fps = kDefaultFps;
  RelaySchedule schedule;
  schedule.frames = kDefaultFrames;
  schedule.rounds = kDefaultRounds;
  schedule.startupRuns = kStartupRuns;
  schedule.firstFrameRuns = kFirstFrameRuns;
  schedule.bound = kRunBound;
  schedule.label = "rtsp-relay";
  std::string pluginDir = VISTREL_BENCH_PLUGIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) schedule.frames = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--fps") == 0) fps = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--rounds") == 0) schedule.rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--plugin-dir") == 0) pluginDir = argv[i + 1];
    if (std::strcmp(argv[i], "--verbose") == 0) SetVerbose(std::atoi(argv[i + 1]) != 0);
  }
  char selfPath[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", selfPath, sizeof(selfPath) - 1);
  if (length <= 0) return 1;
  const std::string self(selfPath, static_cast<size_t>(length));

  signal(SIGPIPE, SIG_IGN);
  ServerChild server = StartServer(self, fps);
  if (server.port == 0) {
    std::fprintf(stderr, "rtsp-relay: the simulator's RTSP server did not start\n");
    return 1;
  }
  const std::string uri =
      "rtsp://127.0.0.1:" + std::to_string(server.port) + std::string(fakecam::RtspServer::kH264Path);
  const std::string client = self.substr(0, self.rfind('/') + 1) + "rtsp-relay-client";
  const RelayCommand library{RelayCount::kResultLine, [=](int, int frames) {
                               return std::vector<std::string>{client,   uri, kUser, kPassword, std::to_string(frames),
                                                               pluginDir};
                             }};
  const std::vector<RelayClient> clients{
      {"ours", false, library, library}, GstLaunchPeer(uri, kUser, kPassword), FfmpegPeer(uri, kUser, kPassword)};
  const std::vector<RelayFigures> figures = MeasureSideBySide(clients, schedule);
  close(server.input);
  int status = 0;
  waitpid(server.pid, &status, 0);

  const RelayFigures& ours = figures[0];
  const RelayFigures& gst = figures[1];
  const RelayFigures& ffmpeg = figures[2];
  PrintFigure("rtsp_relay_cpu_ms_per_1080p_frame_vs_gst_launch", ours.cpuMsPerFrame, gst.cpuMsPerFrame);
  PrintFigure("rtsp_relay_cpu_ms_per_1080p_frame_vs_ffmpeg", ours.cpuMsPerFrame, ffmpeg.cpuMsPerFrame);
  PrintFigure("rtsp_relay_cpu_ms_per_mb_vs_gst_launch", ours.cpuMsPerMb, gst.cpuMsPerMb);
  PrintFigure("rtsp_relay_cpu_ms_per_mb_vs_ffmpeg", ours.cpuMsPerMb, ffmpeg.cpuMsPerMb);
  // From spawn to the first frame's output: process start, connection and first frame, for each
  // client alike; the peer that was faster is the reference.
  const bool gstFaster = gst.ok && (!ffmpeg.ok || gst.firstFrameSeconds <= ffmpeg.firstFrameSeconds);
  PrintFigure("rtsp_relay_first_frame_s_vs_faster_peer", ours.firstFrameSeconds,
              gstFaster ? gst.firstFrameSeconds : ffmpeg.firstFrameSeconds);
  // A peer that failed every try leaves its figures meaningless, not the run: ours decide.
  if (!gst.ok || !ffmpeg.ok) std::fprintf(stderr, "rtsp-relay: a peer failed every try\n");
  return ours.ok ? 0 : 1;
}
