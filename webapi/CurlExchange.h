#pragma once
// One HTTP request over libcurl, sent once or twice on the same handle, with the class library's
// defaults of the adapters' requests: the agent name, HTTP/1.0, direct access, bounded time-outs.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "webapi/HttpSettings.h"
#include "webapi/ReplyBodySink.h"
#include "webapi/RequestHeaderLines.h"

namespace webapi {

class CurlExchange {
 public:
  // A failure of the transport (unreachable camera, bad URL, refused certificate, time-out).
  class TransportError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  // A reply announcing more body bytes than the settings allow.
  class ReplyTooLarge : public std::runtime_error {
   public:
    explicit ReplyTooLarge(std::uint64_t length) : std::runtime_error("reply too large"), length_(length) {}
    std::uint64_t Length() const { return length_; }

   private:
    std::uint64_t length_;
  };

  // Parses the URL (throws TransportError when it does not parse); the time budget starts now.
  CurlExchange(std::string_view agentName, const HttpSettings& settings, const std::string& url, std::string_view verb,
               const void* body, std::uint32_t bodyLength);
  ~CurlExchange();
  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  // The path and query as they go into the request line (the Digest uri).
  const std::string& Object() const { return object_; }
  // The password of the URL's user part (which is never sent), so that logs can leave it out.
  const std::string& UrlPassword() const { return urlPassword_; }
  // Sends the request with these header lines into sink; throws TransportError or ReplyTooLarge.
  void Send(const RequestHeaderLines& headers, ReplyBodySink& sink);

 private:
  struct Handles;

  std::string agentName_;
  const HttpSettings& settings_;
  std::string verb_;
  const void* body_;
  std::uint32_t bodyLength_;
  std::chrono::steady_clock::time_point deadline_;
  std::unique_ptr<Handles> handles_;
  std::string object_;
  std::string urlPassword_;
};

}  // namespace webapi
