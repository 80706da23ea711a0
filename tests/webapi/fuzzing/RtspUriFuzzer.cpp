// libFuzzer target: a stream URI as a camera's GetStreamUri reply gives it, through the rules that
// split out, hide and drop its user information and read its host and port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "httpauth/RtspUri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  using webapi::RtspUri;
  RtspUri::Redact(uri);
  // The URI without its user information is never longer than the URI.
  if (RtspUri::WithoutUserInfo(uri).size() > uri.size()) __builtin_trap();
  std::string user;
  std::string password;
  RtspUri::UserInfo(uri, user, password);
  RtspUri::Host(uri);
  RtspUri::Port(uri);
  return 0;
}
