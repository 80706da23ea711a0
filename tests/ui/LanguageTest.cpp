// The language table: the code chosen from the system language, the file's extra languages and the
// brand settings, and the fallback of each text to "EN", then "".
#include <gtest/gtest.h>

#include <string>

#include "platform/Locale.h"
#include "platform/Settings.h"
#include "tests/platform/CaseName.h"
#include "tests/platform/TempFolder.h"
#include "ui/CLanguage.h"

namespace {

// A language file with two ids and, when given, an extra-language list.
std::string LanguageFile(const std::string& extraLanguages = {}) {
  return "<?xml version=\"1.0\"?><ONVIF>"
         "<IDS_OK><EN>OK</EN><FRA>D'accord</FRA><TC>tc-ok</TC><VIE>vi-ok</VIE><X2>x2-ok</X2><ENGB>en-gb-ok</ENGB>"
         "<SC></SC></IDS_OK>"
         "<IDS_CANCEL><FRA></FRA></IDS_CANCEL>" +
         extraLanguages + "</ONVIF>";
}

std::string ExtraEntry(int n, const std::string& name, int primary, int sub, const std::string& code) {
  const std::string k = std::to_string(n);
  return "<LAN_NAME_" + k + ">" + name + "</LAN_NAME_" + k + "><LAN_OS_PRIID_" + k + ">" + std::to_string(primary) +
         "</LAN_OS_PRIID_" + k + "><LAN_OS_SUBID_" + k + ">" + std::to_string(sub) + "</LAN_OS_SUBID_" + k +
         "><LAN_XMLID_" + k + ">" + code + "</LAN_XMLID_" + k + "><LAN_FONT_" + k + ">Tahoma</LAN_FONT_" + k +
         "><LAN_RIGHTLEFT_" + k + ">0</LAN_RIGHTLEFT_" + k + ">";
}

// Points the Windows folder and the locale at a fresh folder for one test.
class LanguageFixture {
 public:
  explicit LanguageFixture(const std::string& locale, const std::string& brandIni = {}) : saved_(platform::Settings()) {
    platform::PlatformSettings settings = saved_;
    settings.windowsDirectory = folder_.Path();
    settings.localeName = locale;
    platform::OverrideSettings(settings);
    if (!brandIni.empty()) folder_.Write("TNVBRAND.INI", brandIni);
  }
  ~LanguageFixture() { platform::OverrideSettings(saved_); }
  std::string Write(const std::string& xml) { return folder_.Write("ONVIF.xml", xml); }

 private:
  TempFolder folder_;
  platform::PlatformSettings saved_;
};

struct CodeCase {
  const char* what;
  const char* locale;
  const char* expectedCode;
  bool unlisted;
};

class SystemLanguage : public testing::TestWithParam<CodeCase> {};

TEST_P(SystemLanguage, GivesTheCodeOfItsIndex) {
  const CodeCase& c = GetParam();
  LanguageFixture fixture(c.locale);
  CLanguage table;
  EXPECT_EQ(table.CurrentCode(), c.expectedCode);
  EXPECT_EQ(table.Unlisted(), c.unlisted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemLanguage,
    testing::Values(CodeCase{"US English is unlisted", "en_US.UTF-8", "EN", true},
                    CodeCase{"no locale reads as unlisted English", "", "EN", true},
                    CodeCase{"C locale reads as unlisted English", "C", "EN", true},
                    CodeCase{"PRC Chinese", "zh_CN.UTF-8", "SC", false},
                    CodeCase{"Singapore Chinese", "zh_SG", "SC", false},
                    CodeCase{"Taiwan Chinese", "zh_TW", "TC", false},
                    CodeCase{"Hong Kong Chinese", "zh_HK", "TC", false},
                    CodeCase{"Macao Chinese is EN and listed", "zh_MO", "EN", false},
                    CodeCase{"French", "fr_FR.UTF-8", "FRA", false}, CodeCase{"Canadian French", "fr_CA", "FRA", false},
                    CodeCase{"German", "de_DE", "GEM", false}, CodeCase{"Japanese", "ja_JP", "JPN", false},
                    CodeCase{"Polish", "pl_PL", "POL", false}, CodeCase{"Portuguese", "pt_BR", "PTU", false},
                    CodeCase{"Russian", "ru_RU", "RUS", false}, CodeCase{"Spanish", "es_ES", "SPN", false},
                    CodeCase{"Korean is EN", "ko_KR", "EN", false}, CodeCase{"Arabic", "ar_EG", "ARB", false},
                    CodeCase{"Hebrew", "he_IL", "HEB", false}, CodeCase{"Hungarian", "hu_HU", "HUN", false},
                    CodeCase{"Italian", "it_IT", "ITA", false}, CodeCase{"Czech", "cs_CZ", "CZH", false},
                    CodeCase{"Slovak", "sk_SK", "CZH", false}, CodeCase{"Danish", "da_DK", "DAN", false},
                    CodeCase{"Thai", "th_TH", "TAI", false}, CodeCase{"Dutch", "nl_NL", "NLD", false},
                    CodeCase{"Serbian", "sr_RS", "SRL", false}, CodeCase{"Croatian", "hr_HR", "SRL", false},
                    CodeCase{"Farsi", "fa_IR", "PRS", false}, CodeCase{"Vietnamese is unlisted", "vi_VN", "EN", true},
                    CodeCase{"Swedish is unlisted", "sv_SE", "EN", true}),
    [](const testing::TestParamInfo<CodeCase>& info) { return CaseName(info.param.what); });

struct LookupCase {
  const char* what;
  const char* locale;
  const char* brandIni;        // TNVBRAND.INI text ("" none)
  const char* extraLanguages;  // IDS_NEW_LANGUAGE element ("" none)
  const char* id;
  const char* expected;
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheTextOrFallsBack) {
  const LookupCase& c = GetParam();
  LanguageFixture fixture(c.locale, c.brandIni);
  const std::string path = fixture.Write(LanguageFile(c.extraLanguages));
  CLanguage table;
  ASSERT_TRUE(table.LoadLanguageFile(path));
  EXPECT_EQ(table.GetString(c.id), c.expected);
}

const std::string kVietnameseEntry =
    "<IDS_NEW_LANGUAGE>" + ExtraEntry(1, "Vietnamese", 42, 0, "VIE") + "</IDS_NEW_LANGUAGE>";
// Sub-language 2 first, any sub-language second: on sub-language 1 the second entry wins.
const std::string kTwoSwedishEntries = "<IDS_NEW_LANGUAGE>" + ExtraEntry(1, "Swedish-FI", 0x1D, 2, "FRA") +
                                       ExtraEntry(2, "Swedish", 0x1D, 0, "X2") + "</IDS_NEW_LANGUAGE>";
// English of the United Kingdom (primary 9, sub-language 2) as an extra language.
const std::string kBritishEntry =
    "<IDS_NEW_LANGUAGE>" + ExtraEntry(1, "English (UK)", 0x09, 2, "ENGB") + "</IDS_NEW_LANGUAGE>";
// An entry without its last element ends the list before it.
const std::string kIncompleteEntry =
    "<IDS_NEW_LANGUAGE><LAN_NAME_1>Vietnamese</LAN_NAME_1><LAN_OS_PRIID_1>42"
    "</LAN_OS_PRIID_1><LAN_OS_SUBID_1>0</LAN_OS_SUBID_1><LAN_XMLID_1>VIE"
    "</LAN_XMLID_1></IDS_NEW_LANGUAGE>";

INSTANTIATE_TEST_SUITE_P(
    Table, Lookup,
    testing::Values(
        LookupCase{"French text on a French system", "fr_FR", "", "", "IDS_OK", "D'accord"},
        LookupCase{"English text on an English system", "en_US", "", "", "IDS_OK", "OK"},
        LookupCase{"Missing language falls back to EN", "de_DE", "", "", "IDS_OK", "OK"},
        LookupCase{"Empty language text falls back to EN", "zh_CN", "", "", "IDS_OK", "OK"},
        LookupCase{"Without EN an empty text gives empty", "fr_FR", "", "", "IDS_CANCEL", ""},
        LookupCase{"Missing id gives empty", "en_US", "", "", "IDS_NOT_THERE", ""},
        LookupCase{"Brand language TC on an English system", "en_US", "[General]\nLang=TC\n", "", "IDS_OK", "tc-ok"},
        LookupCase{"Brand language NONE keeps the system's", "fr_FR", "[General]\nLang=NONE\n", "", "IDS_OK",
                   "D'accord"},
        LookupCase{"Brand language without texts falls back to EN", "fr_FR", "[General]\nLang=ITA\n", "", "IDS_OK",
                   "OK"},
        LookupCase{"Empty brand language falls back to EN", "fr_FR", "[General]\nLang=\n", "", "IDS_OK", "OK"},
        LookupCase{"Empty brand language without EN gives empty", "fr_FR", "[General]\nLang=\n", "", "IDS_CANCEL", ""},
        LookupCase{"Unlisted system picks the extra language", "vi_VN", "", kVietnameseEntry.c_str(), "IDS_OK",
                   "vi-ok"},
        LookupCase{"Korean ignores the extra languages", "ko_KR", "", kVietnameseEntry.c_str(), "IDS_OK", "OK"},
        LookupCase{"Sub-language 0 entry wins over another sub-language", "sv_SE", "", kTwoSwedishEntries.c_str(),
                   "IDS_OK", "x2-ok"},
        LookupCase{"British English picks its extra language", "en_GB.UTF-8", "", kBritishEntry.c_str(), "IDS_OK",
                   "en-gb-ok"},
        LookupCase{"US English passes over the British entry", "en_US.UTF-8", "", kBritishEntry.c_str(), "IDS_OK",
                   "OK"},
        LookupCase{"Incomplete entry is no extra language", "vi_VN", "", kIncompleteEntry.c_str(), "IDS_OK", "OK"},
        LookupCase{"Unlisted system without a matching entry reads EN", "sv_SE", "", kVietnameseEntry.c_str(), "IDS_OK",
                   "OK"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return CaseName(info.param.what); });

TEST(LanguageFile, MissingOrMalformedFileGivesEmptyTexts) {
  LanguageFixture fixture("fr_FR");
  for (const std::string& text : {std::string(), std::string("<ONVIF><IDS_OK><EN>OK</EN>")}) {
    const std::string path = text.empty() ? std::string("/nonexistent/ONVIF.xml") : fixture.Write(text);
    CLanguage table;
    EXPECT_FALSE(table.LoadLanguageFile(path));
    EXPECT_EQ(table.GetString("IDS_OK"), "");
  }
}

TEST(LanguageFile, BrandLanguageAppliesEvenWhenTheFileFails) {
  LanguageFixture fixture("en_US", "[General]\nLang=TC\n");
  CLanguage table;
  EXPECT_FALSE(table.LoadLanguageFile("/nonexistent/ONVIF.xml"));
  EXPECT_EQ(table.CurrentCode(), "TC");
}

TEST(LanguageFile, LoadsOnceAndAnswersTrueAgain) {
  LanguageFixture fixture("fr_FR");
  const std::string path = fixture.Write(LanguageFile());
  CLanguage table;
  ASSERT_TRUE(table.LoadLanguageFile(path));
  EXPECT_TRUE(table.LoadLanguageFile("/nonexistent/ONVIF.xml"));
  EXPECT_EQ(table.GetString("IDS_OK"), "D'accord");
}

TEST(LocaleName, MapsToWindowsLanguageIds) {
  EXPECT_EQ(platform::LangIdFromLocaleName("en_US.UTF-8"), 0x0409);
  EXPECT_EQ(platform::LangIdFromLocaleName("zh_TW.UTF-8"), 0x0404);
  EXPECT_EQ(platform::LangIdFromLocaleName("zh_CN"), 0x0804);
  EXPECT_EQ(platform::LangIdFromLocaleName("de_AT@euro"), 0x0C07);
  EXPECT_EQ(platform::LangIdFromLocaleName("POSIX"), 0x0409);
  EXPECT_EQ(platform::LangIdFromLocaleName("vi"), 0x042A);
}

}  // namespace
