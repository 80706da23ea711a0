#include "rtspclient/DeadlineWatch.h"

#include <sys/socket.h>

namespace rtspclient {

DeadlineWatch::DeadlineWatch(int descriptor, Clock::time_point deadline) {
  if (descriptor >= 0) thread_ = std::thread([this, descriptor, deadline] { Watch(descriptor, deadline); });
}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool DeadlineWatch::Fired() {
  std::lock_guard lock(mutex_);
  return fired_;
}

void DeadlineWatch::Watch(int descriptor, Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (ended_.wait_until(lock, deadline, [this] { return done_; })) return;
  // Under the lock: the destructor, which runs before the descriptor may close, waits meanwhile.
  shutdown(descriptor, SHUT_RDWR);
  fired_ = true;
}

}  // namespace rtspclient
