// The thermal model list of "TnvVistrelList.ini": exact names, gaps that do not end the list, and a
// count the file gets wrong ("-1" reads as 4294967295) that still answers at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/DeviceController.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

namespace {

// Points the Windows folder of the platform settings at a temporary folder, then rewrites the
// model list there for one case after another and asks DeviceController::IsThermalModel about a
// single model. The override has to come before the lookups, because the list is looked for in
// that folder. Each answer is also timed, so a lookup that walked through all 4294967295 counted
// entries would fail even if its answer were right.
TEST(ThermalModels, ListedModelsMatchExactlyAndACountOfMinusOneAnswersAtOnce) {
  const std::string folder = testing::TempDir() + "vistrel-thermal-windows";
  platform::PlatformSettings settings = platform::Settings();
  settings.windowsDirectory = folder;
  platform::OverrideSettings(settings);
  platform::EnsureDirectory(folder);
  std::string longList = "Num=-1\n";
  // The list holds 300 models under a count of -1, so only the lookup's own bound can end the
  // search: PD256 is still found, while PD257 is present in the file and must not be.
  for (int i = 1; i <= 300; ++i) longList += "PD" + std::to_string(i) + "=T" + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string list;
    const char* model;
    bool thermal;
  };
  const std::vector<Case> cases = {
      {"listed", "Num=2\nPD1=TH-A\nPD2=TH-B\n", "TH-B", true},
      {"case kept", "Num=2\nPD1=TH-A\nPD2=TH-B\n", "th-b", false},
      {"a gap does not end the list", "Num=3\nPD1=TH-A\nPD3=TH-C\n", "TH-C", true},
      {"count -1 still finds a listed model", "Num=-1\nPD1=TH-A\nPD7=TH-G\n", "TH-G", true},
      {"count -1 with the model unlisted", "Num=-1\nPD1=TH-A\n", "TH-Z", false},
      {"largest count with the model unlisted", "Num=4294967295\nPD1=TH-A\n", "TH-Z", false},
      {"within the bound", longList, "T256", true},
      {"past the bound", longList, "T257", false},
  };
  for (const Case& c : cases) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the lookup reads it.
    std::ofstream(platform::JoinPath(folder, "TnvVistrelList.ini"), std::ios::trunc) << "[THERMAL_CAM]\n" << c.list;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.thermal, DeviceController::IsThermalModel(c.model)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << c.name;
  }
}

}  // namespace
