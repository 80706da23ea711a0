// libFuzzer target: an INI file beside the plug-in, through the private-profile readers: the list of
// sections, each section's keys, each key's text and number, into buffers as small as the first
// byte says; then one key written and read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PrivateProfile.h"
#include "tests/support/FuzzInputFile.h"

namespace {

constexpr std::uint32_t kListBytes = 4096;  // room for the lists the readers are asked for
constexpr int kMaxNames = 16;               // names of a list followed, so a run stays short

// The names of a NUL-separated list ended by a double NUL.
std::vector<std::string> Names(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (const char* at = list.data(); *at != '\0' && names.size() < kMaxNames; at += std::strlen(at) + 1)
    names.emplace_back(at);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t small = data[0] % 16 + 1;  // buffer sizes 1 to 16: every truncation rule
  const std::string path = fuzzing::WriteInputFile("profile.ini", data + 1, size - 1);
  const char* file = path.c_str();
  std::vector<char> sections(kListBytes, '\0');
  if (platform::GetPrivateProfileString(nullptr, nullptr, "", sections.data(), kListBytes, file) >= kListBytes)
    __builtin_trap();
  for (const std::string& section : Names(sections)) {
    std::vector<char> keys(kListBytes, '\0');
    platform::GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), kListBytes, file);
    for (const std::string& key : Names(keys)) {
      std::vector<char> value(small, 'x');
      const std::uint32_t copied =
          platform::GetPrivateProfileString(section.c_str(), key.c_str(), "d", value.data(), small, file);
      if (copied >= small || value[copied] != '\0') __builtin_trap();  // the text and its zero fit the buffer
      platform::GetPrivateProfileInt(section.c_str(), key.c_str(), -1, file);
    }
  }
  // A key written is read back as written, whatever else the file holds.
  if (!platform::WritePrivateProfileString("FuzzSection", "FuzzKey", "value", file)) return 0;
  char back[16] = {};
  platform::GetPrivateProfileString("FuzzSection", "FuzzKey", "", back, sizeof back, file);
  if (std::strcmp(back, "value") != 0) __builtin_trap();
  return 0;
}
