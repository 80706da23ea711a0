#include "core/ModelList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/PrivateProfile.h"

namespace {

constexpr const char* kModelListFile = "TnvVistrelList.ini";
constexpr uint32_t kModelNameSize = 64;        // a model name is read into this much room
constexpr const char* kMissingEntry = "NONE";  // what a missing entry reads as

}  // namespace

bool IsListedModel(const ModelListSection& section, const std::string& model) {
  const uint32_t count =
      std::min(platform::GetPrivateProfileInt(section.name, "Num", 0, kModelListFile), section.maxEntries);
  // The counter is wider than the count, so a count at the type's limit still ends.
  for (uint64_t n = 1; n <= count; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "PD%llu", static_cast<unsigned long long>(n));
    char name[kModelNameSize] = {};
    platform::GetPrivateProfileString(section.name, key, kMissingEntry, name, sizeof name, kModelListFile);
    if (section.endsAtGap && std::strcmp(name, kMissingEntry) == 0) break;
    if (model == name) return true;
  }
  return false;
}
