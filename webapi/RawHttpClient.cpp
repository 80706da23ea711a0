/*
 * Sends one prepared request text over a blocking IPv4 TCP socket and judges the reply by
 * searching it for a status text, without parsing HTTP. The caller owns the socket number and
 * passes its address to each method, with kNoSocket marking it closed. Connect opens it and sets
 * the time-outs, SendRequest runs SendAll and then ReceiveAll, and Close ends it. SendRequest
 * leaves the socket open whatever its result.
 */
#include "webapi/RawHttpClient.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace webapi {
namespace {

// The status text that marks a successful reply.
constexpr std::string_view kOkText = "200 OK";
constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// The remainder goes into the microsecond field, which must stay below one million: 2500 ms gives
// 2 s and 500000 µs.
timeval ToTimeval(std::int32_t ms) {
  timeval tv{};
  tv.tv_sec = ms / kMsPerSecond;
  tv.tv_usec = (ms % kMsPerSecond) * kUsPerMs;
  return tv;
}

void CloseSocket(int* socket) {
  if (*socket != kNoSocket) ::close(*socket);
  *socket = kNoSocket;
}

}  // namespace

bool RawHttpClient::Connect(int* socket, const char* host, std::int32_t port, std::int32_t timeoutMs) const {
  if (socket == nullptr) return false;
  // Runs before host is checked, so a failed call leaves no earlier connection open. The caller
  // must therefore set *socket to kNoSocket before its first use, or a stray number would be
  // closed.
  CloseSocket(socket);
  if (host == nullptr) return false;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) return false;
  const std::unique_ptr<addrinfo, AddrInfoDeleter> addresses(found);

  // Only the first address found is tried.
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) return false;
  *socket = fd;
  // No time-out at all would let a silent camera hold the caller's thread for good.
  const timeval timeout = ToTimeval(timeoutMs > 0 ? timeoutMs : settings_.rawSocketTimeoutMs);
  // Both time-outs must be set before connect, because Linux applies the send time-out to
  // connecting as well.
  const bool ok = ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
                  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0 &&
                  ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  if (!ok) CloseSocket(socket);
  return ok;
}

void RawHttpClient::Close(int* socket) const {
  if (socket != nullptr) CloseSocket(socket);
}

bool RawHttpClient::SendAll(const int* socket, const char* bytes, std::int32_t length) const {
  if (socket == nullptr || *socket == kNoSocket || (bytes == nullptr && length > 0)) return false;
  std::int32_t sent = 0;
  while (sent < length) {
    // Without MSG_NOSIGNAL, sending on a connection the camera has closed would raise SIGPIPE,
    // which by default ends the process.
    const ssize_t n = ::send(*socket, bytes + sent, std::size_t(length - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += std::int32_t(n);
  }
  return true;
}

bool RawHttpClient::ReceiveAll(const int* socket, char* buffer, std::int32_t capacity, std::int32_t* count) const {
  if (count != nullptr) *count = 0;
  if (socket == nullptr || *socket == kNoSocket || buffer == nullptr || capacity <= 0) return false;
  const std::int32_t limit = capacity - 1;  // one byte stays for the closing zero
  std::int32_t stored = 0;
  bool lastFailed = false;
  while (stored < limit) {
    const ssize_t n = ::recv(*socket, buffer + stored, std::size_t(limit - stored), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lastFailed = true;
      break;
    }
    if (n == 0) break;  // the camera closed the connection
    stored += std::int32_t(n);
  }
  buffer[stored] = '\0';
  if (count != nullptr) *count = stored;
  // A time-out after 1500 bytes fails, after 2500 it passes. When the peer closes or the buffer is
  // full, one byte is enough.
  return stored > 0 && (!lastFailed || std::uint32_t(stored) >= kEnoughReplyBytes);
}

bool RawHttpClient::SendRequest(const int* socket, const char* request, char* reply, std::int32_t capacity,
                                std::int32_t* received) const {
  if (received != nullptr) *received = 0;
  if (request == nullptr) return false;
  // Looks at 2048 characters at most, enough to tell that a text is too long.
  const std::size_t length = ::strnlen(request, std::size_t(kMaxRequestChars) + 1);
  if (length > std::size_t(kMaxRequestChars)) return false;  // refused whole, never cut short
  if (!SendAll(socket, request, std::int32_t(length))) return false;
  std::int32_t count = 0;
  if (!ReceiveAll(socket, reply, capacity, &count)) return false;
  // Set before the status check, so the caller can also read the reply to a refused request.
  if (received != nullptr) *received = count;
  const std::string_view text(reply, std::strlen(reply));
  const std::size_t at = text.find(kOkText);
  return at != std::string_view::npos && at > 0;
}

}  // namespace webapi
