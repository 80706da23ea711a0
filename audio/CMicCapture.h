// Records the microphone into a block FIFO: a capture thread of the highest priority it may have
// reads one block at a time from the capture source and appends it to the FIFO, from which the
// talk-back encoder takes whole blocks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/CBlockFIFO.h"
#include "audio/ICaptureSource.h"

class CMicCapture {
 public:
  // Bytes the FIFO holds: 3 seconds of 8 kHz 16-bit mono, far more than the encoder lets pile up.
  static constexpr int kFifoBytes = 48000;

  // source: where samples come from; null records the machine's default capture device
  explicit CMicCapture(std::unique_ptr<ICaptureSource> source = nullptr);
  virtual ~CMicCapture();
  CMicCapture(const CMicCapture&) = delete;
  CMicCapture& operator=(const CMicCapture&) = delete;

  // claims the capture device, mono, in blocks of blockBytes; false (logged) when it cannot be had
  bool Open(int blockBytes, int sampleRate, int bitsPerSample);
  // starts recording into the FIFO (and the capture thread, the first time)
  void Start();
  // halts recording; the capture thread waits for the next Start
  bool Stop();
  // takes len bytes from the FIFO, all or nothing
  bool Read(uint8_t* bytes, int len);
  // bytes the FIFO holds
  int32_t GetAvailable();
  // drops what the FIFO holds
  bool ClearFifo();
  // waits (bounded) until the FIFO holds at least bytes, or Interrupt was called; true when it does
  bool WaitForData(int bytes, std::chrono::milliseconds bound);
  // ends every wait for data, now and later, so that a reader can leave
  void Interrupt();
  // ends the capture thread and releases the device; false when another Close is running
  bool Close();

 private:
  void CaptureThread();
  void Keep(const uint8_t* block, int bytes);

  std::unique_ptr<ICaptureSource> source_;
  std::unique_ptr<CBlockFIFO> fifo_;
  CaptureFormat format_;
  bool opened_ = false;
  std::atomic<bool> closing_{false};

  std::mutex stateMutex_;  // guards the three below
  std::condition_variable stateChanged_;
  bool running_ = false;    // the capture thread shall go on
  bool recording_ = false;  // the capture thread shall record
  std::thread thread_;

  std::mutex dataMutex_;  // pairs with dataArrived_
  std::condition_variable dataArrived_;
  bool interrupted_ = false;
};
