// Worker threads for the camera's HTTP server that grow with demand: a request the camera holds
// (a pull point wait, a scripted delay or silence) takes a thread of its own, so held requests
// never starve the others the way a fixed pool would. Threads are joined at shutdown.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fakecam {

class ElasticTaskQueue : public httplib::TaskQueue {
 public:
  // Most threads at once; beyond it connections wait for a free thread.
  static constexpr size_t kMaxThreads = 256;

  ElasticTaskQueue() = default;
  ~ElasticTaskQueue() override;

  // runs fn on an idle thread, or on a new one when none is idle
  void enqueue(std::function<void()> fn) override;
  // lets queued work finish, then joins every thread
  void shutdown() override;

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool shuttingDown_ = false;
};

}  // namespace fakecam
