/*
 * Fills the event code's time records from the platform clock, as UTC calendar time or as PC clock
 * fields.
 */
#include "events/EventTime.h"

#include "platform/Clock.h"

HostSystemTime MessageTimeToSystemTime(std::time_t seconds, uint16_t milliseconds) {
  return platform::UtcSystemTime(seconds, milliseconds);
}

PcClockFields ReadPcClockFields() {
  PcClockFields fields;
  fields.milliseconds = platform::GetSystemTimeUtc().milliseconds;
  const platform::TimeZoneInformation zone = platform::GetTimeZoneInformation();
  // Narrowing is harmless: even a whole day is 1440 minutes.
  fields.timeZoneMinutesWest = static_cast<int16_t>(zone.biasMinutes);
  fields.daylight = zone.daylightInForce ? 1 : 0;
  return fields;
}
