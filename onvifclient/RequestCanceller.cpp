/*
 * Tracks running transfers in a mutex-guarded list, with a generation number that tells each one
 * whether a cancel came after it entered.
 */
#include "onvifclient/RequestCanceller.h"

#include <algorithm>

#include "onvifclient/OnvifDeviceContext.h"

namespace onvif {

std::shared_ptr<RequestCanceller> NewRequestCanceller() { return std::make_shared<RequestCanceller>(); }

std::uint64_t RequestCanceller::Enter(CURLM* multi) {
  std::lock_guard lock(mutex_);
  active_.push_back(multi);
  // Read under the lock that registered the handle, so a later Cancel both changes this number and
  // finds the handle to wake.
  return generation_;
}

void RequestCanceller::Leave(CURLM* multi) {
  std::lock_guard lock(mutex_);
  // Once this returns, Cancel can no longer touch the handle, so its owner may free it.
  active_.erase(std::remove(active_.begin(), active_.end(), multi), active_.end());
}

bool RequestCanceller::IsCancelled(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return blocked_ || generation_ != generation;
}

void RequestCanceller::Block(bool blocked) {
  {
    std::lock_guard lock(mutex_);
    blocked_ = blocked;
  }
  // Cancel takes the same non-recursive mutex, so the lock above must be released first.
  if (blocked) Cancel();
}

void RequestCanceller::Cancel() {
  std::lock_guard lock(mutex_);
  ++generation_;
  // curl_multi_wakeup is documented as callable from another thread while curl_multi_poll waits.
  for (CURLM* multi : active_) curl_multi_wakeup(multi);
}

}  // namespace onvif
