/*
 * Maps a manufacturer text to a camera maker by folding both names to lower case and looking them
 * up in one fixed table.
 */
#include "core/BrandTags.h"

#include <algorithm>
#include <cctype>

// Keys and makers must both be lower case, since IsBrand folds its arguments but not the rows.
const std::unordered_map<std::string, std::string>& GetBrandVendorTable() {
  static const std::unordered_map<std::string, std::string> table = {
      {"tarnovale_2", "uniview"}, {"tarnovale_4", "dynacolor"}, {"tarnovale_6", "tvt"},  {"tarnovale_7", "milesight"},
      {"tarnovale_8", "ability"}, {"tarnovale_9", "raysharp"},  {"tarnovale_10", "tvt"},
  };
  return table;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters: std::tolower is undefined for negative char values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The size check comes first so that std::equal can't read past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool EqualsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return EqualsNoCase(text, name); });
}

bool IsBrand(std::string_view manufacturer, std::string_view maker) {
  const auto& table = GetBrandVendorTable();
  // "Tarnovale_4" with "Dynacolor" matches; "dynacolor" as manufacturer is no key, so it gives
  // false.
  auto row = table.find(ToLower(manufacturer));
  return row != table.end() && row->second == ToLower(maker);
}
