#include "tools/vistrel-host/BenchCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/host/HostInterfaces.h"
#include "tools/vistrel-host/H264FrameCounter.h"
#include "tools/vistrel-host/HostSide.h"
#include "tools/vistrel-host/JsonLines.h"
#include "tools/vistrel-host/PluginModule.h"

namespace {

// Every camera's result within this bound: the plug-in bounds each ONVIF request at 10 s and a
// connect makes a handful of them, however many cameras connect at once.
constexpr auto kAllConnectedWait = std::chrono::seconds(60);
constexpr int kDefaultCount = 200;   // cameras of "many" unless --count says
constexpr int kDefaultStreams = 32;  // cameras of "streams" unless --cameras says
constexpr int kDefaultFrames = 250;  // frames per stream unless --frames says
constexpr int kDefaultSeconds = 60;  // bound of a "streams" run unless --seconds says
constexpr int kDefaultGop = 25;      // the simulator's key-frame interval (its frame rate) unless --gop says

// VmRSS (kB) and Threads of this process, from /proc/self/status.
struct ProcessFigures {
  long rssKb = 0;
  long threads = 0;
};

ProcessFigures ReadProcessFigures() {
  ProcessFigures figures;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) figures.rssKb = std::atol(line.c_str() + std::strlen("VmRSS:"));
    if (line.rfind("Threads:", 0) == 0) figures.threads = std::atol(line.c_str() + std::strlen("Threads:"));
  }
  return figures;
}

void PutFigures(Json::Value& v, const char* suffix, const ProcessFigures& figures) {
  v[std::string("rss_kb_") + suffix] = static_cast<Json::Int64>(figures.rssKb);
  v[std::string("threads_") + suffix] = static_cast<Json::Int64>(figures.threads);
}

// Counts streams that reached their frame target; the waiter wakes on each.
class StreamProgress {
 public:
  void Reached() {
    std::lock_guard lock(mutex_);
    ++reached_;
    changed_.notify_all();
  }
  // true when count streams reached their target before the deadline
  bool WaitAll(int count, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return reached_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reached_ = 0;
};

// The host callback, plus the frame target, the pictures missing from the stream and the frames
// flagged as key frames that hold no IDR picture (both read from the access units in place, see
// H264FrameCounter), and the rate frames came at. Frames and bytes are the base callback's counts.
class StreamCallback final : public HostObjectCallback {
 public:
  StreamCallback(StreamProgress& progress, uint64_t target, uint32_t gop)
      : progress_(progress), target_(target), counter_(gop) {}

  void VideoRawCallback(VideoFrameInfo* frame, int64_t user) override {
    HostObjectCallback::VideoRawCallback(frame, user);
    if (frame == nullptr) return;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!first_) first_ = now;
    last_ = now;
    if (frame->codec == kVideoCodecH264 &&
        counter_.Push(frame->data, frame->length) == H264FrameCounter::Unit::kOtherPicture && frame->keyFrame != 0) {
      ++falseKeys_;
    }
    if (videoFrames.load(std::memory_order_relaxed) == target_) progress_.Reached();
  }
  uint64_t Lost() {
    std::lock_guard lock(mutex_);
    return counter_.Lost();
  }
  uint64_t Unreadable() {
    std::lock_guard lock(mutex_);
    return counter_.Unreadable();
  }
  uint64_t FalseKeys() {
    std::lock_guard lock(mutex_);
    return falseKeys_;
  }
  // frames per second from the first frame to the last (0 before two frames)
  double Rate() {
    std::lock_guard lock(mutex_);
    const double seconds = first_ ? std::chrono::duration<double>(last_ - *first_).count() : 0;
    const uint64_t frames = videoFrames.load();
    return seconds > 0 && frames > 1 ? static_cast<double>(frames - 1) / seconds : 0;
  }

 private:
  StreamProgress& progress_;
  const uint64_t target_;
  std::mutex mutex_;
  H264FrameCounter counter_;
  uint64_t falseKeys_ = 0;
  std::optional<std::chrono::steady_clock::time_point> first_;
  std::chrono::steady_clock::time_point last_;
};

// One camera of a many-camera run.
struct Camera {
  ConnectInfo info{};
  std::string profileToken;  // what info's token points at
  HostConnectStatus status;
  HostObjectCallback* callback = nullptr;  // owned by the command, as its own type (no virtual destructor)
  IVistrelObject* object = nullptr;
  int32_t index = -1;
  std::optional<int32_t> result;
  std::chrono::steady_clock::time_point called;

  bool Connected() const { return result == VISTREL_CONNECT_SUCCESS && object != nullptr; }
};

// Connects every camera at once (camera numbers 1..N) and waits for all results within one bound.
// Returns the milliseconds from the first VistrelConnect to the last result.
double ConnectAll(PluginModule& plugin, const HostArgs& args, std::vector<std::unique_ptr<Camera>>& cameras) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < cameras.size(); ++i) {
    Camera& c = *cameras[i];
    c.info = MakeConnectInfo(args, c.profileToken);
    c.info.cameraNumber = static_cast<uint32_t>(i + 1);
    c.called = std::chrono::steady_clock::now();
    c.status.MarkConnectCall();
    c.index = plugin.connect(&c.info, &c.status, &c.object);
  }
  const auto deadline = start + kAllConnectedWait;
  double lastMs = 0;
  for (auto& camera : cameras) {
    Camera& c = *camera;
    if (c.index < 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    c.result = c.status.WaitForStatus(std::max(left, std::chrono::milliseconds(0)));
    if (c.Connected() && c.callback) c.object->RegCallback(c.callback);
    if (const auto ms = c.status.ConnectMs()) {
      lastMs = std::max(lastMs, std::chrono::duration<double, std::milli>(c.called - start).count() + *ms);
    }
  }
  return lastMs;
}

int CountConnected(const std::vector<std::unique_ptr<Camera>>& cameras) {
  return static_cast<int>(std::count_if(cameras.begin(), cameras.end(), [](const auto& c) { return c->Connected(); }));
}

double DisconnectAll(PluginModule& plugin, std::vector<std::unique_ptr<Camera>>& cameras) {
  const auto start = std::chrono::steady_clock::now();
  for (auto& c : cameras) {
    if (c->index >= 0) plugin.disconnect(c->index);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int CmdMany(PluginModule& plugin, const std::string&, const HostArgs& args) {
  const int count = static_cast<int>(std::max(1L, IntArg(args, "count", kDefaultCount)));
  std::vector<std::unique_ptr<HostObjectCallback>> callbacks;
  std::vector<std::unique_ptr<Camera>> cameras;
  for (int i = 0; i < count; ++i) {
    callbacks.push_back(std::make_unique<HostObjectCallback>());
    cameras.push_back(std::make_unique<Camera>());
    cameras.back()->callback = callbacks.back().get();
  }
  Json::Value v;
  PutFigures(v, "before", ReadProcessFigures());
  v["total_ms"] = ConnectAll(plugin, args, cameras);
  const int connected = CountConnected(cameras);
  PutFigures(v, "connected", ReadProcessFigures());
  std::this_thread::sleep_for(std::chrono::seconds(IntArg(args, "hold", 0)));
  PutFigures(v, "after", ReadProcessFigures());
  v["count"] = count;
  v["connected"] = connected;
  if (IntArg(args, "unload", 0) != 0) {
    // The cameras are left for the unload to release, as a host that exits with them connected.
    const auto start = std::chrono::steady_clock::now();
    plugin.Unload();
    v["unload_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  } else {
    v["disconnect_ms"] = DisconnectAll(plugin, cameras);
  }
  v["kind"] = "result";
  v["call"] = "many";
  v["result"] = connected;
  jsonlines::Print(v);
  return connected == count ? 0 : 1;
}

int CmdStreams(PluginModule& plugin, const std::string&, const HostArgs& args) {
  const int count = static_cast<int>(std::max(1L, IntArg(args, "cameras", kDefaultStreams)));
  const int frames = static_cast<int>(std::max(1L, IntArg(args, "frames", kDefaultFrames)));
  const int gop = static_cast<int>(std::max(1L, IntArg(args, "gop", kDefaultGop)));
  StreamProgress progress;
  std::vector<std::unique_ptr<StreamCallback>> callbacks;
  std::vector<std::unique_ptr<Camera>> cameras;
  for (int i = 0; i < count; ++i) {
    callbacks.push_back(
        std::make_unique<StreamCallback>(progress, static_cast<uint64_t>(frames), static_cast<uint32_t>(gop)));
    cameras.push_back(std::make_unique<Camera>());
    cameras.back()->callback = callbacks.back().get();
  }
  Json::Value v;
  PutFigures(v, "before", ReadProcessFigures());
  v["connect_ms"] = ConnectAll(plugin, args, cameras);
  PutFigures(v, "connected", ReadProcessFigures());
  const auto started = std::chrono::steady_clock::now();
  // Every stream is started at once, as a host with a thread per camera view does: a start waits
  // for its camera's answer.
  std::atomic<int> streaming{0};
  {
    std::vector<std::jthread> starters;
    for (auto& c : cameras) {
      if (!c->Connected()) continue;
      starters.emplace_back([&streaming, camera = c.get()] {
        if (camera->object->video->GetStream(true, 0, 0)) ++streaming;
      });
    }
  }
  const bool all = streaming.load() == count &&
                   progress.WaitAll(count, started + std::chrono::seconds(IntArg(args, "seconds", kDefaultSeconds)));
  v["stream_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  PutFigures(v, "streaming", ReadProcessFigures());
  for (auto& c : cameras) {
    if (c->Connected()) c->object->video->GetStream(false, 0, 0);
  }
  DisconnectAll(plugin, cameras);
  uint64_t received = 0;
  uint64_t bytes = 0;
  uint64_t lost = 0;
  uint64_t unreadable = 0;
  uint64_t falseKeys = 0;
  uint64_t fewest = UINT64_MAX;
  double slowest = 0;
  for (const auto& cb : callbacks) {
    const double rate = cb->Rate();
    slowest = slowest == 0 ? rate : std::min(slowest, rate);
    falseKeys += cb->FalseKeys();
    received += cb->videoFrames.load();
    bytes += cb->videoBytes.load();
    lost += cb->Lost();
    unreadable += cb->Unreadable();
    fewest = std::min<uint64_t>(fewest, cb->videoFrames.load());
  }
  v["cameras"] = count;
  v["streaming"] = streaming.load();
  v["frames"] = static_cast<Json::UInt64>(received);
  v["bytes"] = static_cast<Json::UInt64>(bytes);
  v["unreadable"] = static_cast<Json::UInt64>(unreadable);
  v["false_key_frames"] = static_cast<Json::UInt64>(falseKeys);
  v["slowest_fps"] = slowest;
  v["fewest_frames"] = static_cast<Json::UInt64>(fewest);
  v["lost"] = static_cast<Json::UInt64>(lost);
  v["kind"] = "result";
  v["call"] = "streams";
  v["result"] = all ? 1 : 0;
  jsonlines::Print(v);
  return all ? 0 : 1;
}
