// rtsp-relay-client URI USER PASSWORD FRAMES PLUGIN-DIR: the benchmark's run of our library. Loads
// it through RTSP_Loader as the plug-in does, counts FRAMES frames and their bytes in a host-style
// callback, stops, and prints {"frames":N,"bytes":B}; its first line, {"first_frame":1}, comes
// with the first frame.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/host/HostCallbacks.h"
#include "core/host/IRTSPClient.h"
#include "video/RTSP_Loader.h"

namespace {

constexpr int kStartTimeoutSeconds = 10;
constexpr std::chrono::seconds kFrameBound{120};  // bound of the wait for all frames

// Counts frames like a host would, and wakes the waiter at the wanted count.
class CountingCallback final : public CVistrelObjectCallback {
 public:
  explicit CountingCallback(int wanted) : wanted_(wanted) {}
  void VideoRawCallback(VideoFrameInfo* frame, int64_t) override {
    std::lock_guard lock(mutex_);
    if (frames_ >= wanted_ || frame == nullptr) return;  // frames past the count are not counted, as the peers'
    if (frames_ == 0) {
      std::printf("{\"first_frame\":1}\n");
      std::fflush(stdout);
    }
    bytes_ += frame->length;
    if (++frames_ >= wanted_) reached_.notify_all();
  }
  void AudioRawCallback(AudioFrameInfo*, int64_t) override {}
  void Extend(uint32_t, void*, int64_t) override {}
  bool Wait(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    return reached_.wait_for(lock, bound, [&] { return frames_ >= wanted_; });
  }
  void Print() {
    std::lock_guard lock(mutex_);
    std::printf("{\"frames\":%d,\"bytes\":%llu}\n", frames_, static_cast<unsigned long long>(bytes_));
  }

 private:
  std::mutex mutex_;
  std::condition_variable reached_;
  int wanted_;
  int frames_ = 0;
  uint64_t bytes_ = 0;
};

int RunOurs(const std::string& uri, const std::string& user, const std::string& password, int frames,
            const std::string& pluginDir) {
  RTSP_Loader loader(pluginDir);
  if (!loader.Load()) return 2;
  IRTSPClient* client = loader.CreateClient();
  if (client == nullptr) return 2;
  CountingCallback callback(frames);
  int status = 3;
  if (client->RTSP_Start(uri.c_str(), user.c_str(), password.c_str(), 1, 0, false, &callback, kStartTimeoutSeconds)) {
    status = callback.Wait(kFrameBound) ? 0 : 4;
    client->RTSP_Stop();
  }
  callback.Print();
  loader.ReleaseClient(client);
  loader.Unload();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 1;
  return RunOurs(argv[1], argv[2], argv[3], std::max(1, std::atoi(argv[4])), argv[5]);
}
