#pragma once
// Reading the raw header block of an HTTP reply (status line and header lines separated by CR LF).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webapi {

// True when two header field names are equal with letter case ignored (ASCII).
bool SameFieldName(std::string_view a, std::string_view b);
// Status code of the block's first line ("HTTP/1.1 200 OK" gives 200); 0 when the line is no status line.
int ParseStatusCode(std::string_view headerBlock);
// Value of the first header whose field name equals name (letter case ignored), blanks trimmed.
std::optional<std::string_view> FindHeaderValue(std::string_view headerBlock, std::string_view name);
// Values of every header whose field name equals name, in order, blanks trimmed.
std::vector<std::string> FindHeaderValues(std::string_view headerBlock, std::string_view name);
// The Content-Length as a 64-bit number; absent when missing or not a plain decimal number.
// A number too large for 64 bits reads as the largest 64-bit value.
std::optional<std::uint64_t> ParseContentLength(std::string_view headerBlock);

}  // namespace webapi
