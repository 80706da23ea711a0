/*
 * Passes debug lines to the platform's debugger output when a switch and a level threshold let
 * them through. The constructor takes both from the settings reader once, so later edits of the
 * file do not reach a logger already built. Log and Logf test them before doing any text work,
 * which keeps a disabled logger cheap, while GetInt still asks the reader on each call.
 */
#include "core/Logger.h"

#include "core/IniConfigManager.h"
#include "platform/DebugOutput.h"

#include <cstdarg>
#include <utility>

namespace {

constexpr const char* kSettingsFile = "ONVIF.ini";  // lies beside the plug-in module
constexpr const char* kSettingsSection = "ONVIF_64";
constexpr const char* kEnabledKey = "DebugOutputEnabled";
constexpr const char* kLevelKey = "DebugLogLevel";
constexpr int32_t kEnabledValue = 1;  // any other value leaves the logger off

}  // namespace

Logger::Logger(std::unique_ptr<IConfigManager> config) : config_(std::move(config)) {
  if (!config_) return;
  enabled_ = config_->GetInt(kSettingsSection, kEnabledKey) == kEnabledValue;
  minimumLevel_ = config_->GetInt(kSettingsSection, kLevelKey);
}

void Logger::Log(const std::string& prefix, const std::string& text, int level) {
  if (!enabled_ || level < minimumLevel_) return;
  try {
    if (prefix.empty()) {
      platform::OutputDebugString(text);
    } else {
      platform::OutputDebugString(prefix + " " + text);
    }
  } catch (...) {
    // A diagnostic line is never worth a failure of the caller.
  }
}

void Logger::Logf(int level, const char* format, ...) {
  if (!enabled_ || level < minimumLevel_ || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string text;
  // The exception ends here so that va_end runs on both paths; text then stays empty.
  try {
    text = platform::FormatText(format, args);
  } catch (...) {
  }
  va_end(args);
  platform::OutputDebugString(text);
}

int32_t Logger::GetInt(const std::string& section, const std::string& key) {
  return config_ ? config_->GetInt(section, key) : 0;
}

Logger& GetLogger() {
  // Concurrent first callers still get one instance, as a local static is initialised only once.
  static Logger logger(std::make_unique<IniConfigManager>(kSettingsFile));
  return logger;
}
