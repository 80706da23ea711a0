// Idle HTTP connections of one camera, kept for its next request: a reply's keep-alive connection is
// reused instead of a new TCP (and TLS) handshake per request, which also spares cameras with a
// small accept backlog. A transfer takes a pair of libcurl handles (an easy handle in its own multi
// handle, whose connection cache holds the connection) and gives it back when it ended well; the
// pull thread and another caller of one context each hold their own pair, never one together.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace onvif {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The libcurl handles of one transfer (the easy handle is not in the multi handle between transfers).
struct TransferHandles {
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURL, EasyDeleter> easy;
};

class ConnectionPool {
 public:
  // Idle pairs kept per camera: the pull thread's and one for the other callers; a pair beyond
  // them is closed with its connection when given back.
  static constexpr std::size_t kMaxIdle = 2;

  // An idle pair with its options reset (its connection kept), else a new one; null handles when
  // libcurl cannot make them.
  TransferHandles Take();
  // Keeps the pair for the next transfer of this camera.
  void Give(TransferHandles handles);

 private:
  std::mutex mutex_;
  std::vector<TransferHandles> idle_;
};

std::shared_ptr<ConnectionPool> NewConnectionPool();  // one per context

}  // namespace onvif
