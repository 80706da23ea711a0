#pragma once
// Base64, hexadecimal and URL encodings used by the camera web-API clients.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace webapi {

// RFC 4648 section 4: the standard Base64 alphabet.
inline constexpr std::string_view kBase64StandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks); a null pointer gives "".
std::string Base64Encode(const void* bytes, std::size_t length);
// Base64 of a text's bytes over a caller's 64-character alphabet, "=" padding; another length gives "".
std::string Base64Encode(std::string_view text, std::string_view alphabet);
// Base64 of a text's bytes.
inline std::string Base64Encode(std::string_view text) { return Base64Encode(text.data(), text.size()); }
// Writes 2n lowercase hexadecimal digits, high nibble first, then a zero; out holds 2n + 1 characters.
void BytesToHex(const std::uint8_t* bytes, std::size_t n, char* out);
// Lowercase hexadecimal text of the bytes.
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// Reads pairs of hexadecimal digits (either case) into out, high nibble first; stops at the end of
// out or of the text and returns the bytes written. A non-digit character counts as 0.
std::size_t HexToBytes(std::span<std::uint8_t> out, std::string_view hex);
// Percent-encodes every byte except ASCII letters, digits and - _ . ~ (uppercase hex digits).
std::string UrlEncode(std::string_view text);

}  // namespace webapi
