// Lets another thread end the requests that are in flight on one device context.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

namespace onvif {

class RequestCanceller {
 public:
  // Registers a transfer in progress; answers the generation it must compare against.
  std::uint64_t Enter(CURLM* multi);
  // Removes a transfer registered by Enter.
  void Leave(CURLM* multi);
  // True when Cancel was called after Enter answered generation, or while requests are blocked.
  bool IsCancelled(std::uint64_t generation) const;
  // Ends every registered transfer: bumps the generation and wakes their waits.
  void Cancel();
  // While blocked every transfer ends at once (a stopping thread closes the gap between its stop
  // check and its next request); blocking also cancels what is in flight.
  void Block(bool blocked);

 private:
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool blocked_ = false;
  std::vector<CURLM*> active_;
};

}  // namespace onvif
