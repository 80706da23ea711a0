// Pure text rules of the device operations: hardware addresses, time-zone texts, firmware numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// "00:1A:2B:3C:4D:5E", "00-1a-2b-3c-4d-5e" or "001A2B3C4D5E"; true (and mac written) only with six fields.
bool ParseMacAddress(uint8_t mac[6], std::string_view text);

// Time-zone text of SetSystemDateAndTime for a PC offset from UTC in minutes (positive east).
std::string CameraTimeZoneText(std::string_view brandTag, int32_t offsetMinutes);
// The text of the second attempt after the camera refused the first: "GMT%+03d:00".
std::string RetryTimeZoneText(int32_t offsetMinutes);

// Firmware number of the maker's own brands from a FirmwareVersion text such as "V5.2.1.3".
int32_t FirmwareNumber(std::string_view firmwareVersion);

// Copies at most maxChars characters (and never more than fieldSize - 1) into a zero-filled fixed field.
void CopyFixedText(char* field, size_t fieldSize, std::string_view text, size_t maxChars);
// The text of a fixed field that may lack its terminating NUL.
std::string FixedFieldText(const char* field, size_t fieldSize);

// The URI with its user information replaced by "***@" and credential-like query values hidden, for logs.
std::string RedactUserInfo(std::string_view uri);

// "%d.%d.%d.%d" from the lowest address byte to the highest.
std::string FormatIPv4(uint32_t address);
