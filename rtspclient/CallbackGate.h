// Lets callbacks into the host run only while a session is open, and lets the closer wait until
// the last running callback has returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rtspclient {

class CallbackGate {
 public:
  // accepts callbacks again
  void Open();
  // refuses new callbacks and waits (bounded) for the running ones, except the caller's own
  bool Close(std::chrono::milliseconds bound);
  // true when a callback may run now; it must be paired with Leave
  bool Enter();
  // the callback entered through Enter has returned
  void Leave();
  // true on a thread that is inside a callback of any gate
  static bool InsideCallback();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  bool open_ = false;
  int running_ = 0;
};

// Holds a pass through the gate for one scope.
class CallbackPass {
 public:
  explicit CallbackPass(CallbackGate& gate) : gate_(gate), entered_(gate.Enter()) {}
  ~CallbackPass() {
    if (entered_) gate_.Leave();
  }
  CallbackPass(const CallbackPass&) = delete;
  CallbackPass& operator=(const CallbackPass&) = delete;
  // true when the callback may run
  explicit operator bool() const { return entered_; }

 private:
  CallbackGate& gate_;
  bool entered_;
};

}  // namespace rtspclient
