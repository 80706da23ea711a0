// live-relay benchmark: the plug-in end to end (vistrel-host connects camera-sim over ONVIF, starts
// the live stream and counts frames in its host callback) against gst-launch-1.0 and ffmpeg
// reading the same 1080p simulator stream, in one run: CPU per relayed frame and frames lost; then
// many 1080p streams at once from one process against one gst-launch process with as many
// branches: CPU per frame and resident memory per stream. Prints "bench <name> ours=.. peer=..
// ratio=.."; everything else goes to stderr.
//
//   live-relay-bench --bin DIR [--frames N] [--fps F] [--streams S] [--stream-frames M] [--stream-fps R]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/SimChild.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "bench-pass";
constexpr const char* kVideoSize = "1920x1080";  // 1080p, as the benchmark is specified
constexpr int kDefaultFrames = 500;              // frames of the single-stream CPU run (20 s)
constexpr int kDefaultFps = 25;                  // a camera's rate
constexpr int kPeerTries = 3;                    // a peer run that fails is repeated this often in all
constexpr int kDefaultStreams = 32;              // streams of the many-stream run
constexpr int kDefaultStreamFrames = 200;        // frames per stream of the many-stream run
constexpr int kDefaultStreamFps = 25;            // a camera's rate; the simulator encodes every stream
constexpr int kStartupRuns = 2;                  // one-frame runs per client (the cheapest is kept)
constexpr int kScaleFrames = 10000;              // CPU figures are per this many frames
constexpr double kKibPerMib = 1024.0;
constexpr std::chrono::seconds kRunBound{120};  // bound of one child run
constexpr const char* kStreamSeconds = "90";    // vistrel-host's own bound of a streaming run

struct Options {
  std::string bin;
  int frames = kDefaultFrames;
  int fps = kDefaultFps;
  int streams = kDefaultStreams;
  int streamFrames = kDefaultStreamFrames;
  int streamFps = kDefaultStreamFps;
};

// Where a client reads from: the simulator's ONVIF port for ours, its RTSP URI for the peers.
struct Source {
  int onvifPort = 0;
  std::string uri;           // without credentials
  std::string uriWithLogin;  // credentials in the URI (ffmpeg)
  int gop = 0;               // the simulator's key-frame interval: two seconds of frames
};

Source SourceOf(const SimChild& sim, int fps) {
  Source s;
  s.onvifPort = sim.OnvifPort();
  const std::string rest = "127.0.0.1:" + std::to_string(sim.RtspPort()) + std::string(fakecam::RtspServer::kH264Path);
  s.uri = "rtsp://" + rest;
  s.uriWithLogin = "rtsp://" + std::string(kUser) + ":" + kPassword + "@" + rest;
  s.gop = 2 * fps;
  return s;
}

std::vector<std::string> Ours(const Options& o, const Source& s, int streams, int frames) {
  return {o.bin + "/vistrel-host",
          "streams",
          "--host",
          "127.0.0.1",
          "--port",
          std::to_string(s.onvifPort),
          "--user",
          kUser,
          "--password",
          kPassword,
          "--cameras",
          std::to_string(streams),
          "--frames",
          std::to_string(frames),
          "--gop",
          std::to_string(s.gop),
          "--seconds",
          kStreamSeconds};
}

// One gst-launch process with a branch per stream, each ending after its frames.
std::vector<std::string> GstLaunch(const Options&, const Source& s, int streams, int frames) {
  std::vector<std::string> argv{"gst-launch-1.0", "-q"};
  for (int i = 0; i < streams; ++i) {
    argv.insert(argv.end(), {"rtspsrc", "location=" + s.uri, std::string("user-id=") + kUser,
                             std::string("user-pw=") + kPassword, "protocols=tcp", "latency=0", "!", "rtph264depay",
                             "!", "fakesink", "num-buffers=" + std::to_string(frames)});
  }
  return argv;
}

std::vector<std::string> Ffmpeg(const Options&, const Source& s, int, int frames) {
  return {"ffmpeg",
          "-nostdin",
          "-loglevel",
          "error",
          "-rtsp_transport",
          "tcp",
          "-i",
          s.uriWithLogin,
          "-map",
          "0:v:0",
          "-c",
          "copy",
          "-frames:v",
          std::to_string(frames),
          "-f",
          "null",
          "-"};
}

struct Client {
  const char* name;
  std::vector<std::string> (*command)(const Options&, const Source&, int streams, int frames);
  bool reportsFrames;  // prints a "streams" result line with the frames it received and lost
};

const Client kOurs{"ours", Ours, true};
const Client kPeers[] = {{"gst-launch", GstLaunch, false}, {"ffmpeg", Ffmpeg, false}};

struct RunFigures {
  bool ok = false;
  double cpuSeconds = 0;
  double frames = 0;  // frames received, all streams
  double lost = 0;
  long maxRssKb = 0;
  double wallSeconds = 0;
};

RunFigures RunClient(const Client& client, const Options& o, const Source& s, int streams, int frames) {
  // A peer's run can fail on a loaded machine (a time-out of its own): it is tried again.
  const int tries = client.reportsFrames ? 1 : kPeerTries;
  ProcessRun run = BenchProcess::Run(client.command(o, s, streams, frames), kRunBound);
  for (int t = 1; t < tries && !run.ok; ++t) {
    std::fprintf(stderr, "live-relay: %s x%d run failed; trying again\n", client.name, streams);
    run = BenchProcess::Run(client.command(o, s, streams, frames), kRunBound);
  }
  RunFigures f;
  f.ok = run.ok;
  f.cpuSeconds = run.cpuSeconds;
  f.maxRssKb = run.maxRssKb;
  f.wallSeconds = run.wallSeconds;
  f.frames = static_cast<double>(streams) * frames;
  if (client.reportsFrames) {
    f.ok = false;
    for (const auto& line : ParseJsonLines(run.output)) {
      if (line["call"].asString() != "streams") continue;
      f.ok = run.ok && line["result"].asInt() == 1;
      f.frames = line["frames"].asDouble();
      f.lost = line["lost"].asDouble();
      std::fprintf(stderr, "live-relay: %s x%d: VmRSS %lld kB before, %lld kB streaming; threads %lld -> %lld\n",
                   client.name, streams, static_cast<long long>(line["rss_kb_before"].asInt64()),
                   static_cast<long long>(line["rss_kb_streaming"].asInt64()),
                   static_cast<long long>(line["threads_before"].asInt64()),
                   static_cast<long long>(line["threads_streaming"].asInt64()));
    }
  }
  return f;
}

struct Measured {
  bool ok = true;
  double cpuPer10k = 0;  // CPU beyond a one-frame-per-stream run, per kScaleFrames frames
  double lost = 0;
  long maxRssKb = 0;
};

Measured Measure(const Client& client, const Options& o, const Source& s, int streams, int frames) {
  Measured m;
  RunFigures cheapest;
  cheapest.cpuSeconds = 1e9;
  for (int run = 0; run < kStartupRuns; ++run) {
    const RunFigures one = RunClient(client, o, s, streams, 1);
    m.ok = m.ok && one.ok;
    if (one.cpuSeconds < cheapest.cpuSeconds) cheapest = one;
  }
  const RunFigures many = RunClient(client, o, s, streams, frames);
  m.ok = m.ok && many.ok && many.frames > cheapest.frames;
  m.cpuPer10k = std::max(0.0, many.cpuSeconds - cheapest.cpuSeconds) * kScaleFrames /
                std::max(1.0, many.frames - cheapest.frames);
  m.lost = many.lost;
  m.maxRssKb = many.maxRssKb;
  std::fprintf(stderr,
               "live-relay: %s x%d: cpu %.3f s for %.0f frames, %.3f s for one each; lost %.0f; peak RSS %ld kB; %.1f "
               "s + %.1f s wall%s\n",
               client.name, streams, many.cpuSeconds, many.frames, cheapest.cpuSeconds, many.lost, many.maxRssKb,
               many.wallSeconds, cheapest.wallSeconds, m.ok ? "" : " (a run failed)");
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const int value = std::max(1, std::atoi(argv[i + 1]));
    if (key == "--bin") o.bin = argv[i + 1];
    if (key == "--frames") o.frames = value;
    if (key == "--fps") o.fps = value;
    if (key == "--streams") o.streams = value;
    if (key == "--stream-frames") o.streamFrames = value;
    if (key == "--stream-fps") o.streamFps = value;
  }
  if (o.bin.empty()) {
    std::fprintf(stderr, "usage: live-relay-bench --bin DIR [--frames N] [--fps F] [--streams S] ...\n");
    return 2;
  }
  bool ok = true;
  Measured ours;
  std::vector<Measured> peers;
  {
    SimChild sim(o.bin + "/camera-sim",
                 {"--auth", "any", "--user", kUser, "--password", kPassword, "--video-size", kVideoSize, "--video-fps",
                  std::to_string(o.fps), "--video-profile", "camera"});
    if (!sim.Ready()) {
      std::fprintf(stderr, "live-relay: camera-sim did not start\n");
      return 1;
    }
    const Source source = SourceOf(sim, o.fps);
    ours = Measure(kOurs, o, source, 1, o.frames);
    for (const Client& peer : kPeers) peers.push_back(Measure(peer, o, source, 1, o.frames));
  }
  Measured oursMany;
  Measured peerMany;
  {
    SimChild sim(o.bin + "/camera-sim",
                 {"--auth", "any", "--user", kUser, "--password", kPassword, "--video-size", kVideoSize, "--video-fps",
                  std::to_string(o.streamFps), "--video-profile", "camera"});
    if (!sim.Ready()) {
      std::fprintf(stderr, "live-relay: camera-sim did not start\n");
      return 1;
    }
    const Source source = SourceOf(sim, o.streamFps);
    oursMany = Measure(kOurs, o, source, o.streams, o.streamFrames);
    peerMany = Measure(kPeers[0], o, source, o.streams, o.streamFrames);
  }
  const std::string many = std::to_string(o.streams) + "x1080p";
  PrintFigure("live_relay_cpu_s_per_10k_1080p_frames_vs_gst_launch", ours.cpuPer10k, peers[0].cpuPer10k);
  PrintFigure("live_relay_cpu_s_per_10k_1080p_frames_vs_ffmpeg", ours.cpuPer10k, peers[1].cpuPer10k);
  PrintFigure("live_relay_" + many + "_cpu_s_per_10k_frames_vs_gst_launch", oursMany.cpuPer10k, peerMany.cpuPer10k);
  // Whole-process peak resident memory divided by the streams, for both sides.
  PrintFigure("live_relay_" + many + "_peak_rss_mib_per_stream_vs_gst_launch",
              oursMany.maxRssKb / kKibPerMib / o.streams, peerMany.maxRssKb / kKibPerMib / o.streams);
  // The reference is no frame lost on loopback (the peers count buffers, not gaps).
  PrintFigure("live_relay_frames_lost_1080p", ours.lost, 0);
  PrintFigure("live_relay_" + many + "_frames_lost", oursMany.lost, 0);
  // A peer that failed every try leaves its figures meaningless, not the run: ours decide.
  if (!peers[0].ok || !peers[1].ok || !peerMany.ok) std::fprintf(stderr, "live-relay: a peer failed every try\n");
  ok = ours.ok && oursMany.ok;
  return ok ? 0 : 1;
}
