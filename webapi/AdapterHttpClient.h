#pragma once
// The one synchronous HTTP request that every camera-maker adapter sends through (libcurl underneath).

#include <cstdint>
#include <memory>
#include <string>

#include "webapi/AdapterHttpProfile.h"
#include "webapi/HttpSettings.h"

namespace webapi {

class AdapterHttpClient {
 public:
  // A client with the adapter's agent name, header order and 401 handling; the Digest counter starts at 1.
  explicit AdapterHttpClient(AdapterKind kind, HttpSettings settings = {});
  // A client for another requester of the same shape (own agent name); profile must outlive the client.
  explicit AdapterHttpClient(const AdapterHttpProfile& profile, HttpSettings settings = {});

  // Sends one request and waits for its answer; true when the camera answered 200.
  // replyBuffer/replySize: in, a heap buffer and its capacity; out, the (possibly larger) buffer and
  // the body bytes received, always followed by a zero byte; 0 after a failure. replyHeaders gets the
  // raw reply header block (see the profile for which statuses). Never throws.
  bool SendHttpRequest(const std::string& url, const std::string& verb, const std::string& user,
                       const std::string& password, const void* body, std::uint32_t bodyLength,
                       std::unique_ptr<char[]>& replyBuffer, std::uint32_t& replySize, const std::string& extraHeaders,
                       std::string& replyHeaders, const std::string& extraHeaders2 = {}) noexcept;

  // The nonce count of the next Digest answer.
  std::int32_t DigestCounter() const noexcept { return digestCounter_; }
  // The maker's request profile.
  const AdapterHttpProfile& Profile() const noexcept { return profile_; }

 private:
  const AdapterHttpProfile& profile_;
  HttpSettings settings_;
  std::int32_t digestCounter_ = 1;
};

}  // namespace webapi
