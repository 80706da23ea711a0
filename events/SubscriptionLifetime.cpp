#include "events/SubscriptionLifetime.h"

#include <algorithm>

void SubscriptionLifetime::Note(std::time_t currentTime, std::time_t terminationTime, std::int64_t clockOffsetSeconds,
                                Clock::time_point arrived) {
  if (terminationTime == 0) return;
  const std::int64_t cameraNow = currentTime != 0 ? static_cast<std::int64_t>(currentTime)
                                                  : static_cast<std::int64_t>(std::time(nullptr)) + clockOffsetSeconds;
  // A reply with current time 1000 and termination time 1060 puts the end 60 s after its arrival.
  end_ = arrived + std::chrono::seconds(static_cast<std::int64_t>(terminationTime) - cameraNow);
}

bool SubscriptionLifetime::EndsWithin(Clock::duration span, Clock::time_point now) const {
  return end_.has_value() && *end_ - now <= span;
}

SubscriptionLifetime::Clock::duration SubscriptionLifetime::Left(Clock::time_point now) const {
  return end_.has_value() ? *end_ - now : Clock::duration::max();
}

bool SubscriptionLifetime::EndedDuring(Clock::time_point from, Clock::time_point to, Clock::duration tolerance) const {
  return end_.has_value() && *end_ >= from - tolerance && *end_ <= to + tolerance;
}

std::chrono::milliseconds RetryPause(int failedCycles, std::chrono::milliseconds first,
                                     std::chrono::milliseconds longest) {
  if (failedCycles <= 1) return std::chrono::milliseconds(0);
  constexpr int kMaxDoublings = 20;  // far beyond any sane longest pause; keeps the shift defined
  const int doublings = std::min(failedCycles - 2, kMaxDoublings);
  // With first 500 ms and longest 5000 ms, failures 2 to 6 give 500, 1000, 2000, 4000 and 5000 ms.
  return std::min(longest, first * (std::int64_t{1} << doublings));
}
