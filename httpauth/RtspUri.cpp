#include "httpauth/RtspUri.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace webapi {

namespace {
constexpr std::string_view kSchemeEnd = "://";      // separates the scheme from the authority
constexpr std::string_view kAuthorityEnds = "/?#";  // what ends an authority (RFC 3986)
constexpr std::string_view kRedacted = "***";       // what a log shows in place of a secret
constexpr int kDefaultRtspPort = 554;               // RFC 2326 default port
constexpr int kHexBase = 16;                        // base of percent escapes
// Query parameters whose values a log hides: a name containing one of these (in any case) is
// taken for a credential. Cameras put "user=admin&password=..." or "usr=...&pwd=..." there.
constexpr std::array<std::string_view, 8> kCredentialNames = {"user",  "usr",  "pass",   "pwd",
                                                              "token", "auth", "secret", "key"};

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

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "host", "host:port", "[v6]" or "[v6]:port" with nothing else in it.
bool IsHostAndPort(std::string_view text) {
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    if (name.empty()) return false;
    for (char c : name) {
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-' && c != '_' && c != '~')
        return false;
    }
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  return rest.empty() || (rest.front() == ':' && AllDigits(rest.substr(1)));
}

bool IsCredentialName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : kCredentialNames) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// The query's credential-like values replaced; query is the text after "?" up to any "#".
std::string RedactQuery(std::string_view query) {
  std::string out;
  size_t begin = 0;
  while (begin <= query.size()) {
    size_t end = query.find_first_of("&;", begin);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view parameter = query.substr(begin, end - begin);
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && IsCredentialName(parameter.substr(0, equals))) {
      out.append(parameter.substr(0, equals + 1)).append(kRedacted);
    } else {
      out.append(parameter);
    }
    if (end < query.size()) out.push_back(query[end]);
    begin = end + 1;
  }
  return out;
}
}  // namespace

// A camera's password may hold an unencoded "/", "?", "#" or "@", so the first of "/?#" does not
// always end the authority. Readings, in this order:
// 1. the standard one: the first segment holds an "@" followed by a well-formed host[:port];
// 2. a first segment that is a well-formed host[:port] itself ("rtsp://10.0.0.5/a@b"): a later
//    "@" is user information only when a well-formed host and a path follow it
//    ("rtsp://admin:12/34@10.0.0.5/live");
// 3. otherwise ("rtsp://admin:ab/cd@10.0.0.5/live"): the last "@" before a well-formed host, or
//    without one the last "@" of all, so that a log rather hides too much than a password.
bool RtspUri::FindAuthority(std::string_view uri, Authority& authority) {
  const size_t scheme = uri.find(kSchemeEnd);
  if (scheme == std::string_view::npos) return false;
  authority.begin = scheme + kSchemeEnd.size();
  authority.hostBegin = authority.begin;
  authority.end = std::min(uri.find_first_of(kAuthorityEnds, authority.begin), uri.size());
  const size_t lastAt = uri.rfind('@');
  if (lastAt == std::string_view::npos || lastAt < authority.begin) return true;
  auto hostEndAfter = [&](size_t at) { return std::min(uri.find_first_of(kAuthorityEnds, at + 1), uri.size()); };
  auto hostFollows = [&](size_t at) { return IsHostAndPort(uri.substr(at + 1, hostEndAfter(at) - at - 1)); };
  auto takeUserInfoUpTo = [&](size_t at) {
    authority.hostBegin = at + 1;
    authority.end = hostEndAfter(at);
  };

  const std::string_view firstSegment = uri.substr(authority.begin, authority.end - authority.begin);
  const size_t firstAt = firstSegment.rfind('@');
  if (firstAt != std::string_view::npos && hostFollows(authority.begin + firstAt)) {
    takeUserInfoUpTo(authority.begin + firstAt);
    return true;
  }
  size_t at = lastAt;  // the last "@" before a well-formed host, else the last of all
  for (size_t candidate = lastAt; candidate != std::string_view::npos && candidate >= authority.begin;
       candidate = candidate == 0 ? std::string_view::npos : uri.rfind('@', candidate - 1)) {
    if (hostFollows(candidate)) {
      at = candidate;
      break;
    }
  }
  if (IsHostAndPort(firstSegment)) {
    const size_t hostEnd = hostEndAfter(at);
    if (!hostFollows(at) || hostEnd >= uri.size() || uri[hostEnd] != '/') return true;
  }
  takeUserInfoUpTo(at);
  return true;
}

std::string RtspUri::Redact(std::string_view uri) {
  Authority authority;
  if (!FindAuthority(uri, authority)) return std::string(uri);
  std::string out(uri.substr(0, authority.begin));
  if (authority.HasUserInfo()) out.append(kRedacted).append("@");
  out.append(uri.substr(authority.hostBegin, authority.end - authority.hostBegin));
  const std::string_view rest = uri.substr(authority.end);
  const size_t question = rest.find('?');
  if (question == std::string_view::npos) return out.append(rest);
  const size_t hash = rest.find('#', question);
  const size_t queryEnd = hash == std::string_view::npos ? rest.size() : hash;
  out.append(rest.substr(0, question + 1));
  out.append(RedactQuery(rest.substr(question + 1, queryEnd - question - 1)));
  return out.append(rest.substr(queryEnd));
}

std::string RtspUri::WithoutUserInfo(std::string_view uri) {
  Authority authority;
  if (!FindAuthority(uri, authority) || !authority.HasUserInfo()) return std::string(uri);
  std::string out(uri.substr(0, authority.begin));
  out.append(uri.substr(authority.hostBegin));
  return out;
}

bool RtspUri::UserInfo(std::string_view uri, std::string& user, std::string& password) {
  Authority authority;
  if (!FindAuthority(uri, authority) || !authority.HasUserInfo()) return false;
  const std::string_view info = uri.substr(authority.begin, authority.hostBegin - 1 - authority.begin);
  const size_t colon = info.find(':');
  user = PercentDecode(info.substr(0, colon));
  password = colon == std::string_view::npos ? std::string() : PercentDecode(info.substr(colon + 1));
  return true;
}

std::string RtspUri::Host(std::string_view uri) {
  Authority authority;
  if (!FindAuthority(uri, authority)) return {};
  const std::string_view host = uri.substr(authority.hostBegin, authority.end - authority.hostBegin);
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    return close == std::string_view::npos ? std::string() : std::string(host.substr(1, close - 1));
  }
  return std::string(host.substr(0, host.find(':')));
}

int RtspUri::Port(std::string_view uri) {
  Authority authority;
  if (!FindAuthority(uri, authority)) return kDefaultRtspPort;
  const std::string_view host = uri.substr(authority.hostBegin, authority.end - authority.hostBegin);
  const size_t bracket = host.rfind(']');
  const size_t colon = host.rfind(':');
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
    return kDefaultRtspPort;
  }
  int port = 0;
  const std::string_view digits = host.substr(colon + 1);
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || port <= 0) {
    return kDefaultRtspPort;
  }
  return port;
}

}  // namespace webapi
