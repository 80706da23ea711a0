#pragma once
// Reads integer settings from an INI file that lies in the plug-in's own folder.

#include "core/IConfigManager.h"

#include <string>

class IniConfigManager : public IConfigManager {
 public:
  // fileName is the INI file's name without a folder, e.g. "ONVIF.ini"; it is read from the module's
  // folder, or from folder when one is given (tests).
  explicit IniConfigManager(std::string fileName, std::string folder = {});

  // The key's text read as a base-10 int32 from its start ("2x" is 2); 0 when missing, empty,
  // not a number or out of the int32 range.
  int32_t GetInt(const std::string& section, const std::string& key) override;

 private:
  std::string fileName_;
  std::string folder_;
};
