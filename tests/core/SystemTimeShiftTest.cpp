// AddMinutesToSystemTime: a date-time moved by minutes across days, months, years and leap days.
#include <gtest/gtest.h>

#include <string>

#include "core/OnvifDeviceOps.h"

namespace {

// Seconds and milliseconds get fixed non-zero values, so a shift that clears them is noticed. The
// weekday stays 0 from the value initialisation, which is why ShiftCase carries the expected
// weekday on its own.
HostSystemTime At(int year, int month, int day, int hour, int minute) {
  HostSystemTime t{};
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = 30;
  t.milliseconds = 250;
  return t;
}

struct ShiftCase {
  const char* name;
  HostSystemTime from;
  int64_t minutes;
  HostSystemTime to;
  // Counted from Sunday as 0: 11 March 2024 is a Monday, so 1.
  int dayOfWeek;
};

class TimeShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(TimeShift, MovesTheClockAndKeepsSecondsAndMilliseconds) {
  const HostSystemTime out = AddMinutesToSystemTime(GetParam().from, GetParam().minutes);
  const HostSystemTime& to = GetParam().to;
  EXPECT_EQ(to.year, out.year);
  EXPECT_EQ(to.month, out.month);
  EXPECT_EQ(to.day, out.day);
  EXPECT_EQ(to.hour, out.hour);
  EXPECT_EQ(to.minute, out.minute);
  EXPECT_EQ(30, out.second);
  EXPECT_EQ(250, out.milliseconds);
  EXPECT_EQ(GetParam().dayOfWeek, out.dayOfWeek);
}

// 330 minutes are 5 h 30 min, so 22:00 becomes 03:30 on the next day, and -330 takes 02:15 on 1
// January back to 20:45 in the old year. The Zero case still expects weekday 2 although its input
// holds 0: the weekday is worked out, not copied.
INSTANTIATE_TEST_SUITE_P(
    Shifts, TimeShift,
    ::testing::Values(ShiftCase{"EastOfGreenwich", At(2024, 3, 10, 22, 0), 330, At(2024, 3, 11, 3, 30), 1},
                      ShiftCase{"WestAcrossNewYear", At(2025, 1, 1, 2, 15), -330, At(2024, 12, 31, 20, 45), 2},
                      ShiftCase{"OntoALeapDay", At(2024, 2, 28, 23, 30), 60, At(2024, 2, 29, 0, 30), 4},
                      ShiftCase{"Zero", At(2023, 7, 4, 12, 0), 0, At(2023, 7, 4, 12, 0), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// 30 February does not exist, so the result is a zeroed date rather than one rolled over into
// March.
TEST(TimeShift, AnInvalidDateTimeGivesAllZero) {
  const HostSystemTime out = AddMinutesToSystemTime(At(2023, 2, 30, 0, 0), 10);
  EXPECT_EQ(0, out.year);
  EXPECT_EQ(0, out.month);
  EXPECT_EQ(0, out.day);
}

}  // namespace
