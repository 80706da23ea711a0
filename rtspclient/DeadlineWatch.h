// Holds one exchange on a socket to its deadline as a whole. GStreamer's RTSP connection bounds
// each read, not a reply, so a camera that trickles its reply a byte at a time (or sends one that
// never ends) would hold the request as long as it goes on. At the deadline the watch shuts the
// socket down, which ends any read or write on it at once; the connection is of no use after that,
// as the exchange has failed anyway.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace rtspclient {

class DeadlineWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // watches the descriptor (which must stay open while the watch lives) until the deadline
  DeadlineWatch(int descriptor, Clock::time_point deadline);
  // ends the watch; the socket is left alone from then on
  ~DeadlineWatch();
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // true once the deadline came first and the socket was shut down
  bool Fired();

 private:
  void Watch(int descriptor, Clock::time_point deadline);

  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace rtspclient
