// Token spellings of the input and relay topics: exact rules and the helpers of the pin lookups.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace token_rules {

constexpr int kPinCandidates = 8;    // "InputToken:<n>00" style tokens are tried for n = 0..7
constexpr size_t kCandidateChars = 64;  // longest candidate spelling with room to spare

// Exact token spellings: prefix + a number from first to last (zero-padded to width), mapped to
// that number minus subtract.
struct TokenRule {
  const char* prefix;
  int first;
  int last;
  int width;
  int subtract;
};
template <size_t N>
inline bool MatchRules(const std::array<TokenRule, N>& rules, const std::string& token, int32_t& number) {
  for (const TokenRule& rule : rules) {
    for (int n = rule.first; n <= rule.last; ++n) {
      char candidate[kCandidateChars];
      std::snprintf(candidate, sizeof candidate, "%s%0*d", rule.prefix, rule.width, n);
      if (token == candidate) {
        number = n - rule.subtract;
        return true;
      }
    }
  }
  return false;
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

inline std::string Format(const char* format, int n) {
  char text[kCandidateChars];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

}  // namespace token_rules
