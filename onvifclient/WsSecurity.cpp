/*
 * Builds the WS-Security header that proves knowledge of the password without sending it. One
 * HeaderBlock overload draws a nonce and takes the time, then hands both to the other, which
 * derives its text from its arguments alone. The receiver recomputes the digest from the
 * transmitted nonce and Created, so the values hashed and the values written must be the same.
 */
#include "onvifclient/WsSecurity.h"

#include <array>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "onvifclient/SoapEnvelope.h"

namespace onvif {

namespace {
constexpr std::size_t kNonceBytes = 16;  // WS-Security recommends at least 16 random bytes per nonce
constexpr std::string_view kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr std::string_view kBase64Encoding =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
}  // namespace

std::string WsSecurity::Base64(std::string_view bytes) {
  // Four characters for every started group of three bytes, plus the null that EVP_EncodeBlock
  // appends. A 20-byte SHA-1 digest needs 4 * 7 + 1 = 29 bytes, and the returned length of 28
  // leaves the null out.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int length =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string WsSecurity::PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
  std::string input;
  // Reserving the full size keeps the appends from reallocating, which would leave partial copies
  // of the password in freed memory.
  input.reserve(nonce.size() + created.size() + password.size());
  // The digest depends on this order and on the raw nonce bytes, not on their Base64 text.
  input.append(nonce).append(created).append(password);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
  // The joined text contains the password, so it is wiped before the string releases its memory.
  OPENSSL_cleanse(input.data(), input.size());
  return Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string WsSecurity::CreatedText(std::time_t utcSeconds) {
  std::tm tm{};
  gmtime_r(&utcSeconds, &tm);
  // The text takes 20 characters for a four-digit year, for example "1970-01-01T00:00:00Z" for 0.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string WsSecurity::HeaderBlock(std::string_view userName, std::string_view password,
                                    std::int64_t clockOffsetSeconds) {
  std::array<unsigned char, kNonceBytes> nonce{};
  // Without random bytes the result is an empty string, not a header with a predictable nonce.
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return {};
  // Cameras judge Created by their own clock: for one running two minutes behind, an offset of
  // -120 makes the time match.
  const std::string created = CreatedText(std::time(nullptr) + static_cast<std::time_t>(clockOffsetSeconds));
  return HeaderBlock(userName, password, std::string_view(reinterpret_cast<const char*>(nonce.data()), nonce.size()),
                     created);
}

std::string WsSecurity::HeaderBlock(std::string_view userName, std::string_view password, std::string_view nonce,
                                    std::string_view created) {
  // The prefixes s, wsse and wsu are not declared here, so the surrounding envelope must declare
  // them.
  std::string out = "<wsse:Security s:mustUnderstand=\"1\"><wsse:UsernameToken>";
  // A user name may contain "&" or "<"; the Base64 texts below hold no character that needs
  // escaping.
  out += "<wsse:Username>" + SoapEnvelope::Escape(userName) + "</wsse:Username>";
  out += "<wsse:Password Type=\"" + std::string(kDigestType) + "\">" + PasswordDigest(nonce, created, password) +
         "</wsse:Password>";
  out += "<wsse:Nonce EncodingType=\"" + std::string(kBase64Encoding) + "\">" + Base64(nonce) + "</wsse:Nonce>";
  out += "<wsu:Created>" + SoapEnvelope::Escape(created) + "</wsu:Created>";
  out += "</wsse:UsernameToken></wsse:Security>";
  return out;
}

}  // namespace onvif
