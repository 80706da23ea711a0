/*
 * Moves microphone blocks from the capture source into the FIFO on a thread of its own, so a slow
 * reader does not hold up recording. After Open, Start and Stop leave the device alone: they set
 * recording_ under stateMutex_ and signal, and CaptureThread turns that wish into calls on the
 * source. Blocks read there go through Keep, which wakes WaitForData. Close joins the thread
 * before it closes the source.
 */
#include "audio/CMicCapture.h"

#include <pthread.h>
#include <sched.h>

#include <vector>

#include "audio/AlsaCaptureSource.h"
#include "platform/DebugOutput.h"

namespace {

// A read waits at most this many block times, so that Stop and Close are taken up promptly.
constexpr int kReadBoundBlocks = 2;

// The capture thread asks for the highest priority the process may give (real-time scheduling
// needs a right most hosts lack; then it keeps the normal one).
void RaiseThreadPriority() {
  sched_param parameter{};
  parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
}

}  // namespace

CMicCapture::CMicCapture(std::unique_ptr<ICaptureSource> source)
    : source_(source != nullptr ? std::move(source) : std::make_unique<AlsaCaptureSource>()),
      fifo_(std::make_unique<CBlockFIFO>()) {
  fifo_->Alloc(kFifoBytes);
  fifo_->Reset();
}

CMicCapture::~CMicCapture() { Close(); }

bool CMicCapture::Open(int blockBytes, int sampleRate, int bitsPerSample) {
  format_.blockBytes = blockBytes;
  format_.sampleRate = sampleRate;
  format_.bitsPerSample = bitsPerSample;
  format_.channels = 1;
  int error = 0;
  // At least 8 bits keeps the divisor above 0, and a block must hold whole samples: 2047 bytes at
  // 16 bits is refused before the device is touched, with error still 0.
  const CaptureOpenResult result = blockBytes > 0 && bitsPerSample >= 8 && blockBytes % (bitsPerSample / 8) == 0
                                       ? source_->Open(format_, &error)
                                       : CaptureOpenResult::kFormatRefused;
  if (result == CaptureOpenResult::kNoDevice) {
    platform::OutputDebugString("[ONVIF_64] Can't Initialize the DSound Capture system \n");
    return false;
  }
  if (result == CaptureOpenResult::kFormatRefused) {
    platform::DebugPrintf("Error %d\n", error);
    return false;
  }
  opened_ = true;
  return true;
}

void CMicCapture::Start() {
  if (closing_.load()) return;
  if (!opened_) {
    platform::OutputDebugString("[ONVIF_64] Capture Buffer Start fail\n");
    return;
  }
  std::lock_guard lock(stateMutex_);
  recording_ = true;
  // The thread outlives Stop and serves later Starts; running_ is set first because the new thread
  // leaves its loop when it finds it false.
  if (!thread_.joinable()) {
    running_ = true;
    thread_ = std::thread(&CMicCapture::CaptureThread, this);
  }
  stateChanged_.notify_all();
}

bool CMicCapture::Stop() {
  std::lock_guard lock(stateMutex_);
  recording_ = false;
  stateChanged_.notify_all();
  return true;
}

bool CMicCapture::Read(uint8_t* bytes, int len) { return fifo_->Read(bytes, len); }

int32_t CMicCapture::GetAvailable() { return fifo_->GetUsed(); }

bool CMicCapture::ClearFifo() {
  fifo_->Clear();
  return true;
}

bool CMicCapture::WaitForData(int bytes, std::chrono::milliseconds bound) {
  std::unique_lock lock(dataMutex_);
  dataArrived_.wait_for(lock, bound, [&] { return interrupted_ || fifo_->GetUsed() >= bytes; });
  return fifo_->GetUsed() >= bytes;
}

void CMicCapture::Interrupt() {
  {
    std::lock_guard lock(dataMutex_);
    interrupted_ = true;
  }
  dataArrived_.notify_all();
}

bool CMicCapture::Close() {
  if (closing_.exchange(true)) return false;
  std::thread thread;
  {
    std::lock_guard lock(stateMutex_);
    running_ = false;
    recording_ = false;
    stateChanged_.notify_all();
    // The handle is taken under the lock but joined outside it, since CaptureThread needs
    // stateMutex_ to see that running_ is false.
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
  source_->Close();
  opened_ = false;
  closing_.store(false);
  return true;
}

void CMicCapture::Keep(const uint8_t* block, int bytes) {
  // A full FIFO drops everything it holds rather than hold up the recording.
  if (!fifo_->Write(block, bytes)) {
    // With 2048-byte blocks the 24th unread one would need 49152 of 48000 bytes, so the 23 held
    // and the new one are all lost.
    fifo_->Reset();
    platform::OutputDebugString("[ONVIF_64] MIC Capture FIFO Full \n");
  }
  { std::lock_guard lock(dataMutex_); }
  // Write does not hold dataMutex_, so the empty lock above ensures that a waiter has either seen
  // the new bytes or is already asleep; otherwise this signal could fall between its check and its
  // sleep.
  dataArrived_.notify_all();
}

// Only this thread starts, reads and stops the source while it runs.
void CMicCapture::CaptureThread() {
  RaiseThreadPriority();
  // 2048-byte blocks of 16-bit mono at 8000 Hz last 128 ms, which gives a bound of 256 ms.
  const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(format_.BlockDuration() * kReadBoundBlocks);
  std::vector<uint8_t> block(static_cast<size_t>(format_.blockBytes));
  bool recording = false;
  while (true) {
    bool wanted = false;
    {
      std::unique_lock lock(stateMutex_);
      // The local recording keeps this from blocking while the device runs, and lets a cleared
      // recording_ through so that the source is stopped below.
      stateChanged_.wait(lock, [&] { return !running_ || recording_ || recording; });
      if (!running_) break;
      wanted = recording_;
    }
    if (wanted && !recording) {
      recording = source_->Start();
      if (!recording) {
        platform::OutputDebugString("[ONVIF_64] Capture Buffer Start fail\n");
        std::lock_guard lock(stateMutex_);
        // Withdrawing the wish sends the loop back to waiting instead of retrying a failing device
        // without pause.
        recording_ = false;
        continue;
      }
    } else if (!wanted && recording) {
      source_->Stop();
      recording = false;
      continue;
    }
    const int got = source_->Read(block.data(), format_.blockBytes, bound);
    if (got > 0) Keep(block.data(), got);
    if (got < 0) {
      // The device is gone: record nothing more until the next Start.
      source_->Stop();
      recording = false;
      std::lock_guard lock(stateMutex_);
      recording_ = false;
    }
  }
  if (recording) source_->Stop();
}
