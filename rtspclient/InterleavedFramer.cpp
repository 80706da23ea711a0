#include "rtspclient/InterleavedFramer.h"

#include <strings.h>

#include <algorithm>
#include <string_view>

namespace rtspclient {

namespace {

constexpr uint8_t kPacketMark = '$';
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContentLength = "content-length";
constexpr std::string_view kReplyPrefix = "RTSP/";
constexpr size_t kStatusDigits = 3;
// A body larger than this is a broken header, not a body: the message is taken as header only, so
// that a wrong length cannot swallow a megabyte of the packets behind it.
constexpr size_t kMaxBodyBytes = InterleavedFramer::kMaxMessageBytes * 64;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view name) {
  return text.size() == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0;
}

// The first byte from `from` on that starts a unit of its own ('$', or a letter too when
// `letters`), or size when none does.
size_t NextStart(const uint8_t* data, size_t size, size_t from, bool letters) {
  for (size_t i = from; i < size; ++i) {
    if (data[i] == kPacketMark || (letters && IsLetter(data[i]))) return i;
  }
  return size;
}

// The body's length a header block (first line included) names: 0 when it names none, or names
// one that is not a plain decimal number within kMaxBodyBytes.
size_t BodyLength(std::string_view header) {
  // The first line is the request or status line; header lines follow.
  size_t lineStart = header.find(kLineEnd);
  while (lineStart != std::string_view::npos) {
    lineStart += kLineEnd.size();
    const size_t lineEnd = header.find(kLineEnd, lineStart);
    const std::string_view line =
        header.substr(lineStart, lineEnd == std::string_view::npos ? header.npos : lineEnd - lineStart);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoringCase(Trimmed(line.substr(0, colon)), kContentLength)) {
      const std::string_view value = Trimmed(line.substr(colon + 1));
      if (value.empty()) return 0;
      size_t length = 0;
      for (const char c : value) {
        // Digits only, and the running value stays within the bound (no overflow on many digits).
        if (!IsDigit(c)) return 0;
        length = length * 10 + static_cast<size_t>(c - '0');
        if (length > kMaxBodyBytes) return 0;
      }
      return length;
    }
    lineStart = lineEnd;
  }
  return 0;
}

// The status code of a reply ("RTSP/1.0 200 OK"), 0 for a request or a status line not read.
int StatusCode(std::string_view header) {
  if (header.substr(0, kReplyPrefix.size()) != kReplyPrefix) return 0;
  // The version: digits, a dot, digits.
  size_t i = kReplyPrefix.size();
  const auto digits = [&] {
    const size_t start = i;
    while (i < header.size() && IsDigit(header[i])) ++i;
    return i > start;
  };
  if (!digits() || i >= header.size() || header[i] != '.') return 0;
  ++i;
  if (!digits() || i >= header.size() || header[i] != ' ') return 0;
  ++i;
  // Exactly three digits, then the reason phrase or the line's end.
  if (header.size() - i < kStatusDigits) return 0;
  int status = 0;
  for (size_t k = 0; k < kStatusDigits; ++k, ++i) {
    if (!IsDigit(header[i])) return 0;
    status = status * 10 + (header[i] - '0');
  }
  if (i < header.size() && header[i] != ' ' && header[i] != '\r') return 0;
  return status;
}

std::optional<InterleavedUnit> NextPacket(const uint8_t* data, size_t size, size_t& needed) {
  if (size < InterleavedFramer::kPacketHeaderBytes) return std::nullopt;
  // '$', the channel, the packet's length in network byte order.
  const size_t length = static_cast<size_t>(data[2]) << 8 | data[3];
  const size_t total = InterleavedFramer::kPacketHeaderBytes + length;
  if (size < total) {
    needed = total;
    return std::nullopt;
  }
  InterleavedUnit unit;
  unit.kind = InterleavedUnit::Kind::kPacket;
  unit.channel = data[1];
  unit.offset = InterleavedFramer::kPacketHeaderBytes;
  unit.length = length;
  unit.consumed = total;
  return unit;
}

std::optional<InterleavedUnit> NextMessage(const uint8_t* data, size_t size, size_t& needed) {
  // The header's end is looked for within the bound only: a longer header block is noise.
  const std::string_view text(reinterpret_cast<const char*>(data), std::min(size, InterleavedFramer::kMaxMessageBytes));
  const size_t headerEnd = text.find(kHeaderEnd);
  if (headerEnd == std::string_view::npos) {
    if (size < InterleavedFramer::kMaxMessageBytes) return std::nullopt;
    // Dropped up to the next packet: the letters of the noise must not start another long wait.
    InterleavedUnit unit;
    unit.consumed = NextStart(data, size, 1, false);
    return unit;
  }
  const std::string_view header = text.substr(0, headerEnd);
  const size_t total = headerEnd + kHeaderEnd.size() + BodyLength(header);
  if (size < total) {
    needed = total;
    return std::nullopt;
  }
  InterleavedUnit unit;
  unit.kind = InterleavedUnit::Kind::kMessage;
  unit.length = total;
  unit.consumed = total;
  unit.status = StatusCode(header);
  return unit;
}

}  // namespace

std::optional<InterleavedUnit> InterleavedFramer::Next(const uint8_t* data, size_t size, size_t& needed) {
  needed = 0;
  if (data == nullptr || size == 0) return std::nullopt;
  if (data[0] == kPacketMark) return NextPacket(data, size, needed);
  if (IsLetter(data[0])) return NextMessage(data, size, needed);
  // Neither: dropped up to the next byte that may start a unit.
  InterleavedUnit unit;
  unit.consumed = NextStart(data, size, 1, true);
  return unit;
}

}  // namespace rtspclient
