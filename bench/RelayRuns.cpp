#include "bench/RelayRuns.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/BenchFigures.h"
#include "bench/BenchProcess.h"
#include "bench/SimChild.h"

namespace {

constexpr int kPeerTries = 3;          // a peer run that fails is tried this often in all
constexpr double kBytesPerMb = 1e6;    // CPU figures per megabyte are per 10^6 bytes
constexpr double kBytesPerKib = 1024;  // ffmpeg's "kB" in its statistics
constexpr double kMsPerSecond = 1000;

// A file of its own for a client's standard error when its statistics are read from there.
class ErrorFile {
 public:
  explicit ErrorFile(bool wanted) {
    if (!wanted) return;
    char name[] = "/tmp/bench-relay-stderr-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    path_ = name;
  }
  ~ErrorFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  ErrorFile(const ErrorFile&) = delete;
  ErrorFile& operator=(const ErrorFile&) = delete;
  const std::string& Path() const { return path_; }
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;  // empty: standard error goes nowhere
};

// The number after the last occurrence of key in text, or -1.
double LastNumberAfter(const std::string& text, const char* key) {
  const size_t at = text.rfind(key);
  if (at == std::string::npos) return -1;
  const char* start = text.c_str() + at + std::strlen(key);
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start ? -1 : value;
}

RelayRun RunOnce(const RelayCommand& command, int streams, int frames, std::chrono::seconds bound) {
  ErrorFile errors(command.count == RelayCount::kFfmpegStats);
  const bool keep = command.count == RelayCount::kResultLine;
  const ProcessRun process = BenchProcess::Run(command.argv(streams, frames), bound, {}, errors.Path(), keep);
  RelayRun run;
  run.ok = process.ok;
  run.cpuSeconds = process.cpuSeconds;
  run.wallSeconds = process.wallSeconds;
  run.firstOutputSeconds = process.firstOutputSeconds;
  run.maxRssKb = process.maxRssKb;
  switch (command.count) {
    case RelayCount::kResultLine: {
      bool found = false;
      for (const auto& line : ParseJsonLines(process.output)) {
        if (!line.isMember("frames") || !line.isMember("bytes")) continue;
        found = true;
        run.frames = line["frames"].asDouble();
        run.bytes = line["bytes"].asDouble();
        run.report = line;
      }
      run.ok = run.ok && found;
      break;
    }
    case RelayCount::kOutputBytes:
      // It ends only when every stream has passed its frames on.
      run.frames = static_cast<double>(streams) * frames;
      run.bytes = static_cast<double>(process.outputBytes);
      break;
    case RelayCount::kFfmpegStats: {
      const std::string text = errors.Text();
      run.frames = LastNumberAfter(text, "frame=");
      run.bytes = LastNumberAfter(text, "video:") * kBytesPerKib;
      run.ok = run.ok && run.frames > 0 && run.bytes > 0;
      break;
    }
    case RelayCount::kFramesOnly: run.frames = static_cast<double>(streams) * frames; break;
  }
  return run;
}

RelayRun Run(const RelayClient& client, const RelayCommand& command, int streams, int frames,
             const RelaySchedule& schedule) {
  RelayRun run = RunOnce(command, streams, frames, schedule.bound);
  for (int t = 1; client.peer && t < kPeerTries && !run.ok; ++t) {
    Note("%s: %s run of %d frames failed; trying again\n", schedule.label.c_str(), client.name.c_str(), frames);
    run = RunOnce(command, streams, frames, schedule.bound);
  }
  return run;
}

// A client that counts frames only is given the first client's mean frame size of the same turn;
// then the run's figures are a note.
void FillBytes(RelayRun& run, const RelayRun& reference, const std::string& label, const std::string& name) {
  if (run.bytes == 0 && reference.frames > 0) run.bytes = run.frames * reference.bytes / reference.frames;
  Note("%s: %s: %.0f frames, %.0f bytes; cpu %.3f s, first output %.3f s, wall %.2f s, peak RSS %ld kB%s\n",
       label.c_str(), name.c_str(), run.frames, run.bytes, run.cpuSeconds, run.firstOutputSeconds, run.wallSeconds,
       run.maxRssKb, run.ok ? "" : " (failed)");
}

}  // namespace

std::vector<RelayFigures> MeasureSideBySide(const std::vector<RelayClient>& clients, const RelaySchedule& schedule) {
  std::vector<RelayFigures> figures(clients.size());
  std::vector<std::vector<double>> firstFrames(clients.size());
  for (int i = 0; i < schedule.firstFrameRuns; ++i) {
    for (size_t c = 0; c < clients.size(); ++c) {
      RelayRun one = Run(clients[c], clients[c].firstFrame, schedule.streams, 1, schedule);
      FillBytes(one, one, schedule.label, clients[c].name);
      figures[c].ok = figures[c].ok && one.ok;
      if (one.ok && one.firstOutputSeconds >= 0) firstFrames[c].push_back(one.firstOutputSeconds);
    }
  }
  for (size_t c = 0; c < clients.size(); ++c) figures[c].firstFrameSeconds = Median(firstFrames[c]);

  std::vector<RelayRun> cheapest(clients.size());
  for (auto& run : cheapest) run.cpuSeconds = 1e9;
  for (int i = 0; i < schedule.startupRuns; ++i) {
    std::vector<RelayRun> turn;
    for (size_t c = 0; c < clients.size(); ++c) {
      turn.push_back(Run(clients[c], clients[c].measured, schedule.streams, 1, schedule));
      FillBytes(turn.back(), turn.front(), schedule.label, clients[c].name);
      figures[c].ok = figures[c].ok && turn.back().ok;
      if (turn.back().ok && turn.back().cpuSeconds < cheapest[c].cpuSeconds) cheapest[c] = turn.back();
    }
  }
  for (int round = 0; round < schedule.rounds; ++round) {
    for (size_t c = 0; c < clients.size(); ++c) {
      figures[c].rounds.push_back(Run(clients[c], clients[c].measured, schedule.streams, schedule.frames, schedule));
      FillBytes(figures[c].rounds.back(), figures[0].rounds.back(), schedule.label, clients[c].name);
    }
  }
  for (size_t c = 0; c < clients.size(); ++c) {
    RelayFigures& f = figures[c];
    std::vector<double> perFrame;
    std::vector<double> perMb;
    std::vector<double> rss;
    for (const RelayRun& run : f.rounds) {
      const double frames = run.frames - cheapest[c].frames;
      const double bytes = run.bytes - cheapest[c].bytes;
      f.ok = f.ok && run.ok && frames > 0 && bytes > 0;
      if (!run.ok || frames <= 0 || bytes <= 0) continue;
      const double cpu = std::max(0.0, run.cpuSeconds - cheapest[c].cpuSeconds) * kMsPerSecond;
      perFrame.push_back(cpu / frames);
      perMb.push_back(cpu / (bytes / kBytesPerMb));
      rss.push_back(static_cast<double>(run.maxRssKb));
    }
    f.cpuMsPerFrame = Median(perFrame);
    f.cpuMsPerMb = Median(perMb);
    f.maxRssKb = static_cast<long>(Median(rss));
    if (!f.ok) {
      std::fprintf(stderr, "%s: %s did not finish every run; its figures are of the runs that did\n",
                   schedule.label.c_str(), clients[c].name.c_str());
    }
  }
  return figures;
}

RelayClient GstLaunchPeer(const std::string& uri, const std::string& user, const std::string& password) {
  // One branch per stream, each ending after its frames: into fakesink for the measured runs (as
  // light as gst-launch receives a stream); to standard output for the first frame, where identity
  // ends the stream at the buffer after the last it passes on.
  const auto branches = [=](int streams, const std::vector<std::string>& sink) {
    std::vector<std::string> argv{"gst-launch-1.0", "-q"};
    for (int i = 0; i < streams; ++i) {
      argv.insert(argv.end(), {"rtspsrc", "location=" + uri, "user-id=" + user, "user-pw=" + password, "protocols=tcp",
                               "latency=0", "!", "rtph264depay", "!"});
      argv.insert(argv.end(), sink.begin(), sink.end());
    }
    return argv;
  };
  return {"gst-launch",
          true,
          {RelayCount::kFramesOnly,
           [=](int streams, int frames) {
             return branches(streams, {"fakesink", "num-buffers=" + std::to_string(frames)});
           }},
          {RelayCount::kOutputBytes, [=](int streams, int frames) {
             return branches(
                 streams, {"identity", "eos-after=" + std::to_string(frames + 1), "!", "fdsink", "fd=1", "sync=false"});
           }}};
}

RelayClient FfmpegPeer(const std::string& uri, const std::string& user, const std::string& password) {
  const std::string withLogin = "rtsp://" + user + ":" + password + "@" + uri.substr(std::strlen("rtsp://"));
  // -c copy: each packet is an access unit, so -frames:v counts frames. The measured runs copy to
  // the null output, whose closing statistics (no progress lines) give the frames and their bytes;
  // for the first frame each is written to standard output as it comes.
  const auto command = [=](int frames, const std::vector<std::string>& output) {
    std::vector<std::string> argv{
        "ffmpeg", "-nostdin", "-nostats",  "-rtsp_transport",     "tcp", "-i", withLogin, "-map", "0:v:0",
        "-c",     "copy",     "-frames:v", std::to_string(frames)};
    argv.insert(argv.end(), output.begin(), output.end());
    return argv;
  };
  return {"ffmpeg",
          true,
          {RelayCount::kFfmpegStats,
           [=](int, int frames) {
             return command(frames, {"-loglevel", "info", "-f", "null", "-"});
           }},
          {RelayCount::kOutputBytes, [=](int, int frames) {
             return command(frames, {"-loglevel", "error", "-flush_packets", "1", "-f", "h264", "-"});
           }}};
}
