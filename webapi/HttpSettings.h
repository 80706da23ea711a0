#pragma once
// Limits of the camera web-API requests, in one place.

#include <cstdint>
#include <string>

namespace webapi {

struct HttpSettings {
  // A camera that does not accept the connection within this time is taken as unreachable.
  std::int32_t connectTimeoutMs = 5000;
  // Whole exchange, both sends of a Digest answer included, so a silent camera cannot hold a host thread.
  std::int32_t totalTimeoutMs = 20000;
  // Largest reply body accepted; a camera announcing more is refused instead of sizing a buffer by it.
  std::uint32_t maxReplyBytes = 4u * 1024u * 1024u;
  // Socket time-out of the raw request when the caller gives none (0 or less would mean wait forever).
  std::int32_t rawSocketTimeoutMs = 5000;
  // PEM file of the authorities an HTTPS camera's certificate must chain to, in place of the
  // system's trust store; empty: the system's store. Certificates are always checked.
  std::string trustedCertificatesFile;
};

}  // namespace webapi
