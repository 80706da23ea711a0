/*
 * Paces delivery by comparing the frames counted since start_ with the steady clock, and sleeps
 * when they run too far ahead.
 */
#include "audio/CapturePacer.h"

#include <thread>

CapturePacer::CapturePacer(int sampleRate, std::chrono::microseconds lead)
    : sampleRate_(sampleRate > 0 ? sampleRate : 1), lead_(lead), start_(std::chrono::steady_clock::now()) {}

void CapturePacer::Restart() {
  start_ = std::chrono::steady_clock::now();
  frames_ = 0;
}

void CapturePacer::Delivered(int64_t frames) {
  frames_ += frames;
  const auto due = start_ + std::chrono::microseconds(frames_ * 1000000 / sampleRate_);
  const auto now = std::chrono::steady_clock::now();
  if (now > due + lead_) {
    // Moves start_ so that the frames counted so far are due now.
    start_ = now - std::chrono::microseconds(frames_ * 1000000 / sampleRate_);
  } else if (now < due - lead_) {
    std::this_thread::sleep_until(due - lead_);
  }
}
