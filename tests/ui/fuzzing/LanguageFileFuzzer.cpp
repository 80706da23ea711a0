// libFuzzer target: a language file as a host installs it beside the plug-in, through the table's
// load (its list of extra languages) and the look-up of the dialogs' texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/FuzzInputFile.h"
#include "tests/support/QuietDebugOutput.h"
#include "ui/CLanguage.h"

namespace {
// Ids the dialogs look up, one the file's list of extra languages uses, and one no file has.
constexpr const char* kIds[] = {"IDS_SELECT_PROFILE", "IDS_STREAM1", "IDS_ADVANCE", "IDS_NEW_LANGUAGE", "IDS_NONE"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::QuietDebugOutput();
  const std::string path = fuzzing::WriteInputFile("language.xml", data, size);
  CLanguage table;
  if (table.LoadLanguageFile(path))
    for (const char* id : kIds) table.GetString(id);
  if (table.CurrentCode().empty()) __builtin_trap();  // a look-up always has a language to take
  return 0;
}
