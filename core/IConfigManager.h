#pragma once
// Settings reader behind the logger: integers by section and key.

#include <cstdint>
#include <string>

class IConfigManager {
 public:
  virtual ~IConfigManager() = default;
  // The integer stored under section/key; 0 when it is missing or not a usable number.
  virtual int32_t GetInt(const std::string& section, const std::string& key) = 0;
};
