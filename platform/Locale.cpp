/*
 * Turns a POSIX locale name into a 16-bit Windows language id. The name is cut into language and
 * country, the language is looked up for its primary id, and the country may then replace the
 * default sub-language. GetSystemDefaultLangID applies this to the configured locale name. The
 * tables are constant, so no state is shared between calls.
 */
#include "platform/Locale.h"

#include <cctype>
#include <string>

#include "platform/Settings.h"

namespace platform {
namespace {

constexpr int kSubLangShift = 10;             // the sub-language sits above the 10 bits of the primary one
constexpr std::uint16_t kSubLangDefault = 1;  // SUBLANG_DEFAULT: the language's main country

// ISO 639 language codes and their Windows primary language ids.
struct PrimaryLanguage {
  std::string_view iso;
  std::uint16_t primary;
};
// Codes must be lower case, because they are compared with the output of Lower. Several codes may
// share one id, as nb, no and nn do.
constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"iw", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D},
    {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F},
};

// Countries whose sub-language is not the default one (only where the table of languages tells them apart).
struct SubLanguage {
  std::string_view iso;
  std::string_view country;
  std::uint16_t sub;
};
// Countries must be upper case to match. A pair not listed here keeps the default: en_US gives
// 0x09 | (1 << 10) = 0x0409.
constexpr SubLanguage kSubLanguages[] = {
    {"zh", "TW", 1}, {"zh", "CN", 2}, {"zh", "HK", 3}, {"zh", "SG", 4}, {"zh", "MO", 5}, {"en", "GB", 2},
    {"en", "AU", 3}, {"en", "CA", 4}, {"fr", "BE", 2}, {"fr", "CA", 3}, {"fr", "CH", 4}, {"de", "CH", 2},
    {"de", "AT", 3}, {"pt", "PT", 2}, {"es", "MX", 2}, {"es", "ES", 3}, {"nl", "BE", 2}, {"it", "CH", 2},
    {"sr", "RS", 2}, {"hr", "HR", 1}, {"ko", "KR", 1},
};
// Chinese without a country is the PRC's.
constexpr std::uint16_t kChineseDefaultSub = 2;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which a plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::uint16_t LangIdFromLocaleName(std::string_view localeName) {
  // language[_COUNTRY][.codeset][@modifier]
  const std::size_t end = localeName.find_first_of(".@");
  // With no codeset or modifier, end is npos and substr keeps the whole name.
  const std::string_view name = localeName.substr(0, end);
  const std::size_t underscore = name.find_first_of("_-");
  const std::string iso = Lower(name.substr(0, underscore));
  const std::string country = underscore == std::string_view::npos ? std::string() : Upper(name.substr(underscore + 1));
  for (const PrimaryLanguage& language : kPrimaryLanguages) {
    if (language.iso != iso) continue;
    // The default is chosen first, so an absent or unlisted country leaves it in place: "zh" gives
    // 0x04 | (2 << 10) = 0x0804.
    std::uint16_t sub = iso == "zh" ? kChineseDefaultSub : kSubLangDefault;
    for (const SubLanguage& entry : kSubLanguages)
      if (entry.iso == iso && entry.country == country) sub = entry.sub;
    // For "de_AT.UTF-8@euro" the name is cut to "de_AT", primary is 0x07 and sub is 3, giving 0x07
    // | 0x0C00 = 0x0C07.
    return static_cast<std::uint16_t>(language.primary | (sub << kSubLangShift));
  }
  return kLangIdUsEnglish;
}

std::uint16_t GetSystemDefaultLangID() { return LangIdFromLocaleName(Settings().localeName); }

}  // namespace platform
