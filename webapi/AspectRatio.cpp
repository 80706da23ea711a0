#include "webapi/AspectRatio.h"

#include <charconv>

namespace webapi {
namespace {

struct RatioRule {
  int widthDivisor;
  int heightDivisor;
  const char* tag;
};

// Tried in order after the square test; the first whose truncated quotients agree names the ratio.
constexpr RatioRule kRules[] = {{5, 4, "5_4"}, {4, 3, "4_3"}, {3, 2, "3_2"}, {20, 19, "20_19"}};
// The tag when no rule holds.
constexpr const char* kWideTag = "16_9";

// Reads one decimal integer as "%d" does: leading blanks, an optional sign, digits.
bool ReadInt(std::string_view& text, int& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(std::size_t(end - text.data()));
  return true;
}

}  // namespace

std::string AspectRatioTag(std::string_view size) {
  int width = 0;
  int height = 0;
  std::string_view rest = size;
  if (!ReadInt(rest, width) || rest.empty() || rest.front() != 'x') return {};
  rest.remove_prefix(1);
  if (!ReadInt(rest, height) || width == 0 || height == 0) return {};
  if (width == height) return "1_1";
  for (const RatioRule& rule : kRules)
    if (width / rule.widthDivisor == height / rule.heightDivisor) return rule.tag;
  return kWideTag;
}

}  // namespace webapi
