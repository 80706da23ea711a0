#pragma once
// The system's default language as a Windows language id: primary language in the low 10 bits,
// sub-language above them (0x0409 US English, 0x0804 Chinese of the PRC).

#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr std::uint16_t kLangIdUsEnglish = 0x0409;  // what a locale we cannot read stands for

// The language id of the configured locale name (Settings.h).
std::uint16_t GetSystemDefaultLangID();
// The language id of a POSIX locale name ("de_AT.UTF-8@euro"); US English for "", "C", "POSIX" and
// languages without a Windows id here.
std::uint16_t LangIdFromLocaleName(std::string_view localeName);

}  // namespace platform
