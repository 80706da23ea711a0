/*
 * Tallies what the client delivers and judges each video frame by its bytes: Annex B framing for
 * everything but MJPEG, and parameter sets at the head of H.264 and H.265 key frames. The
 * callbacks take the mutex, record into the shared `seen` and end in Arrived, which wakes WaitFor
 * to test its predicate again. After MarkStopped a delivery is still recorded but also counts as
 * late, until Reset clears both.
 */
#include "tests/rtspclient/TestCallback.h"

#include <cstring>

#include "core/host/EventRecords.h"

namespace {
constexpr uint8_t kStartCode[] = {0, 0, 1};  // Annex B start code (after an optional zero byte)

bool StartsWithStartCode(const uint8_t* data, uint32_t length) {
  // Four bytes at least: the short code with one byte behind it, which also keeps the compare at
  // data + 1 inside the buffer.
  if (data == nullptr || length < sizeof(kStartCode) + 1) return false;
  return std::memcmp(data, kStartCode, sizeof(kStartCode)) == 0 ||
         (data[0] == 0 && std::memcmp(data + 1, kStartCode, sizeof(kStartCode)) == 0);
}
// The first unit of an H.264 or H.265 access unit, past an access unit delimiter, is the first of
// its parameter sets (H.264 SPS, H.265 VPS).
bool OpensWithParameterSets(uint32_t codec, const uint8_t* data, uint32_t length) {
  constexpr uint8_t kH264Sps = 7, kH264Delimiter = 9, kH265Vps = 32, kH265Delimiter = 35;
  size_t position = 0;
  // Two rounds: a delimiter may use up the first, and the second must then find the parameter set.
  for (int unit = 0; unit < 2; ++unit) {
    while (position + 3 < length && !(data[position] == 0 && data[position + 1] == 0 && data[position + 2] == 1))
      ++position;
    // Steps over the start code. Where the search ran out instead, position is now at or past
    // length, so the next test answers false.
    position += 3;
    if (position >= length) return false;
    // The type sits in the unit's first byte: 0x67 & 0x1F is 7 for H.264, (0x40 >> 1) & 0x3F is 32
    // for H.265.
    const uint8_t type = codec == kVideoCodecH264 ? (data[position] & 0x1F) : ((data[position] >> 1) & 0x3F);
    if (type == (codec == kVideoCodecH264 ? kH264Sps : kH265Vps)) return true;
    if (type != (codec == kVideoCodecH264 ? kH264Delimiter : kH265Delimiter)) return false;
  }
  return false;
}

}  // namespace

void TestCallback::Arrived() {
  if (stopped_) ++lateCalls_;
  changed_.notify_all();
}

void TestCallback::VideoRawCallback(VideoFrameInfo* frame, int64_t) {
  std::lock_guard lock(mutex_);
  // Must come before the count goes up, as zero frames marks the first one.
  if (seen.videoFrames == 0) seen.firstFrameWasKey = frame->keyFrame != 0;
  ++seen.videoFrames;
  if (frame->keyFrame != 0) ++seen.keyFrames;
  if (frame->keyFrame != 0 && (frame->codec == kVideoCodecH264 || frame->codec == kVideoCodecH265) &&
      OpensWithParameterSets(frame->codec, frame->data, frame->length))
    ++seen.keyFramesWithParameterSets;
  seen.videoCodecs.insert(frame->codec);
  if (frame->codec != kVideoCodecMJPEG && !StartsWithStartCode(frame->data, frame->length))
    seen.framesWellFormed = false;
  seen.videoTimesUs.push_back(frame->timestampUs);
  // A frame that reports no size leaves the last known one standing.
  if (frame->width != 0) seen.width = frame->width;
  if (frame->height != 0) seen.height = frame->height;
  Arrived();
}

void TestCallback::VideoBmpCallback(void* record, int64_t) {
  std::lock_guard lock(mutex_);
  const auto* picture = static_cast<const VideoPictureInfo*>(record);
  ++seen.pictures;
  seen.pictureFormat = picture->format;
  seen.pictureWidth = picture->width;
  seen.pictureHeight = picture->height;
  seen.pictureStride = picture->stride;
  seen.pictureLength = picture->length;
  Arrived();
}

void TestCallback::AudioRawCallback(AudioFrameInfo* frame, int64_t) {
  std::lock_guard lock(mutex_);
  ++seen.audioFrames;
  seen.lastAudioTimeUs = frame->timestampUs;
  seen.audioCodecs.insert(frame->codec);
  Arrived();
}

void TestCallback::Extend(uint32_t, void* data, int64_t) {
  std::lock_guard lock(mutex_);
  const auto* info = static_cast<const RtpDataInfo*>(data);
  ++seen.metadataDocuments;
  seen.lastMetadata.assign(reinterpret_cast<const char*>(info->data), info->length);
  Arrived();
}

void TestCallback::MarkStopped() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

int TestCallback::LateCalls() {
  std::lock_guard lock(mutex_);
  return lateCalls_;
}

void TestCallback::Reset() {
  std::lock_guard lock(mutex_);
  seen = Seen{};
  stopped_ = false;
  lateCalls_ = 0;
}
