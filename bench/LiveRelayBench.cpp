// live-relay benchmark: the plug-in end to end (vistrel-host connects camera-sim over ONVIF, starts
// the live stream and counts frames and their bytes in its host callback) against gst-launch-1.0 and
// ffmpeg reading the same camera-like 1080p simulator stream, taking turns in rounds of one run: CPU
// per relayed frame and per megabyte, and frames lost; then many 1080p streams at once from one
// process against one gst-launch process with as many branches: CPU per frame and per megabyte,
// resident memory per stream and frames lost. Prints "bench <name> ours=.. peer=.. ratio=..";
// errors and notes go to stderr.
//
//   live-relay-bench --bin DIR [--frames N] [--fps F] [--streams S] [--stream-frames M] [--stream-fps R]
//                    [--rounds K] [--verbose 1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/RelayRuns.h"
#include "bench/SimChild.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "bench-pass";
constexpr const char* kVideoSize = "1920x1080";  // 1080p, as the benchmark is specified
constexpr int kDefaultFrames = 250;              // frames of one single-stream run (10 s)
constexpr int kDefaultFps = 25;                  // a camera's rate
constexpr int kDefaultStreams = 32;              // streams of the many-stream run
constexpr int kDefaultStreamFrames = 150;        // frames per stream of one many-stream run (6 s)
constexpr int kDefaultStreamFps = 25;            // a camera's rate; the simulator encodes once for all
constexpr int kDefaultRounds = 3;                // runs per client, taking turns (medians are kept)
constexpr int kStartupRuns = 2;                  // one-frame runs per client (the cheapest is subtracted)
constexpr double kKibPerMib = 1024.0;
constexpr double kServedShare = 0.95;           // a slowest stream below this share of the rate asked is told
constexpr std::chrono::seconds kRunBound{120};  // bound of one child run
constexpr const char* kStreamSeconds = "90";    // vistrel-host's own bound of a streaming run

struct Options {
  std::string bin;
  int frames = kDefaultFrames;
  int fps = kDefaultFps;
  int streams = kDefaultStreams;
  int streamFrames = kDefaultStreamFrames;
  int streamFps = kDefaultStreamFps;
  int rounds = kDefaultRounds;
};

// Ours: vistrel-host streaming every camera of the run from camera-sim's ONVIF port.
RelayClient Ours(const Options& o, const SimChild& sim, int fps) {
  const std::string port = std::to_string(sim.OnvifPort());
  const std::string gop = std::to_string(2 * fps);  // the simulator's key-frame interval: two seconds
  const RelayCommand command{RelayCount::kResultLine, [=](int streams, int frames) {
                               return std::vector<std::string>{o.bin + "/vistrel-host",
                                                               "streams",
                                                               "--host",
                                                               "127.0.0.1",
                                                               "--port",
                                                               port,
                                                               "--user",
                                                               kUser,
                                                               "--password",
                                                               kPassword,
                                                               "--cameras",
                                                               std::to_string(streams),
                                                               "--frames",
                                                               std::to_string(frames),
                                                               "--gop",
                                                               gop,
                                                               "--seconds",
                                                               kStreamSeconds};
                             }};
  return {"ours", false, command, command};
}

std::string RtspUri(const SimChild& sim) {
  return "rtsp://127.0.0.1:" + std::to_string(sim.RtspPort()) + std::string(fakecam::RtspServer::kH264Path);
}

// What ours' result lines tell beyond the figures, summed over the rounds.
struct OurNotes {
  double lost = 0;
  double falseKeys = 0;
  double unreadable = 0;
  std::vector<double> slowestFps;
};

OurNotes NotesOf(const RelayFigures& ours) {
  OurNotes notes;
  for (const RelayRun& run : ours.rounds) {
    if (run.report.isNull()) continue;
    notes.lost += run.report["lost"].asDouble();
    notes.falseKeys += run.report["false_key_frames"].asDouble();
    notes.unreadable += run.report["unreadable"].asDouble();
    notes.slowestFps.push_back(run.report["slowest_fps"].asDouble());
  }
  return notes;
}

// Says on stderr what a run's figures rest on when it is not the stream asked for.
void TellNotes(const std::string& label, const OurNotes& notes, int fps) {
  const double served = Median(notes.slowestFps);
  Note("%s: the slowest stream came at %.2f fps (median of the rounds), %d asked\n", label.c_str(), served, fps);
  if (served < kServedShare * fps) {
    std::fprintf(stderr, "%s: the slowest stream came at %.1f fps of the %d asked; figures are per frame received\n",
                 label.c_str(), served, fps);
  }
  if (notes.unreadable > 0) {
    std::fprintf(stderr,
                 "%s: %.0f frames came before any parameter set (a stream joined mid-group) or had a "
                 "malformed header; they are not counted for loss\n",
                 label.c_str(), notes.unreadable);
  }
  if (notes.falseKeys > 0) {
    std::fprintf(stderr, "%s: %.0f frames handed to the host as key frames held no IDR picture\n", label.c_str(),
                 notes.falseKeys);
  }
}

RelaySchedule Schedule(const Options& o, int streams, int frames, const std::string& label) {
  RelaySchedule schedule;
  schedule.streams = streams;
  schedule.frames = frames;
  schedule.rounds = o.rounds;
  schedule.startupRuns = kStartupRuns;
  schedule.bound = kRunBound;
  schedule.label = label;
  return schedule;
}

std::vector<std::string> SimArguments(int fps) {
  return {"--auth",          "any",          "--user",   kUser,         "--password",
          kPassword,         "--video-size", kVideoSize, "--video-fps", std::to_string(fps),
          "--video-profile", "camera"};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const int value = std::max(1, std::atoi(argv[i + 1]));
    if (key == "--bin") o.bin = argv[i + 1];
    if (key == "--frames") o.frames = std::max(2, value);
    if (key == "--fps") o.fps = value;
    if (key == "--streams") o.streams = value;
    if (key == "--stream-frames") o.streamFrames = std::max(2, value);
    if (key == "--stream-fps") o.streamFps = value;
    if (key == "--rounds") o.rounds = value;
    if (key == "--verbose") SetVerbose(std::atoi(argv[i + 1]) != 0);
  }
  if (o.bin.empty()) {
    std::fprintf(stderr, "usage: live-relay-bench --bin DIR [--frames N] [--fps F] [--streams S] ...\n");
    return 2;
  }
  std::vector<RelayFigures> one;
  {
    SimChild sim(o.bin + "/camera-sim", SimArguments(o.fps));
    if (!sim.Ready()) {
      std::fprintf(stderr, "live-relay: camera-sim did not start\n");
      return 1;
    }
    const std::string uri = RtspUri(sim);
    one = MeasureSideBySide(
        {Ours(o, sim, o.fps), GstLaunchPeer(uri, kUser, kPassword), FfmpegPeer(uri, kUser, kPassword)},
        Schedule(o, 1, o.frames, "live-relay x1"));
  }
  std::vector<RelayFigures> many;
  const std::string manyLabel = "live-relay x" + std::to_string(o.streams);
  {
    SimChild sim(o.bin + "/camera-sim", SimArguments(o.streamFps));
    if (!sim.Ready()) {
      std::fprintf(stderr, "live-relay: camera-sim did not start\n");
      return 1;
    }
    many = MeasureSideBySide({Ours(o, sim, o.streamFps), GstLaunchPeer(RtspUri(sim), kUser, kPassword)},
                             Schedule(o, o.streams, o.streamFrames, manyLabel));
  }
  const OurNotes oneNotes = NotesOf(one[0]);
  const OurNotes manyNotes = NotesOf(many[0]);
  const std::string n = std::to_string(o.streams) + "x1080p";
  PrintFigure("live_relay_cpu_ms_per_1080p_frame_vs_gst_launch", one[0].cpuMsPerFrame, one[1].cpuMsPerFrame);
  PrintFigure("live_relay_cpu_ms_per_1080p_frame_vs_ffmpeg", one[0].cpuMsPerFrame, one[2].cpuMsPerFrame);
  PrintFigure("live_relay_cpu_ms_per_mb_vs_gst_launch", one[0].cpuMsPerMb, one[1].cpuMsPerMb);
  PrintFigure("live_relay_cpu_ms_per_mb_vs_ffmpeg", one[0].cpuMsPerMb, one[2].cpuMsPerMb);
  PrintFigure("live_relay_" + n + "_cpu_ms_per_frame_vs_gst_launch", many[0].cpuMsPerFrame, many[1].cpuMsPerFrame);
  PrintFigure("live_relay_" + n + "_cpu_ms_per_mb_vs_gst_launch", many[0].cpuMsPerMb, many[1].cpuMsPerMb);
  // Whole-process peak resident memory divided by the streams, for both sides.
  PrintFigure("live_relay_" + n + "_peak_rss_mib_per_stream_vs_gst_launch", many[0].maxRssKb / kKibPerMib / o.streams,
              many[1].maxRssKb / kKibPerMib / o.streams);
  // What each stream adds: the many-stream process's peak above the one-stream process's, per added
  // stream (the libraries and settings a process loads once stay out of it).
  const auto addedMib = [&](size_t side) {
    return static_cast<double>(many[side].maxRssKb - one[side].maxRssKb) / kKibPerMib / (o.streams - 1);
  };
  if (o.streams > 1)
    PrintFigure("live_relay_" + n + "_added_rss_mib_per_added_stream_vs_gst_launch", addedMib(0), addedMib(1));
  // Pictures missing over all rounds, from the frame numbers of the H.264 stream; the reference is
  // none lost on loopback.
  PrintFigure("live_relay_frames_lost_1080p", oneNotes.lost, 0);
  PrintFigure("live_relay_" + n + "_frames_lost", manyNotes.lost, 0);
  TellNotes("live-relay x1", oneNotes, o.fps);
  TellNotes(manyLabel, manyNotes, o.streamFps);
  // A peer that failed every try leaves its figures meaningless, not the run: ours decide.
  if (!one[1].ok || !one[2].ok || !many[1].ok) std::fprintf(stderr, "live-relay: a peer failed every try\n");
  return one[0].ok && many[0].ok ? 0 : 1;
}
