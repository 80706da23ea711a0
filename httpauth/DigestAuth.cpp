/*
 * Builds the HTTP Authorization values that answer a server's Basic or Digest challenge. Digest
 * has two paths over the same joining and hashing helpers. BuildDigestAuthorization searches a
 * header block for realm and nonce and answers with MD5 and a client nonce whose leading digits
 * stay fixed for the process. ParseDigestOffer and ChooseDigestOffer instead read whole challenges
 * into a DigestOffer, which DigestAnswer turns into an MD5 or SHA-256 answer. Method and uri go
 * into the hash on both paths, so they must be those of the request actually sent.
 */
#include "httpauth/DigestAuth.h"

#include <openssl/evp.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "httpauth/HttpEncoding.h"
#include "httpauth/MD5.h"

namespace webapi {
namespace {

// Longest fixed part of a client nonce (the LAPI form); the adapter form uses one digit fewer.
constexpr std::size_t kMaxFixedNonceDigits = 30;
// Room for a formatted nonce count or counter suffix ("%08x" of any 32-bit value, "%d" with sign).
constexpr std::size_t kCounterTextBytes = 16;

// The forms differ in how they print the same counter: 10 becomes nc "0000000a" in the Adapter
// form and "00000010" in the Lapi form.
struct DigestFormat {
  const char* nonceCountFormat;  // printf format of nc
  std::size_t fixedDigits;       // fixed hexadecimal digits at the start of the client nonce
  const char* counterFormat;     // printf format of the counter at the end of the client nonce
};

// Indexed by DigestForm.
constexpr DigestFormat kFormats[] = {
    {"%08x", 29, "%03d"},  // Adapter
    {"%08d", 30, "%02d"},  // Lapi
};

// The enumerator's value is the row number, so reordering either the enum or the table changes
// what is sent.
const DigestFormat& FormatOf(DigestForm form) { return kFormats[static_cast<int>(form)]; }

// The fixed client-nonce digits: drawn at random once per process, then the same for every answer.
const std::string& FixedNonceDigits() {
  // Drawn at the longest length; each form takes a prefix, so the Adapter digits are the first 29
  // of the Lapi ones.
  static const std::string digits = [] {
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string text;
    for (std::size_t i = 0; i < kMaxFixedNonceDigits; ++i) text += "0123456789abcdef"[nibble(device)];
    return text;
  }();
  return digits;
}

HexDigest HexOf(std::string_view text) {
  const Md5Digest digest = Md5Of(text);
  HexDigest hex;
  BytesToHex(digest.data(), digest.size(), hex.data());
  return hex;
}

// The last place of the array is the terminating NUL, which must stay out of hashed and sent text.
// The view points into hex, so the digest has to outlive it.
std::string_view View(const HexDigest& hex) { return {hex.data(), hex.size() - 1}; }

// Puts a colon between parts even when one is empty: "a", "" and "b" give "a::b", so the fields
// keep their positions in the hash input.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) text += ':';
    text += part;
    first = false;
  }
  return text;
}

// memberWithQuote carries the equals sign and opening quote, as in realm=", so the value starts
// right after the match. The search is case-sensitive and takes the first match; a missing member
// or closing quote gives an empty string.
std::string QuotedValue(std::string_view block, std::string_view memberWithQuote) {
  const std::size_t start = block.find(memberWithQuote);
  if (start == std::string_view::npos) return {};
  const std::size_t valueStart = start + memberWithQuote.size();
  const std::size_t end = block.find('"', valueStart);
  if (end == std::string_view::npos) return {};
  return std::string(block.substr(valueStart, end - valueStart));
}

// Bytes of the random client nonce of an RFC 7616 answer (sent as twice as many hex digits).
constexpr std::size_t kClientNonceBytes = 16;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because the views need not end in a NUL and strncasecmp may read up
  // to the given length of both.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Lowercase hexadecimal digest of text under the challenge's algorithm.
std::string HashHex(DigestAlgorithm algorithm, std::string_view text) {
  if (algorithm == DigestAlgorithm::Md5) return std::string(View(HexOf(text)));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest returns 1 on success and sets length to the bytes written, 32 for SHA-256, which
  // makes 64 hex digits. A failure gives an empty string.
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return BytesToHex(std::span<const std::uint8_t>(digest, length));
}

std::string RandomClientNonce() {
  // One generator per thread needs no lock, and it is seeded only on the thread's first call.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint8_t bytes[kClientNonceBytes];
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return BytesToHex(std::span<const std::uint8_t>(bytes, sizeof bytes));
}

// Reads the next "name=value" of a challenge from pos; values quoted (backslash escapes) or tokens.
// False at the end of the text or at a bare word, which begins another scheme's challenge.
bool NextParameter(std::string_view text, std::size_t& pos, std::string_view& name, std::string& value) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\t')) ++pos;
  const std::size_t nameStart = pos;
  while (pos < text.size() && text[pos] != '=' && text[pos] != ' ' && text[pos] != ',') ++pos;
  if (pos >= text.size() || text[pos] != '=' || pos == nameStart) return false;
  // name is a view into text and is valid only as long as that text, while value is a copy because
  // its escapes are removed.
  name = text.substr(nameStart, pos - nameStart);
  ++pos;
  value.clear();
  if (pos < text.size() && text[pos] == '"') {
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
      // Stepping over the backslash keeps an escaped quote from ending the loop: "a\"b" is read as
      // a"b.
      if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
      value.push_back(text[pos]);
    }
    if (pos >= text.size()) return false;  // unterminated quote
    ++pos;
  } else {
    const std::size_t end = text.find(',', pos);
    const std::string_view token = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    // For a token of blanks only, find_last_not_of returns npos, and adding 1 wraps to 0, which
    // gives an empty value.
    value.assign(token.substr(0, token.find_last_not_of(" \t") + 1));
    // pos is left on the comma, which the next call skips.
    pos = end == std::string_view::npos ? text.size() : end;
  }
  return true;
}

// True when a comma-separated qop list names "auth" (not only "auth-int").
bool ListsAuth(std::string_view list) {
  std::size_t pos = 0;
  // The last item ends at list.size(), so pos then becomes size + 1 and the loop stops. In
  // "auth-int,auth" the first item runs from 0 to 8 and fails the whole-item comparison; the
  // second starts at 9 and matches.
  while (pos <= list.size()) {
    const std::size_t end = std::min(list.find(',', pos), list.size());
    std::string_view item = list.substr(pos, end - pos);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (EqualsNoCase(item, "auth")) return true;
    pos = end + 1;
  }
  return false;
}

std::string Formatted(const char* format, std::int32_t counter) {
  char text[kCounterTextBytes];
  std::snprintf(text, sizeof text, format, counter);
  return text;
}

}  // namespace

DigestChallenge ParseDigestChallenge(std::string_view headerBlock) {
  return {QuotedValue(headerBlock, "realm=\""), QuotedValue(headerBlock, "nonce=\"")};
}

HexDigest DigestHA1(std::string_view user, std::string_view realm, std::string_view password) {
  return HexOf(Join({user, realm, password}));
}

HexDigest DigestHA2(std::string_view method, std::string_view uri) { return HexOf(Join({method, uri})); }

HexDigest DigestResponse(std::string_view ha1, std::string_view nonce, std::string_view nc, std::string_view cnonce,
                         std::string_view ha2) {
  // The "auth" hashed here has to agree with the qop=auth that BuildDigestAuthorization writes
  // into the line.
  return HexOf(Join({ha1, nonce, nc, cnonce, "auth", ha2}));
}

std::string DigestNonceCount(std::int32_t counter, DigestForm form) {
  return Formatted(FormatOf(form).nonceCountFormat, counter);
}

std::string DigestClientNonce(std::int32_t counter, DigestForm form) {
  const DigestFormat& format = FormatOf(form);
  // Counter 7 gives 29 digits and "007", or 30 digits and "07": 32 characters either way while the
  // counter fits its width.
  return FixedNonceDigits().substr(0, format.fixedDigits) + Formatted(format.counterFormat, counter);
}

std::string BuildDigestAuthorization(std::string_view headerBlock, std::string_view uri, std::string_view method,
                                     std::string_view user, std::string_view password, std::int32_t counter,
                                     DigestForm form) {
  const DigestChallenge challenge = ParseDigestChallenge(headerBlock);
  const HexDigest ha1 = DigestHA1(user, challenge.realm, password);
  const HexDigest ha2 = DigestHA2(method, uri);
  const std::string nc = DigestNonceCount(counter, form);
  const std::string cnonce = DigestClientNonce(counter, form);
  // The server repeats this hash from the nc and cnonce it receives, so the very strings hashed
  // here are the ones written below.
  const HexDigest response = DigestResponse(View(ha1), challenge.nonce, nc, cnonce, View(ha2));

  std::string line = "Authorization: Digest username=\"";
  line.append(user).append("\", realm=\"").append(challenge.realm);
  line.append("\", nonce=\"").append(challenge.nonce);
  line.append("\", uri=\"").append(uri).append("\"");
  line.append(",algorithm=MD5,");
  line.append(" response=\"").append(View(response)).append("\"");
  line.append(", qop=auth, nc=").append(nc);
  line.append(", cnonce=\"").append(cnonce).append("\"");
  return line;
}

std::string BuildBasicAuthorization(std::string_view user, std::string_view password) {
  // This is the whole header line with its name, where BasicAnswer gives the value alone.
  return "Authorization: " + BasicAnswer(user, password);
}

std::string BasicAnswer(std::string_view user, std::string_view password) {
  return "Basic " + Base64Encode(Join({user, password}));
}

bool OffersBasic(std::string_view headerValue) {
  constexpr std::string_view kScheme = "Basic";
  // Only the first five characters are compared, so whatever follows the scheme name plays no
  // part.
  return headerValue.size() >= kScheme.size() && EqualsNoCase(headerValue.substr(0, kScheme.size()), kScheme);
}

bool ParseDigestOffer(std::string_view headerValue, DigestOffer& offer) {
  // ChooseDigestOffer reuses one candidate for all its values, so fields of an earlier challenge
  // must not carry over.
  offer = DigestOffer{};
  constexpr std::string_view kScheme = "Digest";
  // Requiring more than the scheme's length keeps the index of the following space in range: a
  // bare "Digest" is refused before it is read.
  if (headerValue.size() <= kScheme.size() || !EqualsNoCase(headerValue.substr(0, kScheme.size()), kScheme) ||
      headerValue[kScheme.size()] != ' ')
    return false;
  bool qopGiven = false;
  // A challenge without an algorithm keeps the DigestOffer default; only a named one other than
  // MD5 or SHA-256 turns this false.
  bool algorithmKnown = true;
  std::size_t pos = kScheme.size();
  std::string_view name;
  std::string value;
  while (NextParameter(headerValue, pos, name, value)) {
    if (EqualsNoCase(name, "realm")) {
      offer.realm = value;
    } else if (EqualsNoCase(name, "nonce")) {
      offer.nonce = value;
    } else if (EqualsNoCase(name, "opaque")) {
      offer.opaque = value;
      offer.hasOpaque = true;
    } else if (EqualsNoCase(name, "stale")) {
      offer.stale = EqualsNoCase(value, "true");
    } else if (EqualsNoCase(name, "qop")) {
      qopGiven = true;
      offer.qopAuth = ListsAuth(value);
    } else if (EqualsNoCase(name, "algorithm")) {
      if (EqualsNoCase(value, "MD5"))
        offer.algorithm = DigestAlgorithm::Md5;
      else if (EqualsNoCase(value, "SHA-256"))
        offer.algorithm = DigestAlgorithm::Sha256;
      else
        algorithmKnown = false;
    }
  }
  // A challenge without qop is accepted and later answered without nc and cnonce, but one offering
  // only "auth-int" is refused. Parameters read before the loop stopped still count, so the nonce
  // must come before any bare word.
  return !offer.nonce.empty() && algorithmKnown && (!qopGiven || offer.qopAuth);
}

bool ChooseDigestOffer(const std::string* values, std::size_t count, DigestOffer& offer) {
  bool found = false;
  DigestOffer candidate;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ParseDigestOffer(values[i], candidate)) continue;
    // The first usable offer is taken and only SHA-256 displaces another algorithm: MD5, SHA-256,
    // MD5 yields the second. When no value is usable, offer is left untouched.
    if (!found || (candidate.algorithm == DigestAlgorithm::Sha256 && offer.algorithm != DigestAlgorithm::Sha256))
      offer = candidate;
    found = true;
  }
  return found;
}

// Expects an offer that ParseDigestOffer accepted. The caller supplies nc and has to raise it for
// each request that reuses the same nonce, since a server may refuse a repeated count.
std::string DigestAnswer(const DigestOffer& offer, std::string_view method, std::string_view uri, std::string_view user,
                         std::string_view password, std::uint32_t nc, std::string_view givenClientNonce) {
  const std::string ha1 = HashHex(offer.algorithm, Join({user, offer.realm, password}));
  const std::string ha2 = HashHex(offer.algorithm, Join({method, uri}));
  char ncText[kCounterTextBytes];
  std::snprintf(ncText, sizeof ncText, "%08x", nc);
  // Without qop the client nonce is neither hashed nor sent. A given one makes the answer
  // repeatable; otherwise each call draws a new one.
  const std::string cnonce = !offer.qopAuth             ? std::string()
                             : givenClientNonce.empty() ? RandomClientNonce()
                                                        : std::string(givenClientNonce);
  const std::string response = offer.qopAuth
                                   ? HashHex(offer.algorithm, Join({ha1, offer.nonce, ncText, cnonce, "auth", ha2}))
                                   : HashHex(offer.algorithm, Join({ha1, offer.nonce, ha2}));
  std::string value = "Digest username=\"";
  value.append(user).append("\", realm=\"").append(offer.realm);
  value.append("\", nonce=\"").append(offer.nonce);
  value.append("\", uri=\"").append(uri);
  value.append("\", algorithm=").append(offer.algorithm == DigestAlgorithm::Sha256 ? "SHA-256" : "MD5");
  value.append(", response=\"").append(response).append("\"");
  // The server expects its opaque back unchanged, and hasOpaque lets even an empty one be
  // returned.
  if (offer.hasOpaque) value.append(", opaque=\"").append(offer.opaque).append("\"");
  if (offer.qopAuth) value.append(", qop=auth, nc=").append(ncText).append(", cnonce=\"").append(cnonce).append("\"");
  return value;
}

}  // namespace webapi
