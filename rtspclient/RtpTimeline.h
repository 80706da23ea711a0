// Presentation times of one RTP stream received over an ordered transport (interleaved in the RTSP
// connection): the first packet's arrival time, then the sender's RTP clock from there. Over TCP
// only the first packet carries an arrival time, so this is what a jitter buffer would work out,
// without its thread and its hand-over per packet.
#pragma once

#include <cstdint>

namespace rtspclient {

class RtpTimeline {
 public:
  // An RTP time further than this from the last one is a new timeline (the sender restarted its
  // clock), not ten minutes of stream: presentation times then go on from the last one.
  static constexpr int64_t kMaxStepSeconds = 10;
  // Clock rate assumed when the stream's caps name none (the video rate of every RTP profile).
  static constexpr uint32_t kDefaultClockRate = 90000;

  explicit RtpTimeline(uint32_t clockRate);

  // presentation time in nanoseconds of the packet with this RTP time; arrivalNs is the packet's
  // arrival time, or negative when it carries none (the first packet anchors the line at its
  // arrival, at 0 when it has none)
  int64_t Stamp(uint32_t rtpTime, int64_t arrivalNs);
  // true once the first packet anchored the line
  bool Anchored() const { return anchored_; }

 private:
  int64_t TicksToNs(int64_t ticks) const;

  uint32_t clockRate_;
  bool anchored_ = false;
  int64_t baseNs_ = 0;  // presentation time of tick 0
  uint32_t lastRtp_ = 0;
  int64_t ticks_ = 0;  // RTP ticks since the anchor, unwrapped (negative for a packet shown earlier)
};

}  // namespace rtspclient
