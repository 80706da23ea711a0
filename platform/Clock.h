#pragma once
// Tick counts, wall-clock time and time zone with the Windows shapes the calling code expects.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace platform {

// Windows SYSTEMTIME layout; dayOfWeek counts from 0 = Sunday.
struct SystemTime {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(SystemTime) == 16, "SystemTime keeps the 16-byte SYSTEMTIME layout");

struct TimeZoneInformation {
  int32_t biasMinutes;   // UTC = local + bias: minutes WEST of UTC, daylight saving included when in force
  bool daylightInForce;  // true while daylight saving time applies
};

uint32_t GetTickCount();        // ms since an arbitrary start, monotonic, wraps after ~49.7 days
uint64_t GetTickCount64();      // ms since an arbitrary start, monotonic
SystemTime GetSystemTimeUtc();  // now, UTC
SystemTime GetLocalTime();      // now, local time
// The UTC date-time of a second count since 1970 with its milliseconds; all zero when out of range.
SystemTime UtcSystemTime(std::time_t seconds, uint16_t milliseconds);
TimeZoneInformation GetTimeZoneInformation();    // the local time zone now
void Sleep(std::chrono::milliseconds duration);  // blocks the calling thread for duration
uint32_t CurrentThreadId();                      // kernel thread id of the caller

}  // namespace platform
