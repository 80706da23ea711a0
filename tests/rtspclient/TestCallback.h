// A host-style callback object that counts what the RTSP client delivers and notices any
// callback that arrives after the test declared the stream stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/host/HostCallbacks.h"

class TestCallback final : public CVistrelObjectCallback {
 public:
  void VideoRawCallback(VideoFrameInfo* frame, int64_t user) override;
  void VideoBmpCallback(void* picture, int64_t user) override;
  void AudioRawCallback(AudioFrameInfo* frame, int64_t user) override;
  void Extend(uint32_t code, void* data, int64_t user) override;

  // waits (bounded) until the predicate over this object holds
  template <typename Predicate>
  bool WaitFor(std::chrono::milliseconds bound, Predicate predicate) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return predicate(seen); });
  }
  // from now on every callback counts as late
  void MarkStopped();
  // callbacks seen after MarkStopped
  int LateCalls();
  // forgets what was counted and accepts callbacks again
  void Reset();

  // what arrived; read under WaitFor or after the stream stopped
  struct Seen {
    int videoFrames = 0;
    int keyFrames = 0;
    bool firstFrameWasKey = false;
    std::set<uint32_t> videoCodecs;
    uint32_t width = 0;
    uint32_t height = 0;
    bool framesWellFormed = true;        // every access unit starts with an Annex B start code
    int keyFramesWithParameterSets = 0;  // H.264 and H.265 key frames that open with their parameter sets
    std::vector<int64_t> videoTimesUs;   // presentation time of each access unit, in arrival order
    int audioFrames = 0;
    int64_t lastAudioTimeUs = -1;
    std::set<uint32_t> audioCodecs;
    int metadataDocuments = 0;
    std::string lastMetadata;
    int pictures = 0;
    uint32_t pictureFormat = 0;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    uint32_t pictureStride = 0;
    uint32_t pictureLength = 0;
  };
  Seen seen;

 private:
  void Arrived();  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  int lateCalls_ = 0;
};
