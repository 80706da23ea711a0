// The model list file "TnvVistrelList.ini" (named without a folder, so read from the Windows
// folder): a section per camera feature, "Num" entries and the model names "PD1".."PDn".
#pragma once

#include <cstdint>
#include <string>

struct ModelListSection {
  const char* name;     // the section, e.g. "2WAY_UDP"
  uint32_t maxEntries;  // entries read at the most, whatever "Num" says
  bool endsAtGap;       // a missing entry ends the list (otherwise the entries after it still count)
};

// True when the model is one of the section's entries (exactly, names held to 63 characters).
bool IsListedModel(const ModelListSection& section, const std::string& model);
