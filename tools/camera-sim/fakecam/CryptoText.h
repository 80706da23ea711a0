// Hashes, Base64 and random texts the camera's authentication checks need (OpenSSL underneath).
#pragma once

#include <string>
#include <string_view>

namespace fakecam::crypto {

std::string Md5Hex(std::string_view data);                        // lower-case hexadecimal MD5
std::string Sha1(std::string_view data);                          // 20 raw bytes
std::string Base64Encode(std::string_view data);                  // standard alphabet, padded, no line breaks
bool Base64Decode(std::string_view text, std::string& out);       // false on a malformed text
std::string RandomHex(size_t bytes);                              // 2 * bytes hexadecimal characters
bool ConstantTimeEquals(std::string_view a, std::string_view b);  // no early exit on the first difference

}  // namespace fakecam::crypto
