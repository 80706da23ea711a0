// Where microphone samples come from: the machine's default capture device, or a test source.
// One thread at a time uses a source: Open, then Start, Read and Stop on the capture thread, then
// Close once that thread has ended.
#pragma once

#include <chrono>
#include <cstdint>

// The recorded format: interleaved little-endian samples.
struct CaptureFormat {
  int sampleRate = 8000;  // samples per second
  int bitsPerSample = 16;
  int channels = 1;
  int blockBytes = 2048;  // what the capture hands on at a time

  int FrameBytes() const { return bitsPerSample / 8 * channels; }
  // how long one block of audio lasts
  std::chrono::microseconds BlockDuration() const {
    return std::chrono::microseconds(int64_t{blockBytes} / FrameBytes() * 1000000 / sampleRate);
  }
};

enum class CaptureOpenResult {
  kOpened,
  kNoDevice,       // no capture device could be had
  kFormatRefused,  // the device does not record in the format asked for
};

class ICaptureSource {
 public:
  virtual ~ICaptureSource() = default;
  // claims the device in the format; on failure errorCode receives the device's own error number
  virtual CaptureOpenResult Open(const CaptureFormat& format, int* errorCode) = 0;
  // starts recording; false when the device would not start
  virtual bool Start() = 0;
  // halts recording and drops what the device held
  virtual void Stop() = 0;
  // waits at most bound for up to bytes of recorded audio (whole frames); answers the bytes read,
  // 0 when none came in time, -1 when the device failed
  virtual int Read(uint8_t* data, int bytes, std::chrono::milliseconds bound) = 0;
  // releases the device; a second Close does nothing
  virtual void Close() = 0;
};
