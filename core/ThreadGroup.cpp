#include "core/ThreadGroup.h"

#include <system_error>

ThreadGroup& GetCameraThreads() {
  static ThreadGroup group;
  return group;
}

ThreadGroup::~ThreadGroup() { JoinAll(kFinalJoinWait); }

bool ThreadGroup::Start(std::function<void()> work) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  // A finished thread no longer needs the lock, so joining it here cannot wait on us.
  std::erase_if(members_, [](Member& member) {
    if (!member.finished->load()) return false;
    member.thread.join();
    return true;
  });
  try {
    members_.push_back({std::thread([this, work = std::move(work), finished]() mutable {
                          work();
                          work = nullptr;  // the captures go before the thread counts itself out
                          {
                            std::lock_guard done(mutex_);
                            if (--running_ == 0) idle_.notify_all();
                          }
                          *finished = true;
                        }),
                        finished});
  } catch (const std::system_error&) {
    return false;
  }
  ++running_;  // under the lock, so the new thread counts itself out only after this
  return true;
}

bool ThreadGroup::JoinAll(std::chrono::milliseconds bound) {
  std::vector<Member> members;
  bool allEnded = false;
  {
    std::unique_lock lock(mutex_);
    allEnded = idle_.wait_for(lock, bound, [this] { return running_ == 0; });
    members.swap(members_);
  }
  // Threads that counted themselves out are only returning now; one still working after the
  // bound is let go rather than waited for without end.
  for (auto& member : members) {
    if (allEnded || member.finished->load()) {
      member.thread.join();
    } else {
      member.thread.detach();
    }
  }
  return allEnded;
}

bool ThreadGroup::WaitAllEnded(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, bound, [this] { return running_ == 0; });
}

void ThreadGroup::JoinAllWhenEnded() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }
  // Every thread has counted itself out: the join below waits for none past its return.
  JoinAll(std::chrono::milliseconds(0));
}
