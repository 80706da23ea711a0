#pragma once
// One ready-made HTTP request text over a plain TCP connection (vendor PTZ commands of older cameras).

#include <cstdint>

#include "webapi/HttpSettings.h"

namespace webapi {

// Socket value standing for "no socket".
inline constexpr int kNoSocket = -1;

class RawHttpClient {
 public:
  // Longest request text sent; a longer one is refused, never cut.
  static constexpr int kMaxRequestChars = 2047;
  // Bytes that count as a usable reply even when the last receive failed (for example by the time-out).
  static constexpr std::uint32_t kEnoughReplyBytes = 2000;

  explicit RawHttpClient(HttpSettings settings = {}) : settings_(settings) {}

  // Closes *socket if open, then connects to host:port over IPv4 TCP with timeoutMs as receive and send
  // time-out (the connect is bounded by it too); on failure *socket stays kNoSocket.
  bool Connect(int* socket, const char* host, std::int32_t port, std::int32_t timeoutMs) const;
  // Sends request (at most kMaxRequestChars characters), collects the reply until the camera closes,
  // writes a zero after it; true when "200 OK" occurs after the first character of the reply.
  bool SendRequest(const int* socket, const char* request, char* reply, std::int32_t capacity,
                   std::int32_t* received) const;
  // Sends all length bytes; false at once for kNoSocket or on a send error.
  bool SendAll(const int* socket, const char* bytes, std::int32_t length) const;
  // Closes *socket when open and sets it to kNoSocket (for the socket's owner at its end).
  void Close(int* socket) const;
  // Receives until the peer closes, an error, or capacity - 1 bytes; always ends the bytes with a zero.
  bool ReceiveAll(const int* socket, char* buffer, std::int32_t capacity, std::int32_t* count) const;

 private:
  HttpSettings settings_;
};

}  // namespace webapi
