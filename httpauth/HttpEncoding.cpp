/*
 * Turns bytes into the Base64, hexadecimal and percent-encoded texts that HTTP headers and URLs
 * carry, and hexadecimal text back into bytes. The Base64 functions end in one shared loop and
 * differ in the alphabet they hand it. The string form of the hex writer allocates and lets the
 * pointer form do the work. Nothing is kept between calls.
 */
#include "httpauth/HttpEncoding.h"

namespace webapi {
namespace {

// Characters of a Base64 alphabet: one per six bits.
constexpr std::size_t kBase64AlphabetSize = 64;
// Fills a Base64 group whose input ran short.
constexpr char kBase64Pad = '=';
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

std::string Base64Over(const void* bytes, std::size_t length, std::string_view alphabet) {
  if (bytes == nullptr || alphabet.size() != kBase64AlphabetSize) return {};
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  std::string out;
  // Each started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    // Bytes past the end count as zero bits. The single byte 0x4D gives group 0x4D0000, so indexes
    // 19 and 16 and then two pads: "TQ==".
    const std::uint32_t group = std::uint32_t(in[i]) << 16 | (left > 1 ? std::uint32_t(in[i + 1]) << 8 : 0) |
                                (left > 2 ? std::uint32_t(in[i + 2]) : 0);
    out += alphabet[(group >> 18) & 0x3F];
    out += alphabet[(group >> 12) & 0x3F];
    out += left > 1 ? alphabet[(group >> 6) & 0x3F] : kBase64Pad;
    out += left > 2 ? alphabet[group & 0x3F] : kBase64Pad;
  }
  return out;
}

}  // namespace

std::string Base64Encode(const void* bytes, std::size_t length) {
  return Base64Over(bytes, length, kBase64StandardAlphabet);
}

std::string Base64Encode(std::string_view text, std::string_view alphabet) {
  return Base64Over(text.data() != nullptr ? text.data() : "", text.size(), alphabet);
}

void BytesToHex(const std::uint8_t* bytes, std::size_t n, char* out) {
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kLowerHex[bytes[i] >> 4];
    out[2 * i + 1] = kLowerHex[bytes[i] & 0x0F];
  }
  out[2 * n] = '\0';
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
  // One character more than the digits need, because the pointer form also writes a closing zero;
  // pop_back drops it again.
  std::string out(2 * bytes.size() + 1, '\0');
  BytesToHex(bytes.data(), bytes.size(), out.data());
  out.pop_back();
  return out;
}

std::size_t HexToBytes(std::span<std::uint8_t> out, std::string_view hex) {
  std::size_t n = 0;
  // A pair needs both its digits, so an odd last one stays unread: "abc" writes the single byte
  // 0xAB.
  for (; n < out.size() && 2 * n + 1 < hex.size(); ++n)
    out[n] = std::uint8_t(HexValue(hex[2 * n]) << 4 | HexValue(hex[2 * n + 1]));
  return n;
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that a byte from 0x80 up shifts down to an index of 8 to 15 and not to a
    // negative one.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace webapi
