#pragma once
// Windows-style manual-reset event: stays set until reset, wakes every waiter.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false);
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();                                    // signals the event and wakes every waiter
  void Reset();                                  // returns the event to the unsignalled state
  bool IsSet() const;                            // true while signalled
  bool Wait(std::chrono::milliseconds timeout);  // waits at most timeout; true when set
  void Wait();                                   // waits until set

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace platform
