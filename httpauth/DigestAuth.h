#pragma once
// HTTP Digest (RFC 2617, qop "auth", MD5) and Basic authorization lines for the camera web-API clients,
// and the Digest answer of the ONVIF client (RFC 7616: opaque, stale, MD5 or SHA-256), which reads the
// challenge parameter by parameter and answers any method with the nonce count its caller keeps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace webapi {

// 32 lowercase hexadecimal digits of an MD5 digest and a closing zero.
using HexDigest = std::array<char, 33>;

// The two callers' spellings of the nonce count and the client nonce.
enum class DigestForm {
  Adapter,  // RaySharp and Uniview adapters: nc "%08x", 29 fixed digits + "%03d"
  Lapi,     // LAPI HTTP client: nc "%08d", 30 fixed digits + "%02d"
};

// realm and nonce of a Digest challenge (empty when the challenge does not give them).
struct DigestChallenge {
  std::string realm;
  std::string nonce;
};

// Finds the first realm="..." and the first nonce="..." anywhere in a reply's header block.
DigestChallenge ParseDigestChallenge(std::string_view headerBlock);
// MD5 hex of "user:realm:password".
HexDigest DigestHA1(std::string_view user, std::string_view realm, std::string_view password);
// MD5 hex of "method:uri".
HexDigest DigestHA2(std::string_view method, std::string_view uri);
// MD5 hex of "HA1:nonce:nc:cnonce:auth:HA2".
HexDigest DigestResponse(std::string_view ha1, std::string_view nonce, std::string_view nc, std::string_view cnonce,
                         std::string_view ha2);
// The nonce count text for a counter value in the caller's form.
std::string DigestNonceCount(std::int32_t counter, DigestForm form);
// The client nonce for a counter value: this process's fixed digits followed by the counter.
std::string DigestClientNonce(std::int32_t counter, DigestForm form);
// The whole "Authorization: Digest ..." line (no line end) answering the challenge in headerBlock.
std::string BuildDigestAuthorization(std::string_view headerBlock, std::string_view uri, std::string_view method,
                                     std::string_view user, std::string_view password, std::int32_t counter,
                                     DigestForm form = DigestForm::Adapter);
// "Authorization: Basic <base64 of user:password>" (no line end).
std::string BuildBasicAuthorization(std::string_view user, std::string_view password);
// The Authorization header value of Basic (without "Authorization: "): "Basic <base64 of user:password>".
std::string BasicAnswer(std::string_view user, std::string_view password);
// true for a WWW-Authenticate value of the Basic scheme ("Basic realm=...", the name in any case)
bool OffersBasic(std::string_view headerValue);

// Hash function named by a challenge's algorithm parameter.
enum class DigestAlgorithm {
  Md5,     // "MD5" or no algorithm parameter (RFC 2617)
  Sha256,  // "SHA-256" (RFC 7616), offered by newer cameras beside or instead of MD5
};

// One Digest challenge (the value of one WWW-Authenticate header), parameter by parameter.
struct DigestOffer {
  std::string realm;
  std::string nonce;
  std::string opaque;  // returned unchanged when the challenge gave one
  bool hasOpaque = false;
  DigestAlgorithm algorithm = DigestAlgorithm::Md5;
  bool qopAuth = false;  // qop lists "auth"; without qop the answer is the RFC 2069 form (no nc)
  bool stale = false;    // stale=true: the nonce expired while the credentials were right
};

// Reads one WWW-Authenticate value ("Digest realm=..., nonce=..., ..."), quoted or token values, names
// without regard to case. False when it is no Digest challenge this client can answer: another
// scheme, no nonce, an unknown or "-sess" algorithm, or a qop list without "auth".
bool ParseDigestOffer(std::string_view headerValue, DigestOffer& offer);
// Of several challenges of one reply, the one to answer: SHA-256 before MD5, else the first.
// False when none can be answered.
bool ChooseDigestOffer(const std::string* values, std::size_t count, DigestOffer& offer);
// The Authorization header value (without "Authorization: ") answering offer for method and uri,
// with nonce count nc (the caller counts per nonce, from 1) and the client nonce cnonce (empty: a
// fresh random one, as every real answer takes; a given one reproduces published examples).
std::string DigestAnswer(const DigestOffer& offer, std::string_view method, std::string_view uri, std::string_view user,
                         std::string_view password, std::uint32_t nc, std::string_view cnonce = {});

}  // namespace webapi
