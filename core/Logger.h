#pragma once
// The plug-in's switchable debug logger: on/off and a minimum level from "ONVIF.ini" next to the module.

#include "core/IConfigManager.h"

#include <cstdint>
#include <memory>
#include <string>

class Logger {
 public:
  // Reads "DebugOutputEnabled" (on only when exactly 1) and "DebugLogLevel" of section "ONVIF_64" once.
  explicit Logger(std::unique_ptr<IConfigManager> config);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Writes prefix, a blank (only for a non-empty prefix) and text as one debugger output line,
  // when enabled and level is at least the minimum level.
  void Log(const std::string& prefix, const std::string& text, int level);

  // Log with an empty prefix and a printf-style text.
  void Logf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Forwards to the settings reader.
  int32_t GetInt(const std::string& section, const std::string& key);

  bool IsEnabled() const { return enabled_; }
  int32_t MinimumLevel() const { return minimumLevel_; }

 private:
  std::unique_ptr<IConfigManager> config_;
  bool enabled_ = false;
  int32_t minimumLevel_ = 0;
};

// The process-wide logger over "ONVIF.ini" in the module's folder, built on first use.
Logger& GetLogger();
