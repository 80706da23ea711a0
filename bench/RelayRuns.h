// The video benchmarks' runs: clients reading the same RTSP stream one after another in rounds (ours
// and the peers taking turns, so that other work on the machine weighs on all of them alike), what
// each received (frames and bytes, from the client's own count) and what it cost (the process's CPU
// time beyond a run of one frame per stream), summed up as medians over the rounds.
#pragma once

#include <json/json.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// How a client tells what it received.
enum class RelayCount {
  kResultLine,   // prints a JSON line with "frames" and "bytes" (ours), and exits 0 when all came
  kOutputBytes,  // writes the frames it received to standard output and ends after the frames asked
  kFfmpegStats,  // ffmpeg's closing statistics on standard error: "frame=" and "video:<n>kB"
  // ends after the frames asked and tells nothing more: its bytes are taken as its frames times the
  // mean frame size the first client (ours) received in the same round, from the same encoder
  kFramesOnly,
};

// A client's command line for streams streams of frames frames each, and how it tells what came.
struct RelayCommand {
  RelayCount count;
  std::function<std::vector<std::string>(int streams, int frames)> argv;
};

struct RelayClient {
  std::string name;
  bool peer;              // a failed run of a peer is tried again; ours is not: a failure of ours is a result
  RelayCommand measured;  // the runs whose CPU time counts, as light as the client can be
  // the first-frame runs: its first output is its first frame (writing frames costs the peers CPU,
  // so only these runs do)
  RelayCommand firstFrame;
};

// One run of a client.
struct RelayRun {
  bool ok = false;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double firstOutputSeconds = -1;  // from spawn to the client's first output
  long maxRssKb = 0;
  double frames = 0;   // received, all streams
  double bytes = 0;    // of those frames (the access units as the client hands them on)
  Json::Value report;  // kResultLine: the line itself (ours add frames lost and the rate served)
};

// A client's figures over the rounds.
struct RelayFigures {
  bool ok = true;
  double cpuMsPerFrame = 0;      // median over the rounds of the CPU beyond the one-frame run, per frame
  double cpuMsPerMb = 0;         // the same per 10^6 bytes received
  double firstFrameSeconds = 0;  // median over the first-frame runs of the time from spawn to the first output
  long maxRssKb = 0;             // median over the rounds of the process's peak resident memory
  std::vector<RelayRun> rounds;
};

struct RelaySchedule {
  int streams = 1;                  // streams per client process
  int frames = 250;                 // frames per stream of one round's run
  int rounds = 3;                   // runs per client, the clients taking turns
  int startupRuns = 2;              // one-frame runs per client before the rounds (the cheapest is subtracted)
  int firstFrameRuns = 0;           // one-frame runs per client of the first-frame command
  std::chrono::seconds bound{120};  // of one run
  std::string label;                // names the runs on standard error ("live-relay x32")
};

// Runs every client by the schedule; the figures come in the clients' order.
std::vector<RelayFigures> MeasureSideBySide(const std::vector<RelayClient>& clients, const RelaySchedule& schedule);

// The peers every video benchmark compares with, reading uri (credentials apart for gst-launch, in
// the URI for ffmpeg): gst-launch-1.0 (rtspsrc and rtph264depay into fakesink) and ffmpeg (the stream
// copied to its null output); for the first frame each writes its frames to standard output.
RelayClient GstLaunchPeer(const std::string& uri, const std::string& user, const std::string& password);
RelayClient FfmpegPeer(const std::string& uri, const std::string& user, const std::string& password);
