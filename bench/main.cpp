// rtsp-relay benchmark: CPU time per 10,000 relayed frames and time to the first frame, for the
// RTSP client library (frames counted in a host-style callback) against gst-launch-1.0 and ffmpeg
// reading the same simulator stream in the same run. Prints "bench <name> ours=.. peer=.. ratio=..".
//
//   rtsp-relay-bench [--frames N] [--fps F] [--plugin-dir DIR]
//   rtsp-relay-bench --serve FPS                 (child: the simulator's RTSP server at 1080p)
// Our library runs in its own small program, rtsp-relay-client, beside this one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench/RelayChild.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "bench-pass";
constexpr int kWidth = 1920;  // 1080p, as the benchmark is specified
constexpr int kHeight = 1080;
constexpr int kDefaultFrames = 500;             // frames per CPU run (scaled to 10,000), 20 s at 25 fps
constexpr int kDefaultFps = 25;                 // a camera's rate
constexpr int kPeerTries = 3;                   // a peer run that fails is repeated this often in all
constexpr int kScaleFrames = 10000;             // CPU figures are per this many frames
constexpr int kFirstFrameRuns = 5;              // time-to-first-frame runs per client (best kept)
constexpr std::chrono::seconds kRunBound{300};  // bound of one child run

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

struct Client {
  const char* name;
  std::vector<std::string> (*command)(const std::string& self, const std::string& uri, const std::string& bareUri,
                                      int frames, const std::string& pluginDir);
};

const Client kClients[] = {
    {"ours",
     [](const std::string& self, const std::string&, const std::string& bareUri, int frames, const std::string& dir) {
       const std::string program = self.substr(0, self.rfind('/') + 1) + "rtsp-relay-client";
       return std::vector<std::string>{program, bareUri, kUser, kPassword, std::to_string(frames), dir};
     }},
    {"gst-launch",
     [](const std::string&, const std::string&, const std::string& bareUri, int frames, const std::string&) {
       return std::vector<std::string>{"gst-launch-1.0",
                                       "-q",
                                       "rtspsrc",
                                       "location=" + bareUri,
                                       std::string("user-id=") + kUser,
                                       std::string("user-pw=") + kPassword,
                                       "protocols=tcp",
                                       "latency=0",
                                       "!",
                                       "rtph264depay",
                                       "!",
                                       "fakesink",
                                       "num-buffers=" + std::to_string(frames)};
     }},
    {"ffmpeg",
     [](const std::string&, const std::string& uri, const std::string&, int frames, const std::string&) {
       return std::vector<std::string>{
           "ffmpeg", "-nostdin", "-loglevel", "error",     "-rtsp_transport",      "tcp", "-i",   uri, "-map",
           "0:v:0",  "-c",       "copy",      "-frames:v", std::to_string(frames), "-f",  "null", "-"};
     }},
};

struct Figures {
  double cpuPer10k = 0;
  double firstFrame = 0;
  bool ok = false;
};

// One run of a client; a peer's failed run (a time-out of its own on a loaded machine) is repeated.
ChildResult RunClient(const Client& client, const std::vector<std::string>& argv) {
  const bool peer = std::strcmp(client.name, "ours") != 0;
  ChildResult result = RelayChild::Run(argv, kRunBound);
  for (int t = 1; peer && t < kPeerTries && !result.ok; ++t) {
    std::fprintf(stderr, "rtsp-relay: %s run failed; trying again\n", client.name);
    result = RelayChild::Run(argv, kRunBound);
  }
  return result;
}

void PrintLine(const char* name, double ours, double peer) {
  std::printf("bench %s ours=%.4f peer=%.4f ratio=%.3f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) return Serve(std::atoi(argv[2]));

  int frames = kDefaultFrames;
  int fps = kDefaultFps;
  std::string pluginDir = VISTREL_BENCH_PLUGIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--fps") == 0) fps = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--plugin-dir") == 0) pluginDir = argv[i + 1];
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
  const std::string bareUri =
      "rtsp://127.0.0.1:" + std::to_string(server.port) + std::string(fakecam::RtspServer::kH264Path);
  const std::string uri = "rtsp://" + std::string(kUser) + ":" + kPassword +
                          "@127.0.0.1:" + std::to_string(server.port) + std::string(fakecam::RtspServer::kH264Path);

  std::vector<Figures> figures;
  for (const Client& client : kClients) {
    Figures result;
    result.ok = true;
    result.firstFrame = 1e9;
    double startupCpu = 1e9;
    for (int run = 0; run < kFirstFrameRuns; ++run) {
      const ChildResult first = RunClient(client, client.command(self, uri, bareUri, 1, pluginDir));
      result.ok = result.ok && first.ok;
      result.firstFrame = std::min(result.firstFrame, first.wallSeconds);
      startupCpu = std::min(startupCpu, first.cpuSeconds);
    }
    const ChildResult many = RunClient(client, client.command(self, uri, bareUri, frames, pluginDir));
    result.ok = result.ok && many.ok && frames > 1;
    // Per relayed frame: what the long run cost beyond a one-frame run (start-up and connection).
    result.cpuPer10k = std::max(0.0, many.cpuSeconds - startupCpu) * kScaleFrames / std::max(1, frames - 1);
    if (!result.ok) std::fprintf(stderr, "rtsp-relay: %s did not finish its runs\n", client.name);
    std::fprintf(stderr, "rtsp-relay: %s cpu=%.3fs for %d frames, %.3fs for one, first frame %.3fs\n", client.name,
                 many.cpuSeconds, frames, startupCpu, result.firstFrame);
    figures.push_back(result);
  }
  close(server.input);
  int status = 0;
  waitpid(server.pid, &status, 0);

  PrintLine("cpu_s_per_10k_1080p_frames_vs_gst_launch", figures[0].cpuPer10k, figures[1].cpuPer10k);
  PrintLine("cpu_s_per_10k_1080p_frames_vs_ffmpeg", figures[0].cpuPer10k, figures[2].cpuPer10k);
  PrintLine("first_frame_s_vs_faster_peer", figures[0].firstFrame,
            std::min(figures[1].firstFrame, figures[2].firstFrame));
  // A peer that failed every try leaves its figures meaningless, not the run: ours decide.
  if (!figures[1].ok || !figures[2].ok) std::fprintf(stderr, "rtsp-relay: a peer failed every try\n");
  return figures[0].ok ? 0 : 1;
}
