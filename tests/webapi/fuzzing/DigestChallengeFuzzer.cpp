// libFuzzer target: the Digest challenge parser and the answer built from whatever a camera sent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "httpauth/DigestAuth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  const webapi::DigestChallenge challenge = webapi::ParseDigestChallenge(block);
  // A quoted value ends at the first quotation mark, so none can hold one.
  if (challenge.realm.find('"') != std::string::npos || challenge.nonce.find('"') != std::string::npos)
    __builtin_trap();
  if (challenge.realm.size() > size || challenge.nonce.size() > size) __builtin_trap();
  const std::string line = webapi::BuildDigestAuthorization(block, "/LAPI/V1.0/System", "PUT", "admin", "pw", 7);
  if (line.rfind("Authorization: Digest username=\"admin\", realm=\"", 0) != 0) __builtin_trap();

  // The same bytes as one WWW-Authenticate value for the ONVIF client's parameter parser.
  webapi::DigestOffer offer;
  if (webapi::ParseDigestOffer(block, offer)) {
    if (offer.nonce.empty() || offer.realm.size() > size || offer.nonce.size() > size) __builtin_trap();
    const std::string answer = webapi::DigestAnswer(offer, "POST", "/onvif/device_service", "admin", "pw", 1);
    if (answer.rfind("Digest username=\"admin\", realm=\"", 0) != 0) __builtin_trap();
  }
  return 0;
}
