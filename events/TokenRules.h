// Token spellings of the input and relay topics: exact rules and the helpers of the pin lookups.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace token_rules {

constexpr int kPinCandidates = 8;       // "InputToken:<n>00" style tokens are tried for n = 0..7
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
// The number that token spells after rule's prefix, when it is one of the rule's spellings
// (exactly width digits when width > 0, else a plain decimal without leading zeros).
inline bool MatchRule(const TokenRule& rule, const std::string& token, int& n) {
  const size_t prefix = std::char_traits<char>::length(rule.prefix);
  if (token.size() <= prefix || token.compare(0, prefix, rule.prefix) != 0) return false;
  const size_t digits = token.size() - prefix;
  if (rule.width > 0 ? digits != static_cast<size_t>(rule.width) : (digits > 1 && token[prefix] == '0')) return false;
  constexpr size_t kMaxDigits = 3;  // no rule spells a number of more digits
  if (digits > kMaxDigits) return false;
  n = 0;
  for (size_t i = prefix; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    n = n * 10 + (token[i] - '0');
  }
  return n >= rule.first && n <= rule.last;
}

template <size_t N>
inline bool MatchRules(const std::array<TokenRule, N>& rules, const std::string& token, int32_t& number) {
  for (const TokenRule& rule : rules) {
    int n = 0;
    if (MatchRule(rule, token, n)) {
      number = n - rule.subtract;
      return true;
    }
  }
  return false;
}

// The upper-cased spellings of format for n = 0 .. kPinCandidates - 1, made once per format.
inline std::array<std::string, kPinCandidates> PinCandidates(const char* format) {
  std::array<std::string, kPinCandidates> out;
  for (int n = 0; n < kPinCandidates; ++n) {
    char text[kCandidateChars];
    std::snprintf(text, sizeof text, format, n);
    out[static_cast<size_t>(n)] = text;
    for (char& c : out[static_cast<size_t>(n)]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace token_rules
