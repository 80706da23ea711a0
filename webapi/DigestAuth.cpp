/*
 * Builds the Authorization header line for an HTTP request, either as a Digest answer to a
 * camera's challenge or as Basic credentials. For Digest, the realm and nonce are cut out of the
 * reply's header block, hashed with the credentials, method and uri, and written out beside the
 * resulting response. The caller's counter feeds both the nonce count and the end of the client
 * nonce, and the chosen form decides how each is printed. The only state kept between calls is the
 * random start of the client nonce.
 */
#include "webapi/DigestAuth.h"

#include <cstdio>
#include <random>

#include "webapi/HttpEncoding.h"
#include "webapi/MD5.h"

namespace webapi {
namespace {

// Longest fixed part of a client nonce (the LAPI form); the adapter form uses one digit fewer.
constexpr std::size_t kMaxFixedNonceDigits = 30;
// Room for a formatted nonce count or counter suffix ("%08x" of any 32-bit value, "%d" with sign).
constexpr std::size_t kCounterTextBytes = 16;

struct DigestFormat {
    const char* nonceCountFormat;  // printf format of nc
    // Must not exceed kMaxFixedNonceDigits, or substr would silently give a shorter nonce.
    std::size_t fixedDigits;       // fixed hexadecimal digits at the start of the client nonce
    const char* counterFormat;     // printf format of the counter at the end of the client nonce
};

// Indexed by DigestForm.
constexpr DigestFormat kFormats[] = {
    {"%08x", 29, "%03d"},  // Adapter
    {"%08d", 30, "%02d"},  // Lapi
};

// The enumerator's value is the array index, so kFormats must keep the order of DigestForm.
const DigestFormat& FormatOf(DigestForm form) { return kFormats[static_cast<int>(form)]; }

// The fixed client-nonce digits: drawn at random once per process, then the same for every answer.
const std::string& FixedNonceDigits() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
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

// Leaves out the array's last element, which is not a hex digit and would change any hash taken
// over the view.
std::string_view View(const HexDigest& hex) { return {hex.data(), hex.size() - 1}; }

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    bool first = true;
    for (std::string_view part : parts) {
        // A flag rather than a test for empty text, so an empty first part keeps its colon: "" and
        // "pw" give ":pw".
        if (!first) text += ':';
        text += part;
        first = false;
    }
    return text;
}

// Returns the text between the member's opening quote and the next quote; a missing member or an
// unclosed quote gives an empty string.
std::string QuotedValue(std::string_view block, std::string_view memberWithQuote) {
    const std::size_t start = block.find(memberWithQuote);
    if (start == std::string_view::npos) return {};
    const std::size_t valueStart = start + memberWithQuote.size();
    const std::size_t end = block.find('"', valueStart);
    if (end == std::string_view::npos) return {};
    return std::string(block.substr(valueStart, end - valueStart));
}

// The longest results, 8 hex digits or the 11 characters of "-2147483648", fit the buffer with
// their zero.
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
    // The "auth" hashed here must match the qop=auth written into the header line, or the camera
    // computes a different response.
    return HexOf(Join({ha1, nonce, nc, cnonce, "auth", ha2}));
}

std::string DigestNonceCount(std::int32_t counter, DigestForm form) {
    // Counter 10 gives "0000000a" in the Adapter form and "00000010" in the Lapi form.
    return Formatted(FormatOf(form).nonceCountFormat, counter);
}

std::string DigestClientNonce(std::int32_t counter, DigestForm form) {
    const DigestFormat& format = FormatOf(form);
    // Both forms come to 32 characters for small counters: with counter 1, 29 digits plus "001" or
    // 30 plus "01".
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
    // Hashes the same nc and cnonce strings that are sent below, since the camera repeats the
    // calculation from the header's values.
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
    return "Authorization: Basic " + Base64Encode(Join({user, password}));
}

}  // namespace webapi
