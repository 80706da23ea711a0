// The camera's pull points: subscriptions with a termination time on the camera clock, a queue of
// notifications each (scripted per subscription, or pushed to all), and PullMessages waits that end
// when a message is due, when the requested time-out is over, or when the camera stops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam {

class PullPointBroker {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;  // the camera clock

  struct Message {
    Notification notification;
    std::chrono::system_clock::time_point utcTime;  // camera time it was raised
  };
  enum class PullResult { Messages, UnknownSubscription };

  PullPointBroker(const Scenario& scenario, Clock cameraClock);

  // New subscription living for duration (only Renew extends it); its id and termination time.
  int Create(std::chrono::seconds duration, std::chrono::system_clock::time_point& termination);
  // Waits up to timeout for at least one message (at most limit are returned); a subscription that
  // reaches its termination time meanwhile ends the wait with UnknownSubscription.
  PullResult Pull(int id, std::chrono::milliseconds timeout, int limit, std::vector<Message>& out,
                  std::chrono::system_clock::time_point& termination);
  // New termination time; false for an unknown subscription. A scenario that ignores Renew answers
  // the time asked for and keeps the old one.
  bool Renew(int id, std::chrono::system_clock::time_point requested,
             std::chrono::system_clock::time_point& termination);
  // Ends a subscription; false when unknown.
  bool Unsubscribe(int id);
  // Queues a notification for every live subscription and wakes their pulls.
  void Notify(const Notification& notification);
  // Subscriptions that have neither lapsed nor been unsubscribed.
  int Live();
  // Wakes every pull; later pulls answer at once.
  void Stop();

 private:
  struct Subscription {
    std::chrono::steady_clock::time_point created;
    std::chrono::seconds duration{0};
    std::chrono::system_clock::time_point termination;
    std::deque<Message> queue;
    std::vector<int64_t> nextDueMs;  // per scripted notification; -1 when it will not come again
    int pulls = 0;
  };
  // Drops lapsed subscriptions. Caller holds mutex_.
  void ExpireLocked();
  // Moves scripted notifications that are due into the queue; the next due time (or max). Caller holds mutex_.
  std::chrono::steady_clock::time_point ReleaseDueLocked(Subscription& subscription);

  const Scenario& scenario_;
  Clock clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Subscription> subscriptions_;
  int nextId_ = 1;
  bool stopped_ = false;
};

}  // namespace fakecam
