// connect benchmark: the plug-in's connect (VistrelConnect to status 0, through vistrel-host) against
// the npm "onvif" client's connect plus device information, profiles and a stream URI, on the same
// camera-sim in the same run: wall time and requests sent; then many cameras connected at once from
// one process against as many Cams in one node process: total time, resident memory and threads
// per camera. The single-camera figures are taken against a camera that requires HTTP Digest and
// against one that takes only WS-Security; the many-camera ones against the Digest camera.
// Prints "bench <name> ours=.. peer=.. ratio=.."; errors go to stderr, and notes with --verbose 1.
//
//   connect-bench --bin DIR --peer-script FILE --node-path DIR [--runs R] [--count N] [--verbose 1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/BenchProcess.h"
#include "bench/SimChild.h"

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";
constexpr int kDefaultRuns = 5;                // single-camera runs per side (the median is kept)
constexpr int kDefaultCount = 200;             // cameras of the many-camera figures
constexpr std::chrono::seconds kRunBound{90};  // bound of one child run
constexpr int kPeerTries = 3;                  // a peer run that fails is tried this often in all
constexpr const char* kHoldSeconds = "1";      // the many-camera run holds its cameras this long
constexpr double kKibPerMib = 1024.0;
// Threads per camera has no node peer (one event loop serves every Cam); the reference is one
// thread per camera, the plain thread-per-camera design.
constexpr double kThreadsPerCameraReference = 1.0;

struct Options {
  std::string bin;
  std::string peerScript;
  std::string nodePath;
  int runs = kDefaultRuns;
  int count = kDefaultCount;
};

// The requests of a run: log entries after the first `from`, event-service traffic left out (the
// plug-in's event pull runs beside its connect; the peer subscribes to nothing).
// Also counts the operations among them (requests the camera answered with success).
int CountRequests(const std::vector<Json::Value>& log, size_t from, std::map<std::string, int>& byOperation,
                  int* operations = nullptr) {
  constexpr int kHttpOk = 200;
  int count = 0;
  for (size_t i = from; i < log.size(); ++i) {
    if (log[i]["service"].asString() == "events") continue;
    ++count;
    if (operations && log[i]["status"].asInt() == kHttpOk) ++*operations;
    const std::string operation = log[i]["operation"].asString();
    ++byOperation[operation.empty() ? "(challenged)" : operation];
  }
  return count;
}

void ReportOperations(const char* side, const std::map<std::string, int>& byOperation, int runs) {
  Note("connect: %s requests per run:", side);
  for (const auto& [operation, n] : byOperation) Note(" %s=%.1f", operation.c_str(), double(n) / runs);
  Note("\n");
}

const Json::Value* FindLine(const std::vector<Json::Value>& lines, const std::string& kind,
                            const std::string& call = "") {
  for (const auto& line : lines) {
    if (line["kind"].asString() == kind && (call.empty() || line["call"].asString() == call)) return &line;
  }
  return nullptr;
}

struct SideFigures {
  double wallMs = 0;
  double requests = 0;
  double operations = 0;  // requests answered with success
  bool ok = true;
};

std::vector<std::string> HostArgs(const Options& o, const SimChild& sim, const char* command) {
  return {o.bin + "/vistrel-host",         command,  "--host", "127.0.0.1",  "--port",
          std::to_string(sim.OnvifPort()), "--user", kUser,    "--password", kPassword};
}

SideFigures MeasureOurs(const Options& o, const SimChild& sim, const char* side) {
  SideFigures f;
  std::vector<double> wall;
  std::vector<double> requests;
  std::vector<double> operations;
  std::map<std::string, int> byOperation;
  for (int run = 0; run < o.runs; ++run) {
    const size_t before = sim.Requests().size();
    const ProcessRun host = BenchProcess::Run(HostArgs(o, sim, "connect"), kRunBound);
    const auto lines = ParseJsonLines(host.output);
    const Json::Value* status = FindLine(lines, "connect_status");
    const bool ok = host.ok && status != nullptr && (*status)["status"].asInt() == 0;
    f.ok = f.ok && ok;
    if (ok) wall.push_back((*status)["connect_ms"].asDouble());
    int answered = 0;
    requests.push_back(CountRequests(sim.Requests(), before, byOperation, &answered));
    operations.push_back(answered);
  }
  ReportOperations(side, byOperation, o.runs);
  f.wallMs = Median(wall);
  f.requests = Median(requests);
  f.operations = Median(operations);
  Note("connect: %s %.0f requests for %.0f operations\n", side, f.requests, f.operations);
  return f;
}

// One run of the node peer, tried again when it fails (a time-out of its own on a loaded machine);
// before is where the camera's request log stood when the run that counts began.
struct PeerRun {
  ProcessRun process;
  std::vector<Json::Value> lines;
  size_t before = 0;
  bool Ok() const { return process.ok && !lines.empty(); }
};

PeerRun RunPeer(const Options& o, const SimChild& sim, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"node", o.peerScript};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  PeerRun run;
  for (int t = 0; t < kPeerTries; ++t) {
    if (t > 0) Note("connect: a peer run failed; trying again\n");
    run.before = sim.Requests().size();
    run.process = BenchProcess::Run(argv, kRunBound, {"NODE_PATH=" + o.nodePath});
    run.lines = ParseJsonLines(run.process.output);
    if (run.Ok()) break;
  }
  return run;
}

SideFigures MeasurePeer(const Options& o, const SimChild& sim, const char* side) {
  SideFigures f;
  std::vector<double> wall;
  std::vector<double> requests;
  std::map<std::string, int> byOperation;
  for (int run = 0; run < o.runs; ++run) {
    const PeerRun peer = RunPeer(o, sim, {"one", std::to_string(sim.OnvifPort()), kUser, kPassword});
    const auto& lines = peer.lines;
    const size_t before = peer.before;
    const bool ok = peer.Ok();
    f.ok = f.ok && ok;
    if (ok) wall.push_back(lines.front()["ms"].asDouble());
    requests.push_back(CountRequests(sim.Requests(), before, byOperation));
  }
  ReportOperations(side, byOperation, o.runs);
  f.wallMs = Median(wall);
  f.requests = Median(requests);
  return f;
}

struct ManyFigures {
  double totalMs = 0;
  double rssKibPerCamera = 0;
  double threadsPerCamera = 0;
  bool ok = false;
};

ManyFigures ManyOurs(const Options& o, const SimChild& sim) {
  ManyFigures f;
  std::vector<std::string> args = HostArgs(o, sim, "many");
  args.insert(args.end(), {"--count", std::to_string(o.count), "--hold", kHoldSeconds});
  const ProcessRun host = BenchProcess::Run(args, kRunBound);
  const auto lines = ParseJsonLines(host.output);
  const Json::Value* result = FindLine(lines, "result", "many");
  if (result == nullptr) return f;
  const Json::Value& r = *result;
  f.ok = host.ok && r["connected"].asInt() == o.count;
  f.totalMs = r["total_ms"].asDouble();
  f.rssKibPerCamera = double(r["rss_kb_after"].asInt64() - r["rss_kb_before"].asInt64()) / o.count;
  f.threadsPerCamera = double(r["threads_after"].asInt64() - r["threads_before"].asInt64()) / o.count;
  Note(
      "connect: ours %d/%d connected in %.0f ms; RSS %lld -> %lld kB, threads %lld -> %lld, "
      "disconnect %.0f ms, process cpu %.2f s\n",
      r["connected"].asInt(), o.count, f.totalMs, static_cast<long long>(r["rss_kb_before"].asInt64()),
      static_cast<long long>(r["rss_kb_after"].asInt64()), static_cast<long long>(r["threads_before"].asInt64()),
      static_cast<long long>(r["threads_after"].asInt64()), r["disconnect_ms"].asDouble(), host.cpuSeconds);
  return f;
}

ManyFigures ManyPeer(const Options& o, const SimChild& sim) {
  ManyFigures f;
  const PeerRun peer =
      RunPeer(o, sim, {"many", std::to_string(o.count), std::to_string(sim.OnvifPort()), kUser, kPassword});
  const ProcessRun& node = peer.process;
  if (peer.lines.empty()) return f;
  const Json::Value& r = peer.lines.front();
  f.ok = node.ok && r["connected"].asInt() == o.count;
  f.totalMs = r["ms"].asDouble();
  f.rssKibPerCamera = (r["rss_after"].asDouble() - r["rss_before"].asDouble()) / kKibPerMib / o.count;
  Note("connect: peer %d/%d connected in %.0f ms; RSS %.0f -> %.0f kB, process cpu %.2f s\n", r["connected"].asInt(),
       o.count, f.totalMs, r["rss_before"].asDouble() / kKibPerMib, r["rss_after"].asDouble() / kKibPerMib,
       node.cpuSeconds);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--bin") o.bin = value;
    if (key == "--peer-script") o.peerScript = value;
    if (key == "--node-path") o.nodePath = value;
    if (key == "--runs") o.runs = std::max(1, std::atoi(value.c_str()));
    if (key == "--count") o.count = std::max(1, std::atoi(value.c_str()));
    if (key == "--verbose") SetVerbose(std::atoi(value.c_str()) != 0);
  }
  if (o.bin.empty() || o.peerScript.empty() || o.nodePath.empty()) {
    std::fprintf(stderr, "usage: connect-bench --bin DIR --peer-script FILE --node-path DIR [--runs R] [--count N]\n");
    return 2;
  }
  // A camera that requires HTTP Digest (each client logs in its own default way), then one that
  // takes only WS-Security.
  SimChild sim(o.bin + "/camera-sim", {"--auth", "digest", "--user", kUser, "--password", kPassword});
  SimChild wsseSim(o.bin + "/camera-sim", {"--auth", "wsse", "--user", kUser, "--password", kPassword});
  if (!sim.Ready() || !wsseSim.Ready()) {
    std::fprintf(stderr, "connect: camera-sim did not start\n");
    return 1;
  }
  const SideFigures ours = MeasureOurs(o, sim, "ours (digest)");
  const SideFigures peer = MeasurePeer(o, sim, "peer (digest)");
  const SideFigures oursWsse = MeasureOurs(o, wsseSim, "ours (wsse)");
  const SideFigures peerWsse = MeasurePeer(o, wsseSim, "peer (wsse)");
  const ManyFigures manyOurs = ManyOurs(o, sim);
  const ManyFigures manyPeer = ManyPeer(o, sim);

  const std::string many = std::to_string(o.count);
  PrintFigure("connect_wall_ms", ours.wallMs, peer.wallMs);
  PrintFigure("connect_requests", ours.requests, peer.requests);
  PrintFigure("connect_wsse_wall_ms", oursWsse.wallMs, peerWsse.wallMs);
  PrintFigure("connect_wsse_requests", oursWsse.requests, peerWsse.requests);
  PrintFigure("connect_" + many + "_cameras_total_ms", manyOurs.totalMs, manyPeer.totalMs);
  PrintFigure("connect_" + many + "_cameras_rss_kib_per_camera", manyOurs.rssKibPerCamera, manyPeer.rssKibPerCamera);
  PrintFigure("connect_" + many + "_cameras_threads_per_camera", manyOurs.threadsPerCamera, kThreadsPerCameraReference);
  // A peer that failed every try leaves its figures meaningless, not the run: ours decide.
  const bool ok = ours.ok && oursWsse.ok && manyOurs.ok;
  if (!ok) {
    std::fprintf(stderr, "connect: a run of ours failed (digest %d, wsse %d, many %d)\n", ours.ok, oursWsse.ok,
                 manyOurs.ok);
  }
  if (!peer.ok || !peerWsse.ok || !manyPeer.ok) {
    std::fprintf(stderr, "connect: a peer run failed every try (digest %d, wsse %d, many %d)\n", peer.ok, peerWsse.ok,
                 manyPeer.ok);
  }
  return ok ? 0 : 1;
}
