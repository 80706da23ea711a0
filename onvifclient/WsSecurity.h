// WS-Security UsernameToken with PasswordDigest (never PasswordText).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace onvif {

class WsSecurity {
 public:
  // Base64(SHA-1(nonce + created + password)); nonce is the raw (decoded) nonce bytes.
  static std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);
  static std::string Base64(std::string_view bytes);  // standard alphabet with padding
  // "YYYY-MM-DDTHH:MM:SSZ" of the given UTC seconds.
  static std::string CreatedText(std::time_t utcSeconds);
  // The <wsse:Security> header block: random 16-byte nonce, Created = now + the camera clock offset.
  static std::string HeaderBlock(std::string_view userName, std::string_view password, std::int64_t clockOffsetSeconds);
  // Same with a given nonce and Created text (for checks against known vectors).
  static std::string HeaderBlock(std::string_view userName, std::string_view password, std::string_view nonce,
                                 std::string_view created);
};

}  // namespace onvif
