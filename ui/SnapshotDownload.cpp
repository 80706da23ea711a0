#include "ui/SnapshotDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/ReplyHeaders.h"

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusTransportFailed = 503;  // what a failed download reads as
constexpr const char* kSnapshotFileName = "preview.jpg";
// The snapshot request: agent "TnvNS", no header lines of its own, one Digest answer to a 401, and
// the reply's headers whatever the status (the status is logged).
constexpr webapi::AdapterHttpProfile kSnapshotProfile{webapi::AdapterKind::TVT,           "TnvNS", {}, {}, 0,
                                                      webapi::DigestPolicy::BodyWhatever, true};
// Largest picture taken; a reply without a length is read into a buffer of this size.
constexpr uint32_t kMaxSnapshotBytes = 8u * 1024u * 1024u;
// Time limits of the download: the connection within 5 s, the whole exchange within 10 s.
const webapi::HttpSettings kSnapshotSettings{5000, 10000, kMaxSnapshotBytes, 5000, {}};

// Where the host part of a URI lies: [begin, end) of the name (without IPv6 brackets) and whether a
// port follows it.
struct Authority {
  size_t hostBegin = 0, hostEnd = 0;
  bool bracketed = false;
  bool hasPort = false;
  size_t end = 0;  // end of the authority (the path's "/" or the end of the text)
};

bool ParseAuthority(const std::string& uri, Authority& out) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return false;
  size_t begin = scheme + 3;
  out.end = uri.find_first_of("/?#", begin);
  if (out.end == std::string::npos) out.end = uri.size();
  const size_t at = uri.rfind('@', out.end - 1);
  if (at != std::string::npos && at >= begin) begin = at + 1;
  if (begin < out.end && uri[begin] == '[') {
    const size_t close = uri.find(']', begin);
    if (close == std::string::npos || close > out.end) return false;
    out.bracketed = true;
    out.hostBegin = begin + 1;
    out.hostEnd = close;
    out.hasPort = close + 1 < out.end && uri[close + 1] == ':';
  } else {
    const size_t colon = uri.find(':', begin);
    out.hostBegin = begin;
    out.hostEnd = colon != std::string::npos && colon < out.end ? colon : out.end;
    out.hasPort = out.hostEnd < out.end;
  }
  return out.hostEnd > out.hostBegin;
}

// The URI as it may be logged: a user part (cameras put credentials there) becomes "***".
std::string Loggable(const std::string& uri) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const size_t end = uri.find_first_of("/?#", scheme + 3);
  const size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < scheme + 3) return uri;
  return uri.substr(0, scheme + 3) + "***" + uri.substr(at);
}

}  // namespace

std::string FixSnapshotUri(const std::string& uri, const std::string& deviceHost, int devicePort) {
  Authority authority;
  if (uri.empty() || !ParseAuthority(uri, authority)) return uri;
  std::string fixed = uri;
  const std::string host = uri.substr(authority.hostBegin, authority.hostEnd - authority.hostBegin);
  size_t afterHost = authority.hostEnd + (authority.bracketed ? 1 : 0);
  if (strcasecmp(host.c_str(), deviceHost.c_str()) != 0) {
    const bool ipv6 = deviceHost.find(':') != std::string::npos;
    const size_t from = authority.hostBegin - (authority.bracketed ? 1 : 0);
    const std::string replacement = ipv6 ? "[" + deviceHost + "]" : deviceHost;
    fixed.replace(from, afterHost - from, replacement);
    afterHost = from + replacement.size();
  }
  if (!authority.hasPort) fixed.insert(afterHost, ":" + std::to_string(devicePort));
  return fixed;
}

std::string SnapshotFilePath() { return platform::GetTempDirectory() + kSnapshotFileName; }

int SendDLWHttpRequest(const std::string& uri, const std::string& user, const std::string& password,
                       std::string& picturePath) {
  picturePath.clear();
  platform::DebugPrintf("[ONVIF_64] SendDLWHttpRequest %s\n", Loggable(uri).c_str());
  webapi::AdapterHttpClient client(kSnapshotProfile, kSnapshotSettings);
  uint32_t size = kMaxSnapshotBytes;
  auto body = std::make_unique_for_overwrite<char[]>(size);
  std::string headers;
  client.SendHttpRequest(uri, "GET", user, password, nullptr, 0, body, size, {}, headers);
  const int status = headers.empty() ? kStatusTransportFailed : webapi::ParseStatusCode(headers);
  if (status != kStatusOk) {
    platform::OutputDebugString("[ONVIF_64] SendDLWHttpRequest HTTP_STATUS_FAIL\n");
    return status == 0 ? kStatusTransportFailed : status;
  }
  platform::OutputDebugString("[ONVIF_64] SendDLWHttpRequest HTTP_STATUS_OK\n");
  // The temporary folder is shared: an earlier picture (or anything else under the name, a link
  // included) is removed, and the file is created afresh for this user only, never opened through
  // a link or appended to.
  const std::string path = SnapshotFilePath();
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    platform::DebugPrintf("[ONVIF_64] SendDLWHttpRequest cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return status;
  }
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, body.get() + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  if (written == size) picturePath = path;
  return status;
}
