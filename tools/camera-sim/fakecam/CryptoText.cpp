/*
 * Thin wrappers over OpenSSL that use std::string as a container for both text and raw bytes.
 * Failure shows in the result, as an empty string or false, and nothing is thrown for it, so
 * callers must check for that.
 */
#include "tools/camera-sim/fakecam/CryptoText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace fakecam::crypto {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(const unsigned char* data, size_t length) {
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kHexDigits[data[i] >> 4]);
    out.push_back(kHexDigits[data[i] & 0x0F]);
  }
  return out;
}

// Returns raw bytes, 16 for MD5 and 20 for SHA-1. If OpenSSL fails the result is empty, and Md5Hex
// then returns an empty text too.
std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), length);
}
}  // namespace

std::string Md5Hex(std::string_view data) {
  const std::string raw = Digest(EVP_md5(), data);
  return ToHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string Sha1(std::string_view data) { return Digest(EVP_sha1(), data); }

std::string Base64Encode(std::string_view data) {
  // Four characters for each started group of three bytes, plus the terminating zero
  // EVP_EncodeBlock writes: 5 bytes need 8 + 1. The returned length leaves that zero out.
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  const int length =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length));
}

bool Base64Decode(std::string_view text, std::string& out) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact.push_back(c);
  // Checked after whitespace is dropped, so line-wrapped text is accepted. An empty text passes
  // and decodes to an empty result.
  if (compact.size() % 4 != 0) return false;
  std::vector<unsigned char> buffer(compact.size() / 4 * 3 + 1);
  const int length = EVP_DecodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                                     static_cast<int>(compact.size()));
  if (length < 0) return false;
  // "TQ==" decodes to 3 bytes; its two padding signs take off 2, leaving the single byte "M".
  size_t size = static_cast<size_t>(length);
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (size_t i = compact.size(); i > 0 && compact[i - 1] == '=' && size > 0; --i) --size;
  out.assign(reinterpret_cast<const char*>(buffer.data()), size);
  return true;
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return {};
  return ToHex(raw.data(), raw.size());
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both sides; texts
  // of different length therefore return at once.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace fakecam::crypto
