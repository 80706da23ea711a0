/*
 * Resolves the plug-in's folders, certificate switch and locale from environment variables, once,
 * on the first call of either public function. The result lives in one function-local static, so
 * later changes to the environment go unnoticed. Reading and overriding take the same mutex, and
 * an override replaces the whole structure, including fields its caller left at their defaults.
 */
#include "platform/Settings.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

constexpr const char* kWindowsDirVariable = "VISTREL_WINDOWS_DIR";
constexpr const char* kTempDirVariable = "VISTREL_TEMP_DIR";
constexpr const char* kVerifyCertificatesVariable = "VISTREL_VERIFY_CAMERA_CERTIFICATES";
constexpr const char* kWindowsDirUnderHome = "/.vistrel/windows";  // keeps our files out of $HOME itself
constexpr const char* kFallbackTempDir = "/tmp";                   // POSIX always has it

// An unset variable and one set to nothing both give "", so callers need only test for empty.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

PlatformSettings ReadEnvironment() {
  PlatformSettings settings;
  settings.windowsDirectory = FromEnvironment(kWindowsDirVariable);
  if (settings.windowsDirectory.empty()) {
    const std::string home = FromEnvironment("HOME");
    // Without HOME this gives /tmp/.vistrel/windows.
    settings.windowsDirectory = (home.empty() ? std::string(kFallbackTempDir) : home) + kWindowsDirUnderHome;
  }
  settings.tempDirectory = FromEnvironment(kTempDirVariable);
  if (settings.tempDirectory.empty()) settings.tempDirectory = FromEnvironment("TMPDIR");
  if (settings.tempDirectory.empty()) settings.tempDirectory = kFallbackTempDir;
  // Only the exact text "1" switches verification on; "true" or "yes" leaves it off.
  settings.verifyCameraCertificates = FromEnvironment(kVerifyCertificatesVariable) == "1";
  // A variable set to nothing does not end the search.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    settings.localeName = FromEnvironment(variable);
    if (!settings.localeName.empty()) break;
  }
  return settings;
}

std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

PlatformSettings& Current() {
  static PlatformSettings settings = ReadEnvironment();
  return settings;
}

}  // namespace

const PlatformSettings& Settings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Current();
}

void OverrideSettings(PlatformSettings settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Current() = std::move(settings);
}

}  // namespace platform
