// Time conversions of the event code: message seconds to the host's calendar record, and the PC
// clock fields that input, relay and motion packets carry.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/host/EventRecords.h"

// Seconds since 1970 (UTC) as a UTC calendar time with the given milliseconds.
HostSystemTime MessageTimeToSystemTime(std::time_t seconds, uint16_t milliseconds = 0);

// What the PC clock says at handling: milliseconds of the second, zone offset and daylight flag.
struct PcClockFields {
  uint16_t milliseconds = 0;
  int16_t timeZoneMinutesWest = 0;
  int16_t daylight = 0;
};
PcClockFields ReadPcClockFields();
