// How long the camera still keeps a pull-point subscription, learnt from the CurrentTime and
// TerminationTime of its replies, and how long the loop waits after failed cycles.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

class SubscriptionLifetime {
 public:
  using Clock = std::chrono::steady_clock;

  // A reply that arrived at `arrived` gave these camera times (0: not in the reply). Both come from
  // the camera clock, so their difference is the lifetime left whatever our own clock says; without
  // a CurrentTime the camera's clock is our UTC plus clockOffsetSeconds (from GetSystemDateAndTime).
  // Without a TerminationTime the lifetime stays as it was.
  void Note(std::time_t currentTime, std::time_t terminationTime, std::int64_t clockOffsetSeconds,
            Clock::time_point arrived);
  // A new subscription: nothing known until its reply is noted.
  void Forget() { end_.reset(); }
  bool Known() const { return end_.has_value(); }
  // True when the camera ends the subscription within `span` of `now` (false while unknown).
  bool EndsWithin(Clock::duration span, Clock::time_point now) const;
  // Time left at `now` (negative once over); the longest duration while unknown.
  Clock::duration Left(Clock::time_point now) const;
  // True when the termination time fell between `from` and `to`, each widened by `tolerance`
  // (false while unknown).
  bool EndedDuring(Clock::time_point from, Clock::time_point to, Clock::duration tolerance) const;

 private:
  std::optional<Clock::time_point> end_;  // our steady-clock moment of the camera's termination time
};

// Pause before the next cycle after `failedCycles` failed cycles in a row: none for the first (a lapsed
// or dropped subscription is replaced at once), then doubling from `first` up to `longest`.
std::chrono::milliseconds RetryPause(int failedCycles, std::chrono::milliseconds first,
                                     std::chrono::milliseconds longest);
