/*
 * Plays a byte vector as if it were a microphone and makes the signals the audio tests compare
 * against. Open stores the format and builds the pacer, so it must come before Start and Read.
 * Read walks through the bytes, then gives silence or nothing, and the pacer holds it to the
 * sample rate unless pacing is off. Calls and bytes are counted in a log shared with the test,
 * which outlives the source.
 */
#include "tests/audio/MemoryCaptureSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace {
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 12000.0;
constexpr int kRampStep = 7;
constexpr int kRampSpan = 4000;
}  // namespace

MemoryCaptureSource::MemoryCaptureSource(Options options, std::shared_ptr<MemorySourceLog> log)
    : options_(std::move(options)), log_(std::move(log)) {}

CaptureOpenResult MemoryCaptureSource::Open(const CaptureFormat& format, int* errorCode) {
  ++log_->opens;
  format_ = format;
  if (options_.openResult != CaptureOpenResult::kOpened && errorCode != nullptr) *errorCode = options_.openError;
  pacer_ = std::make_unique<CapturePacer>(format.sampleRate, format.BlockDuration());
  return options_.openResult;
}

bool MemoryCaptureSource::Start() {
  ++log_->starts;
  if (options_.startFails) return false;
  // Restarts the timing but not the position, so a resumed capture goes on where it stopped.
  pacer_->Restart();
  return true;
}

void MemoryCaptureSource::Stop() { ++log_->stops; }

int MemoryCaptureSource::Read(uint8_t* data, int bytes, std::chrono::milliseconds bound) {
  const size_t left = options_.bytes.size() - position_;
  size_t n = static_cast<size_t>(bytes);
  if (left == 0 && options_.afterEnd == AfterEnd::kNothing) {
    std::this_thread::sleep_for(bound);
    return 0;
  }
  // The last read may be short: with 100 bytes left and 2,048 asked for, it returns 100 and adds
  // no silence.
  if (left > 0) n = std::min(n, left);
  if (left > 0) {
    std::memcpy(data, options_.bytes.data() + position_, n);
    position_ += n;
  } else {
    std::memset(data, 0, n);
  }
  if (options_.paced) pacer_->Delivered(static_cast<int64_t>(n) / format_.FrameBytes());
  log_->bytesRead += static_cast<int64_t>(n);
  return static_cast<int>(n);
}

void MemoryCaptureSource::Close() {
  // Counts one close per source, however often Close is called.
  if (closed_) return;
  closed_ = true;
  ++log_->closes;
}

std::vector<int16_t> TestSignal(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const double tone = kToneAmplitude * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(i) / 8000.0);
    // The ramp runs from -2,000 to 1,999 and wraps: sample 571 gives 1,997, sample 572 gives
    // -1,996. With the tone's 12,000 the sum stays within 16 bits.
    const int ramp = static_cast<int>((i * kRampStep) % kRampSpan) - kRampSpan / 2;
    samples[i] = static_cast<int16_t>(std::lround(tone) + ramp);
  }
  return samples;
}

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return bytes;
}
