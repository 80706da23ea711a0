/*
 * Lends and takes back pairs of libcurl handles under one mutex, the most recently returned pair
 * first; a new pair is made after the lock is released.
 */
#include "onvifclient/ConnectionPool.h"

namespace onvif {

TransferHandles ConnectionPool::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      TransferHandles handles = std::move(idle_.back());
      idle_.pop_back();
      curl_easy_reset(handles.easy.get());  // options back to defaults; live connections stay
      return handles;
    }
  }
  return {std::unique_ptr<CURLM, MultiDeleter>(curl_multi_init()),
          std::unique_ptr<CURL, EasyDeleter>(curl_easy_init())};
}

void ConnectionPool::Give(TransferHandles handles) {
  if (!handles.multi || !handles.easy) return;
  std::lock_guard lock(mutex_);
  // A pair that finds no room is closed when the parameter goes out of scope.
  if (idle_.size() < kMaxIdle) idle_.push_back(std::move(handles));
}

std::shared_ptr<ConnectionPool> NewConnectionPool() { return std::make_shared<ConnectionPool>(); }

}  // namespace onvif
