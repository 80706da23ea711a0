/*
 * Runs queued jobs on worker threads, adding a thread when fewer are idle than jobs are waiting,
 * and lets the workers empty the queue before shutdown joins them.
 */
#include "tools/camera-sim/fakecam/ElasticTaskQueue.h"

namespace fakecam {

ElasticTaskQueue::~ElasticTaskQueue() { shutdown(); }

void ElasticTaskQueue::enqueue(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shuttingDown_) return;
  jobs_.push_back(std::move(fn));
  if (idle_ < jobs_.size() && threads_.size() < kMaxThreads) threads_.emplace_back([this] { Work(); });
  ready_.notify_one();
}

void ElasticTaskQueue::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shuttingDown_ = true;
    // Joining must happen outside the lock, which the workers need to finish. A second call finds
    // no threads left to join.
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (auto& t : threads) t.join();
}

void ElasticTaskQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    ++idle_;
    ready_.wait(lock, [this] { return shuttingDown_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // shutting down with nothing left to do
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace fakecam
