#pragma once
// How often a text stands in a log or a reply: for tests that bound a count rather than expect one.

#include <cstddef>
#include <string_view>

namespace test_support {

// The places part starts at in text, overlapping ones included; 0 for an empty part.
inline std::size_t Occurrences(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace test_support
