/*
 * Resolves the host to IPv4, connects a datagram socket to the first result and reads back the
 * source address the kernel bound to it; a failure at any step gives nullopt.
 */
#include "rtspclient/LocalAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace rtspclient {

std::optional<uint32_t> LocalAddress::Toward(const std::string& host, int port) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // Blocks while a name is resolved, with no time limit passed in.
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  std::optional<uint32_t> result;
  // Connecting a datagram socket sends nothing; it only makes the kernel choose the route.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    if (connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
      sockaddr_in local{};
      socklen_t length = sizeof(local);
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        uint32_t value = 0;
        // Copied without ntohl: on a little-endian machine the octets 10, 0, 0, 5 give 0x0500000A.
        std::memcpy(&value, &local.sin_addr.s_addr, sizeof(value));  // network order: first octet lowest
        result = value;
      }
    }
    close(fd);
  }
  freeaddrinfo(found);
  return result;
}

}  // namespace rtspclient
