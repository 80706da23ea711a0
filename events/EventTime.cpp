#include "events/EventTime.h"

#include "platform/Clock.h"

HostSystemTime MessageTimeToSystemTime(std::time_t seconds, uint16_t milliseconds) {
  std::tm tm{};
  HostSystemTime out{};
  if (gmtime_r(&seconds, &tm) == nullptr) return out;
  constexpr int kTmYearBase = 1900;  // tm_year counts from 1900
  out.year = static_cast<uint16_t>(tm.tm_year + kTmYearBase);
  out.month = static_cast<uint16_t>(tm.tm_mon + 1);
  out.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  out.day = static_cast<uint16_t>(tm.tm_mday);
  out.hour = static_cast<uint16_t>(tm.tm_hour);
  out.minute = static_cast<uint16_t>(tm.tm_min);
  out.second = static_cast<uint16_t>(tm.tm_sec);
  out.milliseconds = milliseconds;
  return out;
}

PcClockFields ReadPcClockFields() {
  PcClockFields fields;
  fields.milliseconds = platform::GetSystemTimeUtc().milliseconds;
  const platform::TimeZoneInformation zone = platform::GetTimeZoneInformation();
  fields.timeZoneMinutesWest = static_cast<int16_t>(zone.biasMinutes);
  fields.daylight = zone.daylightInForce ? 1 : 0;
  return fields;
}
