#include "ui/CLanguage.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

namespace {

// For example, id 0x0804 splits into primary 0x04 and sub-language 2, which IndexOfLanguage turns
// into index 1, "SC".
constexpr int kPrimaryMask = 0x3FF;  // primary language bits of a language id
constexpr int kSubShift = 10;        // sub-language above them

// Language codes by language index.
constexpr const char* kLanguageCodes[] = {"EN",  "SC",  "TC",  "FRA", "GEM", "JPN", "POL", "PTU", "RUS", "SPN", "EN",
                                          "ARB", "HEB", "HUN", "ITA", "CZH", "DAN", "TAI", "NLD", "SRL", "PRS"};

// System primary languages of the built-in table and their language index (Chinese goes by sub-language).
// English is none of them: it reads "EN" as every unlisted language does, and the file's extra
// languages can give it texts of its own (English of the United Kingdom, say).
struct BuiltInLanguage {
  int primary;
  // Position in kLanguageCodes, so the order of that array must not change without this table.
  int index;
};
constexpr int kChinese = 0x04;
constexpr BuiltInLanguage kBuiltInLanguages[] = {
    {0x0C, 3},  {0x07, 4},  {0x11, 5},  {0x15, 6},  {0x16, 7},  {0x19, 8},  {0x0A, 9},
    {0x12, 10}, {0x01, 11}, {0x0D, 12}, {0x0E, 13}, {0x10, 14}, {0x05, 15}, {0x1B, 15},
    {0x06, 16}, {0x1E, 17}, {0x13, 18}, {0x1A, 19}, {0x29, 20},
};
// Chinese sub-languages: 2 PRC and 4 Singapore are simplified, 1 Taiwan and 3 Hong Kong traditional.
constexpr int kSimplifiedIndex = 1;
constexpr int kTraditionalIndex = 2;

// The brand settings file in the Windows folder and what it holds.
constexpr const char* kBrandFile = "TNVBRAND.INI";
constexpr const char* kBrandSection = "General";
constexpr const char* kBrandLanguageKey = "Lang";
// Also passed as the default when reading, so a missing file or key counts the same as a stored
// "NONE".
constexpr const char* kNoBrandLanguage = "NONE";
constexpr uint32_t kBrandLanguageChars = 128;

// Sets unlisted when the primary language is not in the table, which lets LoadLanguageFile try the
// file's extra languages. Chinese with another sub-language, such as 5, gives index 0 but does not
// count as unlisted.
int IndexOfLanguage(int primary, int sub, bool& unlisted) {
  unlisted = false;
  if (primary == kChinese) {
    if (sub == 2 || sub == 4) return kSimplifiedIndex;
    if (sub == 1 || sub == 3) return kTraditionalIndex;
    return 0;
  }
  for (const BuiltInLanguage& language : kBuiltInLanguages)
    if (language.primary == primary) return language.index;
  unlisted = true;
  return 0;
}

// Cuts the text to N - 1 characters and always terminates it. The "%s" keeps percent signs in the
// text from being read as formats.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

}  // namespace

CLanguage::CLanguage() : document_(std::make_unique<pugi::xml_document>()) {
  std::memset(extraLanguages_, 0, sizeof extraLanguages_);
  const int id = platform::GetSystemDefaultLangID();
  languageIndex_ = IndexOfLanguage(id & kPrimaryMask, id >> kSubShift, unlisted_);
  currentCode_ = kLanguageCodes[languageIndex_];
}

// Defined here, where xml_document is a complete type, as its unique_ptr needs for deletion.
CLanguage::~CLanguage() = default;

// After a success, further calls return at once; after a failure the next call tries again. The
// brand setting is read in both cases.
bool CLanguage::LoadLanguageFile(const std::string& path) {
  if (loaded_) return true;
  const pugi::xml_parse_result result = document_->load_file(path.c_str());
  if (!result) {
    platform::DebugPrintf("Failed to load(%s) : %s\n", path.c_str(), result.description());
  } else {
    extraCount_ = ReadExtraLanguages();
    // Extra languages are considered just for a system language the built-in table lacks. They
    // must be read before one can be selected.
    if (unlisted_ && extraCount_ > 0) SelectExtraLanguage();
    loaded_ = true;
  }
  char brandLanguage[kBrandLanguageChars] = {};
  platform::GetPrivateProfileString(kBrandSection, kBrandLanguageKey, kNoBrandLanguage, brandLanguage,
                                    sizeof brandLanguage, kBrandFile);
  // Comes last so that the brand's code wins over the system's. It is not checked against the
  // known codes; for one the file lacks, GetString uses "EN".
  if (std::strcmp(brandLanguage, kNoBrandLanguage) != 0) currentCode_ = brandLanguage;
  return loaded_;
}

// Stores an entry once all six of its elements are found. If LAN_FONT_2 is missing, the result is
// 1 and later numbers are not looked at.
int CLanguage::ReadExtraLanguages() {
  const pugi::xml_node list = document_->document_element().child("IDS_NEW_LANGUAGE");
  if (!list) return 0;
  int count = 0;
  for (int n = 1; n <= kMaxExtraLanguages; ++n) {
    // The order fixes the indexes into texts below.
    const char* names[] = {"LAN_NAME_%d",  "LAN_OS_PRIID_%d", "LAN_OS_SUBID_%d",
                           "LAN_XMLID_%d", "LAN_FONT_%d",     "LAN_RIGHTLEFT_%d"};
    std::string texts[6];
    for (int field = 0; field < 6; ++field) {
      char element[32];
      std::snprintf(element, sizeof element, names[field], n);
      const pugi::xml_node node = list.child(element);
      if (!node) return count;  // the first missing element ends the list
      texts[field] = node.text().get();
    }
    ExtraLanguage& entry = extraLanguages_[n - 1];
    CopyField(entry.name, texts[0].c_str());
    entry.primaryId = std::atoi(texts[1].c_str());
    // atoi reads decimal and gives 0 for an empty text, which SelectExtraLanguage takes as any
    // sub-language.
    entry.subId = std::atoi(texts[2].c_str());
    CopyField(entry.xmlCode, texts[3].c_str());
    CopyField(entry.fontFace, texts[4].c_str());
    entry.rightToLeft = std::atoi(texts[5].c_str());
    count = n;
  }
  return count;
}

// The first match wins, so order in the file matters. System id 0x042A has primary 42 and
// sub-language 1: an entry with 42 and 0 matches, one with 42 and 2 does not.
void CLanguage::SelectExtraLanguage() {
  const int id = platform::GetSystemDefaultLangID();
  const int primary = id & kPrimaryMask;
  const int sub = id >> kSubShift;
  for (int i = 0; i < extraCount_; ++i) {
    const ExtraLanguage& entry = extraLanguages_[i];
    if (entry.primaryId == primary && (entry.subId == 0 || entry.subId == sub)) {
      currentCode_ = entry.xmlCode;
      return;
    }
  }
  currentCode_ = "EN";
}

// Returns a copy, which stays valid after the lock is released. An unknown id, a null id or an
// unloaded table gives an empty string.
std::string CLanguage::GetString(const char* id) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!loaded_ || id == nullptr) return {};
  const pugi::xml_node entry = document_->document_element().child(id);
  if (!entry) return {};
  const pugi::xml_node text = entry.child(currentCode_.c_str());
  // An element that exists but is empty counts as untranslated and falls through to "EN".
  if (text && text.text().get()[0] != '\0') return text.text().get();
  const pugi::xml_node fallback = entry.child("EN");
  return fallback ? fallback.text().get() : std::string();
}

bool OpenLanguage(CLanguage& table, const char* fileName) {
  return table.LoadLanguageFile(platform::GetModuleDirectory() + "/" + fileName);
}

std::string GetLanguageText(CLanguage& table, const char* id) { return table.GetString(id); }
