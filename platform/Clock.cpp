/*
 * Builds Windows-shaped time values on POSIX clocks. Tick counts come from the steady clock, so
 * setting the wall clock does not move them. Dates are split by gmtime_r or localtime_r and then
 * pass through FromTm.
 */
#include "platform/Clock.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <ctime>
#include <thread>

namespace platform {
namespace {

constexpr int kTmYearBase = 1900;      // struct tm counts years from 1900
constexpr int kSecondsPerMinute = 60;  // for the time-zone bias
constexpr long kNanosPerMilli = 1000000;

// tm_mon counts from 0, hence the + 1. Milliseconds are truncated, not rounded: 999,999,999 ns
// gives 999, so the field never reaches 1000 for a normal nanosecond part.
SystemTime FromTm(const std::tm& tm, long nanoseconds) {
  SystemTime st{};
  st.year = static_cast<uint16_t>(tm.tm_year + kTmYearBase);
  st.month = static_cast<uint16_t>(tm.tm_mon + 1);
  st.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.day = static_cast<uint16_t>(tm.tm_mday);
  st.hour = static_cast<uint16_t>(tm.tm_hour);
  st.minute = static_cast<uint16_t>(tm.tm_min);
  st.second = static_cast<uint16_t>(tm.tm_sec);
  st.milliseconds = static_cast<uint16_t>(nanoseconds / kNanosPerMilli);
  return st;
}

}  // namespace

uint64_t GetTickCount64() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Keeps the low 32 bits. Unsigned 32-bit subtraction stays right across one wrap: 0x00000010 -
// 0xFFFFFFF0 is 32 ms.
uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

SystemTime GetSystemTimeUtc() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  return FromTm(tm, ts.tv_nsec);
}

SystemTime UtcSystemTime(std::time_t seconds, uint16_t milliseconds) {
  std::tm tm{};
  if (gmtime_r(&seconds, &tm) == nullptr) return SystemTime{};
  return FromTm(tm, static_cast<long>(milliseconds) * kNanosPerMilli);
}

SystemTime GetLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return FromTm(tm, ts.tv_nsec);
}

TimeZoneInformation GetTimeZoneInformation() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TimeZoneInformation info{};
  // tm_gmtoff is seconds east of UTC, so the sign flips: 7200 becomes -120.
  info.biasMinutes = static_cast<int32_t>(-tm.tm_gmtoff / kSecondsPerMinute);
  info.daylightInForce = tm.tm_isdst > 0;
  return info;
}

void Sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace platform
