/*
 * Reads integers from an INI file, working out the path on each call and turning every failure
 * into 0, so callers cannot tell a stored 0 from a missing value.
 */
#include "core/IniConfigManager.h"

#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr uint32_t kValueBufferSize = 256;  // the settings reader's text buffer, as the file format promises
constexpr int kDecimalBase = 10;

}  // namespace

IniConfigManager::IniConfigManager(std::string fileName, std::string folder)
    : fileName_(std::move(fileName)), folder_(std::move(folder)) {}

int32_t IniConfigManager::GetInt(const std::string& section, const std::string& key) {
  try {
    const std::string folder = folder_.empty() ? platform::GetModuleDirectory() : folder_;
    const std::string path = platform::JoinPath(folder, fileName_);
    char value[kValueBufferSize] = {};
    platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", value, kValueBufferSize, path.c_str());
    // A missing key yields the empty default and ends here too.
    if (value[0] == '\0') return 0;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value, &end, kDecimalBase);
    // Text without leading digits is refused, but text after them is ignored: "12abc" gives 12.
    if (end == value || errno == ERANGE) return 0;
    // 3000000000 gives 0 instead of wrapping to a negative number.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(number);
  } catch (...) {
    return 0;
  }
}
