/*
 * Records from an ALSA device in blocks, with a time limit on each read. Open loads the ALSA
 * table, opens and configures the device and creates the pacer; Start then sets it running and
 * Read collects frames until it has enough or the time is up. An overrun or suspend met on the way
 * goes through Recover, and the read carries on. No lock guards the handle or the pacer, so Close
 * must not overlap another call.
 */
#include "audio/AlsaCaptureSource.h"

#include <cerrno>
#include <cstring>

#include "audio/AudioLibraries.h"

namespace {

// What the device may hold before an overrun: several blocks, so that a reader running late by
// a few blocks loses nothing.
constexpr unsigned kDeviceLatencyUs = 500000;
// Let ALSA convert rate and channels when the device records only others.
constexpr int kAllowResampling = 1;

// Rounds towards zero: 0.9 ms left becomes 0, which Read takes as time up.
int Milliseconds(std::chrono::steady_clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

AlsaCaptureSource::AlsaCaptureSource(std::string device) : device_(std::move(device)) {}

AlsaCaptureSource::~AlsaCaptureSource() { Close(); }

CaptureOpenResult AlsaCaptureSource::Open(const CaptureFormat& format, int* errorCode) {
  Close();
  format_ = format;
  alsa_ = Alsa();
  if (alsa_ == nullptr) {
    if (errorCode != nullptr) *errorCode = -ENOSYS;
    return CaptureOpenResult::kNoDevice;
  }
  snd_pcm_format_t sampleFormat = SND_PCM_FORMAT_UNKNOWN;
  if (format.bitsPerSample == 16) sampleFormat = SND_PCM_FORMAT_S16_LE;
  if (format.bitsPerSample == 8) sampleFormat = SND_PCM_FORMAT_U8;
  // In non-blocking mode readi returns -EAGAIN instead of waiting, which leaves all waiting to the
  // bounded wait in Read.
  int result = alsa_->open(&pcm_, device_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (result < 0) {
    pcm_ = nullptr;
    if (errorCode != nullptr) *errorCode = result;
    return CaptureOpenResult::kNoDevice;
  }
  // Checked before the casts, since a negative rate would turn into a huge unsigned one.
  result =
      sampleFormat == SND_PCM_FORMAT_UNKNOWN || format.channels < 1 || format.sampleRate < 1
          ? -EINVAL
          : alsa_->setParams(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                             static_cast<unsigned>(format.sampleRate), kAllowResampling, kDeviceLatencyUs);
  if (result < 0) {
    if (errorCode != nullptr) *errorCode = result;
    Close();
    return CaptureOpenResult::kFormatRefused;
  }
  // From here on an open pcm_ implies a pacer, which Start, Recover and Read use without a check.
  pacer_ = std::make_unique<CapturePacer>(format.sampleRate, format.BlockDuration());
  return CaptureOpenResult::kOpened;
}

bool AlsaCaptureSource::Start() {
  if (pcm_ == nullptr) return false;
  // A freshly configured device is already prepared; after Stop it is not and needs preparing
  // again.
  if (alsa_->state(pcm_) != SND_PCM_STATE_PREPARED && alsa_->prepare(pcm_) < 0) return false;
  if (alsa_->start(pcm_) < 0) return false;
  pacer_->Restart();
  return true;
}

void AlsaCaptureSource::Stop() {
  if (pcm_ != nullptr) alsa_->drop(pcm_);
}

bool AlsaCaptureSource::Recover(int error) {
  if (alsa_->recover(pcm_, error, 1) < 0) return false;
  // After an overrun, recover leaves the device prepared but not running.
  if (alsa_->start(pcm_) < 0) return false;
  pacer_->Restart();
  return true;
}

int AlsaCaptureSource::Read(uint8_t* data, int bytes, std::chrono::milliseconds bound) {
  if (pcm_ == nullptr || data == nullptr || bytes < 0) return -1;
  const int frameBytes = format_.FrameBytes();
  // Only whole frames are read: with 4-byte frames, 10 bytes asked for give at most 8.
  const snd_pcm_uframes_t wanted = static_cast<snd_pcm_uframes_t>(bytes / frameBytes);
  snd_pcm_uframes_t got = 0;
  // One deadline covers all rounds, so retries and recoveries do not extend the bound.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (got < wanted) {
    const int left = Milliseconds(deadline - std::chrono::steady_clock::now());
    if (left <= 0) break;
    const int ready = alsa_->wait(pcm_, left);
    if (ready == 0) break;
    if (ready < 0) {
      if (!Recover(ready)) return -1;
      continue;
    }
    // ALSA's null plugin hands out frames without writing them: they stay silence, not what the
    // buffer held before.
    uint8_t* at = data + got * static_cast<snd_pcm_uframes_t>(frameBytes);
    std::memset(at, 0, (wanted - got) * static_cast<snd_pcm_uframes_t>(frameBytes));
    const snd_pcm_sframes_t n = alsa_->readi(pcm_, at, wanted - got);
    if (n == -EAGAIN) continue;
    if (n < 0) {
      if (!Recover(static_cast<int>(n))) return -1;
      continue;
    }
    got += static_cast<snd_pcm_uframes_t>(n);
  }
  pacer_->Delivered(static_cast<int64_t>(got));
  return static_cast<int>(got) * frameBytes;
}

void AlsaCaptureSource::Close() {
  if (pcm_ != nullptr) alsa_->close(pcm_);
  pcm_ = nullptr;
  pacer_.reset();
}
