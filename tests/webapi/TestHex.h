/*
 * Converts between byte sequences and lowercase hexadecimal text; the container overload of ToHex
 * passes its storage to the pointer overload, which does the encoding.
 */
#pragma once
// Small helpers shared by the web-API tests: hexadecimal vectors to bytes and back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace webapi_test {

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Setting bit 0x20 folds upper case to lower, so 'F' gives 'f' - 'a' + 10 = 15. Nothing checks
  // the input: callers must pass hex digits only.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // A trailing odd digit is dropped: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return bytes;
}

inline std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

template <typename Container>
std::string ToHex(const Container& bytes) {
  return ToHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace webapi_test
