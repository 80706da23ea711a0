// The local IPv4 address through which this machine reaches a host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rtspclient {

class LocalAddress {
 public:
  // the address as a 32-bit value whose lowest byte is the first octet; none when no route exists
  static std::optional<uint32_t> Toward(const std::string& host, int port);
};

}  // namespace rtspclient
