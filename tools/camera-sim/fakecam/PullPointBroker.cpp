#include "tools/camera-sim/fakecam/PullPointBroker.h"

#include <algorithm>

namespace fakecam {

PullPointBroker::PullPointBroker(const Scenario& scenario, Clock cameraClock)
    : scenario_(scenario), clock_(std::move(cameraClock)) {}

void PullPointBroker::ExpireLocked() {
  const auto now = clock_();
  for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
    if (it->second.termination <= now)
      it = subscriptions_.erase(it);
    else
      ++it;
  }
}

std::chrono::steady_clock::time_point PullPointBroker::ReleaseDueLocked(Subscription& s) {
  const auto now = std::chrono::steady_clock::now();
  const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - s.created).count();
  int64_t nextMs = INT64_MAX;
  for (size_t i = 0; i < s.nextDueMs.size(); ++i) {
    const Notification& n = scenario_.notifications[i];
    // Catches up on every repeat missed since the last pull. With atMs 0, repeatMs 1000 and 2500
    // ms elapsed, it queues three messages (0, 1000, 2000) and leaves 3000 as the next due time.
    while (s.nextDueMs[i] >= 0 && s.nextDueMs[i] <= elapsedMs) {
      s.queue.push_back({n, clock_()});
      s.nextDueMs[i] = n.repeatMs > 0 ? s.nextDueMs[i] + n.repeatMs : -1;
    }
    if (s.nextDueMs[i] >= 0) nextMs = std::min(nextMs, s.nextDueMs[i]);
  }
  return nextMs == INT64_MAX ? std::chrono::steady_clock::time_point::max()
                             : s.created + std::chrono::milliseconds(nextMs);
}

int PullPointBroker::Create(std::chrono::seconds duration, std::chrono::system_clock::time_point& termination) {
  std::lock_guard<std::mutex> lock(mutex_);
  ExpireLocked();
  Subscription s;
  s.created = std::chrono::steady_clock::now();
  s.duration = duration;
  s.termination = clock_() + duration;
  // A negative atMs becomes 0, since a negative due time marks a notification that is finished.
  for (const auto& n : scenario_.notifications) s.nextDueMs.push_back(std::max<int64_t>(0, n.atMs));
  termination = s.termination;
  const int id = nextId_++;
  subscriptions_.emplace(id, std::move(s));
  return id;
}

PullPointBroker::PullResult PullPointBroker::Pull(int id, std::chrono::milliseconds timeout, int limit,
                                                  std::vector<Message>& out,
                                                  std::chrono::system_clock::time_point& termination) {
  std::unique_lock<std::mutex> lock(mutex_);
  ExpireLocked();
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return PullResult::UnknownSubscription;
  // Counts pulls even if they return nothing. With a setting of 2, the third pull erases the
  // subscription and fails; 0 turns this off.
  if (scenario_.dropSubscriptionAfterPulls > 0 && ++it->second.pulls > scenario_.dropSubscriptionAfterPulls) {
    subscriptions_.erase(it);
    return PullResult::UnknownSubscription;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    ExpireLocked();  // a held pull ends when its subscription reaches its termination time
    // Looked up again on each pass because the wait releases the mutex, so another thread may have
    // erased the entry and left the old iterator dangling.
    it = subscriptions_.find(id);
    if (it == subscriptions_.end()) return PullResult::UnknownSubscription;  // lapsed or unsubscribed meanwhile
    const auto nextDue = ReleaseDueLocked(it->second);
    if (!it->second.queue.empty() || stopped_ || std::chrono::steady_clock::now() >= deadline) break;
    // Translates the camera time left into a steady clock point, so that one wait can cover all
    // three limits. It is recomputed after each wake-up, which lets a Renew take effect.
    const auto lapse =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(it->second.termination - clock_());
    changed_.wait_until(lock, std::min({deadline, nextDue, lapse}));
  }
  Subscription& s = it->second;
  // A limit of 0 or below still hands over one message. After a time-out the queue is empty, so
  // out is cleared and the result is still Messages.
  const size_t count = std::min(s.queue.size(), static_cast<size_t>(std::max(1, limit)));
  out.assign(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(count));
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(count));
  // A pull does not extend the subscription: only Renew does, as on cameras.
  termination = s.termination;
  return PullResult::Messages;
}

bool PullPointBroker::Renew(int id, std::chrono::system_clock::time_point requested,
                            std::chrono::system_clock::time_point& termination) {
  std::lock_guard<std::mutex> lock(mutex_);
  ExpireLocked();
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return false;
  const auto now = clock_();
  const auto duration =
      std::max(std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(requested - now));
  if (scenario_.renewIgnored) {
    termination = now + duration;  // acknowledged, and nothing changes
    return true;
  }
  it->second.duration = duration;
  it->second.termination = now + duration;
  changed_.notify_all();  // held pulls wait for the new termination time
  termination = it->second.termination;
  return true;
}

bool PullPointBroker::Unsubscribe(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ExpireLocked();
  const bool erased = subscriptions_.erase(id) > 0;
  // Wakes held pulls so that one on this id finds it gone and returns UnknownSubscription.
  changed_.notify_all();
  return erased;
}

void PullPointBroker::Notify(const Notification& notification) {
  std::lock_guard<std::mutex> lock(mutex_);
  ExpireLocked();
  for (auto& [id, s] : subscriptions_) s.queue.push_back({notification, clock_()});
  changed_.notify_all();
}

int PullPointBroker::Live() {
  std::lock_guard<std::mutex> lock(mutex_);
  ExpireLocked();
  return static_cast<int>(subscriptions_.size());
}

void PullPointBroker::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace fakecam
