#include "bench/RelayRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/BenchFigures.h"
#include "bench/BenchProcess.h"
#include "bench/SimChild.h"

namespace {

constexpr int kPeerTries = 3;        // a peer run that fails is tried this often in all
constexpr double kBytesPerMb = 1e6;  // CPU figures per megabyte are per 10^6 bytes
constexpr double kMsPerSecond = 1000;

RelayRun RunOnce(const RelayClient& client, int streams, int frames, std::chrono::seconds bound) {
  const bool keep = client.count == RelayCount::kResultLine;
  const ProcessRun process = BenchProcess::Run(client.command(streams, frames), bound, {}, "", keep);
  RelayRun run;
  run.ok = process.ok;
  run.cpuSeconds = process.cpuSeconds;
  run.wallSeconds = process.wallSeconds;
  run.firstOutputSeconds = process.firstOutputSeconds;
  run.maxRssKb = process.maxRssKb;
  switch (client.count) {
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
  }
  return run;
}

RelayRun Run(const RelayClient& client, int streams, int frames, const RelaySchedule& schedule) {
  RelayRun run = RunOnce(client, streams, frames, schedule.bound);
  for (int t = 1; client.peer && t < kPeerTries && !run.ok; ++t) {
    Note("%s: %s run of %d frames failed; trying again\n", schedule.label.c_str(), client.name.c_str(), frames);
    run = RunOnce(client, streams, frames, schedule.bound);
  }
  Note("%s: %s: %.0f frames, %.0f bytes; cpu %.3f s, first output %.3f s, wall %.2f s, peak RSS %ld kB%s\n",
       schedule.label.c_str(), client.name.c_str(), run.frames, run.bytes, run.cpuSeconds, run.firstOutputSeconds,
       run.wallSeconds, run.maxRssKb, run.ok ? "" : " (failed)");
  return run;
}

}  // namespace

std::vector<RelayFigures> MeasureSideBySide(const std::vector<RelayClient>& clients, const RelaySchedule& schedule) {
  std::vector<RelayFigures> figures(clients.size());
  std::vector<RelayRun> cheapest(clients.size());
  std::vector<std::vector<double>> firstFrames(clients.size());
  for (auto& run : cheapest) run.cpuSeconds = 1e9;
  for (int i = 0; i < schedule.startupRuns; ++i) {
    for (size_t c = 0; c < clients.size(); ++c) {
      const RelayRun one = Run(clients[c], schedule.streams, 1, schedule);
      figures[c].ok = figures[c].ok && one.ok;
      if (one.ok && one.firstOutputSeconds >= 0) firstFrames[c].push_back(one.firstOutputSeconds);
      if (one.ok && one.cpuSeconds < cheapest[c].cpuSeconds) cheapest[c] = one;
    }
  }
  for (size_t c = 0; c < clients.size(); ++c) figures[c].firstFrameSeconds = Median(firstFrames[c]);
  for (int round = 0; round < schedule.rounds; ++round) {
    for (size_t c = 0; c < clients.size(); ++c) {
      figures[c].rounds.push_back(Run(clients[c], schedule.streams, schedule.frames, schedule));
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
  return {"gst-launch", RelayCount::kOutputBytes, true, [=](int streams, int frames) {
            // One branch per stream; each hands its frames to standard output, where they are
            // counted (a write per frame, as a host takes each frame in), and ends after its frames:
            // identity ends the stream at the buffer after the last it passes on.
            std::vector<std::string> argv{"gst-launch-1.0", "-q"};
            for (int i = 0; i < streams; ++i) {
              argv.insert(argv.end(), {"rtspsrc", "location=" + uri, "user-id=" + user, "user-pw=" + password,
                                       "protocols=tcp", "latency=0", "!", "rtph264depay", "!", "identity",
                                       "eos-after=" + std::to_string(frames + 1), "!", "fdsink", "fd=1", "sync=false"});
            }
            return argv;
          }};
}

RelayClient FfmpegPeer(const std::string& uri, const std::string& user, const std::string& password) {
  const std::string withLogin = "rtsp://" + user + ":" + password + "@" + uri.substr(std::strlen("rtsp://"));
  return {"ffmpeg", RelayCount::kOutputBytes, true, [=](int, int frames) {
            // -c copy: each packet is an access unit, so -frames:v counts frames; each is written
            // to standard output as it comes (a write per frame, as gst-launch's).
            return std::vector<std::string>{"ffmpeg",
                                            "-nostdin",
                                            "-loglevel",
                                            "error",
                                            "-rtsp_transport",
                                            "tcp",
                                            "-i",
                                            withLogin,
                                            "-map",
                                            "0:v:0",
                                            "-c",
                                            "copy",
                                            "-frames:v",
                                            std::to_string(frames),
                                            "-flush_packets",
                                            "1",
                                            "-f",
                                            "h264",
                                            "-"};
          }};
}
