// A capture source for tests that plays recorded bytes, paced like a sound card or all at once,
// and records what was asked of it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/CapturePacer.h"
#include "audio/ICaptureSource.h"

// What the source's owner can still see after the source went to the capture.
struct MemorySourceLog {
  std::atomic<int> opens{0};
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<int> closes{0};
  std::atomic<int64_t> bytesRead{0};
};

class MemoryCaptureSource final : public ICaptureSource {
 public:
  enum class AfterEnd {
    kSilence,  // zero samples, as a microphone in a quiet room
    kNothing,  // no more audio: reads wait out their bound
  };
  struct Options {
    std::vector<uint8_t> bytes;  // played from the start of the first Start
    bool paced = true;           // false: every read is answered at once
    AfterEnd afterEnd = AfterEnd::kSilence;
    CaptureOpenResult openResult = CaptureOpenResult::kOpened;
    int openError = 0;  // the error number of a failed Open
    bool startFails = false;
  };

  MemoryCaptureSource(Options options, std::shared_ptr<MemorySourceLog> log);

  CaptureOpenResult Open(const CaptureFormat& format, int* errorCode) override;
  bool Start() override;
  void Stop() override;
  int Read(uint8_t* data, int bytes, std::chrono::milliseconds bound) override;
  void Close() override;

 private:
  Options options_;
  std::shared_ptr<MemorySourceLog> log_;
  size_t position_ = 0;
  std::unique_ptr<CapturePacer> pacer_;
  CaptureFormat format_;
  bool closed_ = false;
};

// A test signal: count 16-bit samples of a tone with a ramp on top, so no two blocks are alike.
std::vector<int16_t> TestSignal(size_t count);
// The samples as the little-endian bytes a capture device delivers.
std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples);
