// An RTSP client that records the control codes it is sent and the audio chunks of code 6.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/host/IRTSPClient.h"

// Stands in for a real client in tests where one thread sends audio and another checks what
// arrived. Control logs the code and copies the audio, then wakes WaitForBytes; the query methods
// return copies taken under the same mutex, so a test can inspect them while sending goes on. The
// start, decode and stop calls simply succeed and leave no record.
class FakeRtspClient final : public IRTSPClient {
 public:
  ~FakeRtspClient() = default;

  void Reserved() override {}
  bool RTSP_Start(const char*, const char*, const char*, int, int, bool, CVistrelObjectCallback*, int) override {
    return true;
  }
  bool RTSP_Decode() override { return true; }
  bool RTSP_Stop() override { return true; }
  bool GetAudioRawData(bool enable) override {
    std::lock_guard lock(mutex_);
    rawDataArguments_.push_back(enable);
    return rawDataAnswer.load();
  }
  bool Control(int code, void* data) override {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is chosen, so an open that is refused still counts in Codes and
    // Count.
    codes_.push_back(code);
    if (code == RTSP_CTRL_SEND_AUDIO) {
      const auto* chunk = static_cast<const RtspAudioChunk*>(data);
      // The bytes are copied, so the sender may reuse its buffer once Control returns. For this
      // code data must point to an RtspAudioChunk.
      chunks_.emplace_back(chunk->data, chunk->data + chunk->length);
      changed_.notify_all();
    }
    if (code == RTSP_CTRL_OPEN_BACK_CHANNEL) return openAnswer.load();
    return true;
  }

  std::vector<int> Codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  int Count(int code) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (int c : codes_) n += c == code ? 1 : 0;
    return n;
  }
  std::vector<std::vector<uint8_t>> Chunks() {
    std::lock_guard lock(mutex_);
    return chunks_;
  }
  // every byte of the chunks so far, in order
  std::vector<uint8_t> Sent() {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> all;
    for (const auto& c : chunks_) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
  // waits (bounded) until the chunks hold at least bytes
  bool WaitForBytes(size_t bytes, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // Chunks that arrived before the call count too: with 160 bytes held, waiting for 300 ends at
    // the next 160, and false means the bound ran out first.
    return changed_.wait_for(lock, bound, [&] {
      size_t n = 0;
      for (const auto& c : chunks_) n += c.size();
      return n >= bytes;
    });
  }
  std::vector<bool> RawDataArguments() {
    std::lock_guard lock(mutex_);
    return rawDataArguments_;
  }

  // Atomic because a test sets these answers directly, without the mutex, possibly while another
  // thread is inside a call.
  std::atomic<bool> openAnswer{true};
  std::atomic<bool> rawDataAnswer{true};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> codes_;
  std::vector<std::vector<uint8_t>> chunks_;
  std::vector<bool> rawDataArguments_;
};
