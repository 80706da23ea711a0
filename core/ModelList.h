// The model list file "TnvVistrelList.ini" (named without a folder, so read from the Windows
// folder): a section per camera feature, "Num" entries and the model names "PD1".."PDn".
#pragma once

#include <cstdint>
#include <string>

// Entries of one section read at the most, whatever "Num" says: the lists name a few dozen models,
// and a "Num" of -1 (4294967295 as read) must not keep a connect busy for hours.
inline constexpr uint32_t kMaxListedModels = 256;

struct ModelListSection {
  const char* name;  // the section, e.g. "2WAY_UDP"
  bool endsAtGap;    // a missing entry ends the list (otherwise the entries after it still count)
};

// True when the model is one of the section's first kMaxListedModels entries (exactly, names held to
// 63 characters). The section is read from the file once per call.
bool IsListedModel(const ModelListSection& section, const std::string& model);
