#include "core/DeviceTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/BrandTags.h"
#include "httpauth/RtspUri.h"

// The fields are collected in a local array and reach mac only when all six were read, so a failed
// parse leaves the caller's address as it was.
bool ParseMacAddress(uint8_t mac[6], std::string_view text) {
  const std::string copy(text);
  unsigned char bytes[6] = {};
  int fields = 0;
  if (copy.find(':') != std::string::npos) {
    fields = std::sscanf(copy.c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx%*c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                         &bytes[4], &bytes[5]);
  } else if (copy.find('-') != std::string::npos) {
    fields = std::sscanf(copy.c_str(), "%hhx-%hhx-%hhx-%hhx-%hhx-%hhx%*c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                         &bytes[4], &bytes[5]);
  } else {
    // Twelve hexadecimal digits, read in pairs.
    for (fields = 0; fields < 6; ++fields) {
      const size_t at = static_cast<size_t>(fields) * 2;
      if (at + 2 > copy.size()) break;
      // Both characters are checked first because strtoul would also take a sign or a blank,
      // reading "+5" as 5.
      if (!std::isxdigit(static_cast<unsigned char>(copy[at])) ||
          !std::isxdigit(static_cast<unsigned char>(copy[at + 1]))) {
        break;
      }
      bytes[fields] = static_cast<unsigned char>(std::strtoul(copy.substr(at, 2).c_str(), nullptr, 16));
    }
  }
  if (fields < 6) return false;
  for (int i = 0; i < 6; ++i) mac[i] = bytes[i];
  return true;
}

std::string CameraTimeZoneText(std::string_view brandTag, int32_t offsetMinutes) {
  const int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  const int32_t hours = magnitude / 60;
  const int32_t minutes = magnitude % 60;
  char text[128];
  // An offset of 330 gives "UTC+05:30:00" for these brands and "CST-5CDT" for the others; 0 takes
  // the second format in both cases.
  if (EqualsAnyNoCase(brandTag, {"tarnovale_8", "tarnovale_7", "milesight"})) {
    std::snprintf(text, sizeof text, offsetMinutes >= 1 ? "UTC+%02d:%02d:00" : "UTC-%02d:%02d:00", hours, minutes);
  } else {
    // POSIX style: the sign is the opposite of the offset's and minutes are dropped.
    std::snprintf(text, sizeof text, offsetMinutes >= 1 ? "CST-%dCDT" : "CST%dCDT", hours);
  }
  return text;
}

std::string RetryTimeZoneText(int32_t offsetMinutes) {
  char text[32];
  // The division truncates toward zero, so -210 gives "GMT-03:00"; the width of 3 includes the
  // sign.
  std::snprintf(text, sizeof text, "GMT%+03d:00", offsetMinutes / 60);
  return text;
}

int32_t FirmwareNumber(std::string_view firmwareVersion) {
  std::string digits;
  for (char c : firmwareVersion) {
    if (c != '.') digits.push_back(c);
  }
  int a = 0, b = 0, c = 0, d = 0;
  // "V21_3_4_5" gives 21000000 + 30000 + 400 + 5 - 20000000 = 1030405. Fields that cannot be read
  // stay 0.
  std::sscanf(digits.c_str(), "V%d_%d_%d_%d", &a, &b, &c, &d);
  // Computed in 64 bits so that large version fields cannot overflow; the host keeps 32 bits.
  const int64_t value = int64_t{a} * 1000000 + int64_t{b} * 10000 + int64_t{c} * 100 + d - 20000000;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string FormatIPv4(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                (address >> 24) & 0xFF);
  return text;
}

void CopyFixedText(char* field, size_t fieldSize, std::string_view text, size_t maxChars) {
  if (fieldSize == 0) return;
  std::memset(field, 0, fieldSize);
  // The limit of fieldSize - 1 keeps the last zero of the fill as the terminating NUL.
  std::memcpy(field, text.data(), std::min({text.size(), maxChars, fieldSize - 1}));
}

std::string FixedFieldText(const char* field, size_t fieldSize) {
  return std::string(field, strnlen(field, fieldSize));
}

std::string RedactUserInfo(std::string_view uri) { return webapi::RtspUri::Redact(uri); }
