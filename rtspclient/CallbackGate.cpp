#include "rtspclient/CallbackGate.h"

namespace rtspclient {

namespace {
// Depth of callbacks on this thread, so that a close from inside a callback does not wait for itself.
thread_local int tCallbackDepth = 0;
}  // namespace

void CallbackGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

bool CallbackGate::Close(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  open_ = false;
  const int own = tCallbackDepth > 0 ? 1 : 0;
  return idle_.wait_for(lock, bound, [&] { return running_ <= own; });
}

bool CallbackGate::Enter() {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  ++running_;
  ++tCallbackDepth;
  return true;
}

void CallbackGate::Leave() {
  std::lock_guard lock(mutex_);
  --running_;
  --tCallbackDepth;
  idle_.notify_all();
}

bool CallbackGate::InsideCallback() { return tCallbackDepth > 0; }

}  // namespace rtspclient
