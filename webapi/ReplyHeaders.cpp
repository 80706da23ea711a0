/*
 * Picks the status code and single header values out of a raw header block, working on views so
 * that nothing is copied until a list of values is asked for. VisitHeaders walks the lines for
 * both lookups, and ParseContentLength builds on the first match. A view from FindHeaderValue
 * points into the caller's block and must not outlive it.
 */
#include "webapi/ReplyHeaders.h"

#include <limits>

namespace webapi {
namespace {

// Every HTTP status line begins so.
constexpr std::string_view kHttpPrefix = "HTTP/";
// A status code is exactly three digits.
constexpr std::size_t kStatusDigits = 3;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lines are split at LF alone, so the CR before it is still at the end of a value and has to go
// here.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool SameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

int ParseStatusCode(std::string_view headerBlock) {
  if (headerBlock.substr(0, kHttpPrefix.size()) != kHttpPrefix) return 0;
  const std::size_t blank = headerBlock.find(' ');
  const std::size_t lineEnd = headerBlock.find('\n');
  // The blank must belong to the first line; otherwise "HTTP/1.1" without a code would go on to
  // read digits from a later header.
  if (blank == std::string_view::npos || (lineEnd != std::string_view::npos && blank > lineEnd)) return 0;
  std::string_view rest = headerBlock.substr(blank);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.size() < kStatusDigits) return 0;
  int code = 0;
  for (std::size_t i = 0; i < kStatusDigits; ++i) {
    if (!IsDigit(rest[i])) return 0;
    code = code * 10 + (rest[i] - '0');
  }
  // A fourth digit makes the code invalid: "HTTP/1.1 2000" gives 0, not 200.
  if (rest.size() > kStatusDigits && IsDigit(rest[kStatusDigits])) return 0;
  return code;
}

namespace {

// Hands the trimmed value of each header named name (letter case ignored) to visit, in order, while
// visit answers true.
template <typename Visit>
void VisitHeaders(std::string_view headerBlock, std::string_view name, Visit visit) {
  std::size_t lineStart = headerBlock.find('\n');  // the first line is the status line
  while (lineStart != std::string_view::npos) {
    ++lineStart;
    const std::size_t lineEnd = headerBlock.find('\n', lineStart);
    const std::string_view line =
        headerBlock.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    // Only the first colon separates, so a value such as "host:80" stays whole. The name is
    // compared untrimmed, so a blank before the colon prevents a match.
    if (colon != std::string_view::npos && SameFieldName(line.substr(0, colon), name) &&
        !visit(Trim(line.substr(colon + 1))))
      return;
    lineStart = lineEnd;
  }
}

}  // namespace

std::optional<std::string_view> FindHeaderValue(std::string_view headerBlock, std::string_view name) {
  std::optional<std::string_view> found;
  VisitHeaders(headerBlock, name, [&](std::string_view value) {
    found = value;
    return false;
  });
  return found;
}

std::vector<std::string> FindHeaderValues(std::string_view headerBlock, std::string_view name) {
  std::vector<std::string> values;
  VisitHeaders(headerBlock, name, [&](std::string_view value) {
    values.emplace_back(value);
    return true;
  });
  return values;
}

std::optional<std::uint64_t> ParseContentLength(std::string_view headerBlock) {
  const std::optional<std::string_view> value = FindHeaderValue(headerBlock, "Content-Length");
  if (!value || value->empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t length = 0;
  for (const char c : *value) {
    if (!IsDigit(c)) return std::nullopt;
    const auto digit = std::uint64_t(c - '0');
    // Checks before multiplying, so nothing wraps: 1844674407370955161 followed by 5 gives exactly
    // the 64-bit maximum, followed by 6 it is held at the maximum. Once there, further digits
    // leave it unchanged.
    length = length > (kMax - digit) / 10 ? kMax : length * 10 + digit;
  }
  return length;
}

}  // namespace webapi
