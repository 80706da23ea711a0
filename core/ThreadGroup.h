// Threads that run on their own like detached threads, yet are kept so that unload can join
// them: no thread may still be returning through the module's code when it is unmapped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup();  // joins what is left, within kFinalJoinWait
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs work on a new thread of the group; false when no thread could be made. The work (and
  // what it captured) is destroyed on that thread before it counts itself as ended.
  bool Start(std::function<void()> work);
  // Waits up to the bound for every thread to end and joins them; true when all ended. A thread
  // still working after the bound is let go: a wait without end would block unload.
  bool JoinAll(std::chrono::milliseconds bound);
  // Waits up to the bound for every thread to end; true when all ended. Joins and lets go of none.
  bool WaitAllEnded(std::chrono::milliseconds bound);
  // Waits for every thread to end, however long that takes, and joins them. For unload: the loader
  // unmaps the module's code once its destructors return, so no thread may still be running it.
  void JoinAllWhenEnded();

  // Joined at the group's own destruction, after every user of the group has had its JoinAll.
  static constexpr std::chrono::milliseconds kFinalJoinWait{5000};

 private:
  struct Member {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
  std::vector<Member> members_;
};

// The process-wide group of the cameras' threads: connect workers and event pull threads.
ThreadGroup& GetCameraThreads();
