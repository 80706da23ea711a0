/*
 * Splits RTSP URIs by plain text search, without validating them. The public functions first
 * locate the authority, the part between "://" and the next slash, question mark or hash, and then
 * cut it at its last '@' into user information and host with port. Nothing is kept between calls,
 * so they can run in any order and on any thread. A string without "://" is no error: it comes
 * back unchanged, or as no user, an empty host or the default port.
 */
#include "rtspclient/RtspUri.h"

#include <charconv>

namespace rtspclient {

namespace {
constexpr std::string_view kSchemeEnd = "://";   // separates the scheme from the authority
constexpr std::string_view kRedacted = "***";    // what a log shows in place of user information
constexpr int kDefaultRtspPort = 554;            // RFC 2326 default port
constexpr int kHexBase = 16;                     // base of percent escapes

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the percent sign; anything else is copied as it stands,
    // so "%41" gives "A" while "%4" and "%zz" stay unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * kHexBase + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}
}  // namespace

bool RtspUri::Authority(std::string_view uri, size_t& begin, size_t& end) {
  const size_t scheme = uri.find(kSchemeEnd);
  if (scheme == std::string_view::npos) return false;
  begin = scheme + kSchemeEnd.size();
  end = uri.find_first_of("/?#", begin);
  if (end == std::string_view::npos) end = uri.size();
  return true;
}

std::string RtspUri::Redact(std::string_view uri) {
  size_t begin = 0;
  size_t end = 0;
  if (!Authority(uri, begin, end)) return std::string(uri);
  const size_t at = uri.substr(begin, end - begin).rfind('@');
  if (at == std::string_view::npos) return std::string(uri);
  std::string out(uri.substr(0, begin));
  out.append(kRedacted).append(uri.substr(begin + at));
  return out;
}

std::string RtspUri::WithoutUserInfo(std::string_view uri) {
  size_t begin = 0;
  size_t end = 0;
  if (!Authority(uri, begin, end)) return std::string(uri);
  const size_t at = uri.substr(begin, end - begin).rfind('@');
  if (at == std::string_view::npos) return std::string(uri);
  std::string out(uri.substr(0, begin));
  out.append(uri.substr(begin + at + 1));
  return out;
}

bool RtspUri::UserInfo(std::string_view uri, std::string& user, std::string& password) {
  size_t begin = 0;
  size_t end = 0;
  if (!Authority(uri, begin, end)) return false;
  const std::string_view authority = uri.substr(begin, end - begin);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return false;
  const std::string_view info = authority.substr(0, at);
  // Split at the first colon and decode afterwards: later colons belong to the password, and an
  // escaped colon (%3A) in the user does not split. Without a colon the whole text is the user.
  const size_t colon = info.find(':');
  user = PercentDecode(info.substr(0, colon));
  password = colon == std::string_view::npos ? std::string() : PercentDecode(info.substr(colon + 1));
  return true;
}

std::string RtspUri::Host(std::string_view uri) {
  size_t begin = 0;
  size_t end = 0;
  if (!Authority(uri, begin, end)) return {};
  std::string_view authority = uri.substr(begin, end - begin);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    // For "[::1]:554" the closing bracket is at 4, so three characters from 1 give "::1".
    return close == std::string_view::npos ? std::string() : std::string(authority.substr(1, close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

int RtspUri::Port(std::string_view uri) {
  size_t begin = 0;
  size_t end = 0;
  if (!Authority(uri, begin, end)) return kDefaultRtspPort;
  std::string_view authority = uri.substr(begin, end - begin);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // A colon before the closing bracket belongs to an IPv6 address: "[::1]" names no port.
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
    return kDefaultRtspPort;
  }
  int port = 0;
  const std::string_view digits = authority.substr(colon + 1);
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The digits must fill the rest of the authority: "", "554x", "0" and numbers too large for int
  // all give the default.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || port <= 0) {
    return kDefaultRtspPort;
  }
  return port;
}

}  // namespace rtspclient
