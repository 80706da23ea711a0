#pragma once
// The language string table: every text the dialogs show, looked up by string id in the language
// file "ONVIF.xml" under the language chosen from the system language, the file's own list of extra
// languages, or the host's brand settings ("TNVBRAND.INI", section "General", key "Lang").

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace pugi {
class xml_document;
}

// The language file every dialog reads, in the plug-in's folder.
inline constexpr const char* kLanguageFileName = "ONVIF.xml";

class CLanguage {
 public:
  // One entry of the file's "IDS_NEW_LANGUAGE" list.
  struct ExtraLanguage {
    char name[16];
    int32_t primaryId;  // system primary language id
    int32_t subId;      // system sub-language id; 0 matches any
    char xmlCode[6];    // the language code of the file's text elements
    char fontFace[18];
    int32_t rightToLeft;
  };
  static constexpr int kMaxExtraLanguages = 40;

  CLanguage();  // current code from the system's default language
  virtual ~CLanguage();
  CLanguage(const CLanguage&) = delete;
  CLanguage& operator=(const CLanguage&) = delete;

  // Parses the file once; true when it is (or already was) loaded. The brand settings' language,
  // when set, becomes the current code whatever the parse gave.
  bool LoadLanguageFile(const std::string& path);
  // The id's text in the current language, else its "EN" text, else "".
  std::string GetString(const char* id);

  const std::string& CurrentCode() const { return currentCode_; }
  int LanguageIndex() const { return languageIndex_; }
  bool Unlisted() const { return unlisted_; }  // the system language is none of the built-in ones

 private:
  int ReadExtraLanguages();
  void SelectExtraLanguage();

  int languageIndex_ = 0;
  ExtraLanguage extraLanguages_[kMaxExtraLanguages];
  std::unique_ptr<pugi::xml_document> document_;
  bool loaded_ = false;
  std::string currentCode_ = "EN";
  std::mutex lock_;
  bool unlisted_ = false;
  int extraCount_ = 0;
};

// Loads fileName from the plug-in's folder into table; the answer of LoadLanguageFile.
bool OpenLanguage(CLanguage& table, const char* fileName);
// The id's text (GetString).
std::string GetLanguageText(CLanguage& table, const char* id);
