#include "core/ModelList.h"

#include <algorithm>

#include "platform/PrivateProfile.h"

namespace {

constexpr const char* kModelListFile = "TnvVistrelList.ini";
constexpr uint32_t kModelNameSize = 64;        // a model name is read into this much room
constexpr const char* kMissingEntry = "NONE";  // what a missing entry reads as

}  // namespace

bool IsListedModel(const ModelListSection& section, const std::string& model) {
  const platform::ProfileSection list(section.name, kModelListFile);
  const uint32_t count = std::min(list.Int("Num", 0), kMaxListedModels);
  for (uint32_t n = 1; n <= count; ++n) {
    const std::string name = list.String(("PD" + std::to_string(n)).c_str(), kMissingEntry, kModelNameSize);
    if (section.endsAtGap && name == kMissingEntry) break;
    if (model == name) return true;
  }
  return false;
}
