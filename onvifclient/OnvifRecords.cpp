/*
 * Converts between the text a camera uses and the values the library stores, for service
 * addresses, codec names and event property operations. FromUrl splits an address into scheme,
 * host, port and path, and Url joins those parts again, both relying on the same default ports and
 * on a host kept without IPv6 brackets. The functions share only constants, and unusable input
 * shows in the result: present stays false, or the answer is Unknown or 0.
 */
#include "onvifclient/OnvifRecords.h"

#include <strings.h>

#include <array>
#include <charconv>

namespace onvif {

namespace {
constexpr int kHttpDefaultPort = 80;    // scheme default, left out of URLs
constexpr int kHttpsDefaultPort = 443;  // scheme default, left out of URLs
constexpr int kMaxPort = 65535;

struct EncodingName {
  const char* text;
  VideoEncoding encoding;
};
// Spellings of media1 (JPEG, MPEG4, H264, H265 by extension) and media2 (MIME subtype names).
constexpr std::array<EncodingName, 7> kEncodingNames = {{
    {"JPEG", VideoEncoding::Jpeg},
    {"MPEG4", VideoEncoding::Mpeg4},
    {"MPV4-ES", VideoEncoding::Mpeg4},
    {"H264", VideoEncoding::H264},
    {"H265", VideoEncoding::H265},
    {"HEVC", VideoEncoding::H265},
    {"H.264", VideoEncoding::H264},
}};
}  // namespace

std::string ServiceAddress::Url() const {
  std::string url = secure ? "https://" : "http://";
  // FromUrl stores an IPv6 literal without brackets; unless they are put back, its last group
  // would read as a port.
  const bool ipv6 = host.find(':') != std::string::npos;
  url += ipv6 ? "[" + host + "]" : host;
  // Only the scheme's own default is left out, so https on port 80 still gets ":80".
  if (port > 0 && port != (secure ? kHttpsDefaultPort : kHttpDefaultPort)) url += ":" + std::to_string(port);
  if (path.empty() || path[0] != '/') url += '/';
  url += path;
  return url;
}

ServiceAddress ServiceAddress::FromUrl(const std::string& url) {
  ServiceAddress out;
  std::string_view rest(url);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\n' || rest.back() == '\r'))
    rest.remove_suffix(1);
  // The length test keeps remove_prefix within the view; removing more than it holds is undefined.
  if (rest.size() >= 8 && strncasecmp(rest.data(), "https://", 8) == 0) {
    out.secure = true;
    rest.remove_prefix(8);
  } else if (rest.size() >= 7 && strncasecmp(rest.data(), "http://", 7) == 0) {
    rest.remove_prefix(7);
  } else {
    return out;
  }
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // Credentials embedded in an announced address are dropped: they must never reach a log.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return out;
    out.host = std::string(authority.substr(1, close - 1));
    if (close + 1 < authority.size() && authority[close + 1] == ':') portText = authority.substr(close + 2);
  } else {
    // "cam:8080" gives host "cam" and port text "8080"; "cam:" leaves the port text empty and so
    // keeps the default port.
    const auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (out.host.empty()) return out;
  out.port = out.secure ? kHttpsDefaultPort : kHttpDefaultPort;
  if (!portText.empty()) {
    int port = 0;
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port <= 0 || port > kMaxPort) return out;
    out.port = port;
  }
  out.present = true;
  return out;
}

// Case is ignored, so "hevc" gives H265.
VideoEncoding VideoEncodingFromText(const std::string& text) {
  for (const auto& entry : kEncodingNames)
    if (strcasecmp(entry.text, text.c_str()) == 0) return entry.encoding;
  return VideoEncoding::Unknown;
}

// Spellings are not preserved: "MPV4-ES" read by VideoEncodingFromText comes back as "MPEG4".
const char* VideoEncodingText(VideoEncoding encoding) {
  switch (encoding) {
    case VideoEncoding::Jpeg: return "JPEG";
    case VideoEncoding::Mpeg4: return "MPEG4";
    case VideoEncoding::H264: return "H264";
    case VideoEncoding::H265: return "H265";
    default: return "UNKNOWN";
  }
}

// The match is exact, so "changed" gives 0, just like an empty text.
int PropertyOperationNumber(const std::string& text) {
  if (text == "Initialized") return 1;
  if (text == "Deleted") return 2;
  if (text == "Changed") return 3;
  return 0;
}

}  // namespace onvif
