// Keeps a capture source from handing out audio faster than it is recorded. A sound card delivers
// at its own pace; ALSA's null and file plugins (a test's recorded signal, a machine without a card
// set up to record silence) deliver as fast as they are read. Paced, both run in real time.
#pragma once

#include <chrono>
#include <cstdint>

class CapturePacer {
 public:
  // lead: how far ahead of the clock delivery may run (one capture block keeps a sound card,
  // whose blocks arrive on time, from ever waiting here)
  CapturePacer(int sampleRate, std::chrono::microseconds lead);
  // the next frame delivered is due now
  void Restart();
  // frames were delivered; waits while delivery runs more than the lead ahead of the clock. A
  // delivery that fell behind by more than the lead starts a new schedule, so a stalled reader is
  // not followed by a burst.
  void Delivered(int64_t frames);

 private:
  int sampleRate_;
  std::chrono::microseconds lead_;
  std::chrono::steady_clock::time_point start_;
  int64_t frames_ = 0;
};
