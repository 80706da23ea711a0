#include "rtspclient/RtpTimeline.h"

namespace rtspclient {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

RtpTimeline::RtpTimeline(uint32_t clockRate) : clockRate_(clockRate != 0 ? clockRate : kDefaultClockRate) {}

int64_t RtpTimeline::TicksToNs(int64_t ticks) const {
  // Seconds and remainder apart, so that hours of 90 kHz ticks do not overflow the product.
  const int64_t rate = clockRate_;
  return ticks / rate * kNanosecondsPerSecond + ticks % rate * kNanosecondsPerSecond / rate;
}

int64_t RtpTimeline::Stamp(uint32_t rtpTime, int64_t arrivalNs) {
  if (!anchored_) {
    anchored_ = true;
    baseNs_ = arrivalNs >= 0 ? arrivalNs : 0;
    lastRtp_ = rtpTime;
    ticks_ = 0;
    return baseNs_;
  }
  // The signed difference unwraps the 32-bit RTP time across its wrap-around, in both directions
  // (a camera sending B-frames steps back).
  const int64_t step = static_cast<int32_t>(rtpTime - lastRtp_);
  lastRtp_ = rtpTime;
  const int64_t maxStep = kMaxStepSeconds * clockRate_;
  if (step > maxStep || step < -maxStep) {
    baseNs_ += TicksToNs(ticks_);
    ticks_ = 0;
  } else {
    ticks_ += step;
  }
  const int64_t stamp = baseNs_ + TicksToNs(ticks_);
  return stamp >= 0 ? stamp : 0;
}

}  // namespace rtspclient
