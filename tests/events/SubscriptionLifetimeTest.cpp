// When the pull loop renews: the lifetime left from a reply's camera times (whatever our own clock
// says), and the pauses after failed cycles in a row.
#include <gtest/gtest.h>

#include "events/SubscriptionLifetime.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = SubscriptionLifetime::Clock;

constexpr std::time_t kCameraNow = 1'800'000'000;  // some camera UTC, far from the test machine's clock

TEST(SubscriptionLifetime, EndsWithinCountsFromTheReplyOnTheCameraClock) {
  struct Case {
    const char* name;
    std::time_t current;
    std::time_t termination;
    std::int64_t clockOffset;
    seconds within;
    bool ends;
  };
  // Read once so that both rows without a CurrentTime share one base. With offset 3600 the
  // camera's clock stands at localNow + 3600, so a termination of localNow + 3600 + 50 leaves 50
  // s; the row with -7200 leaves 10 s.
  const std::time_t localNow = std::time(nullptr);
  const Case cases[] = {
      {"fifteen seconds left, asked about thirty-five", kCameraNow, kCameraNow + 15, 0, seconds(35), true},
      {"fifty seconds left, asked about thirty-five", kCameraNow, kCameraNow + 50, 0, seconds(35), false},
      {"exactly at the span", kCameraNow, kCameraNow + 35, 0, seconds(35), true},
      {"already over", kCameraNow, kCameraNow - 3, 0, seconds(0), true},
      {"no CurrentTime: our clock plus the camera's offset", 0, localNow + 3600 + 50, 3600, seconds(35), false},
      {"no CurrentTime, short lifetime", 0, localNow - 7200 + 10, -7200, seconds(35), true},
  };
  for (const Case& c : cases) {
    SubscriptionLifetime lifetime;
    // The same instant goes to Note and to EndsWithin, so no steady-clock time passes between them
    // and the row with exactly 35 s left can show that the limit itself counts as ending.
    const auto arrived = Clock::now();
    lifetime.Note(c.current, c.termination, c.clockOffset, arrived);
    EXPECT_TRUE(lifetime.Known()) << c.name;
    EXPECT_EQ(c.ends, lifetime.EndsWithin(c.within, arrived)) << c.name;
  }
}

TEST(SubscriptionLifetime, UnknownUntilATerminationTimeIsNotedAndAfterForget) {
  SubscriptionLifetime lifetime;
  // With no lifetime known even an hour's span gives false, so a missing end is not taken for one
  // about to come.
  EXPECT_FALSE(lifetime.EndsWithin(seconds(3600), Clock::now()));
  lifetime.Note(kCameraNow, 0, 0, Clock::now());  // a reply without TerminationTime says nothing
  EXPECT_FALSE(lifetime.Known());
  lifetime.Note(kCameraNow, kCameraNow + 10, 0, Clock::now());
  // Clock::now() may have moved on since Note, which cannot break this check: the remainder starts
  // at 10 s and can only shrink.
  EXPECT_TRUE(lifetime.EndsWithin(seconds(10), Clock::now()));
  lifetime.Note(kCameraNow, 0, 0, Clock::now());  // keeps what was known
  EXPECT_TRUE(lifetime.Known());
  lifetime.Forget();
  EXPECT_FALSE(lifetime.Known());
  EXPECT_FALSE(lifetime.EndsWithin(seconds(3600), Clock::now()));
}

TEST(SubscriptionLifetime, TimePassingOnOurSideBringsTheEndCloser) {
  SubscriptionLifetime lifetime;
  const auto arrived = Clock::now();
  // 40 s are left at arrival, above the span of 35; six seconds later 34 are left, within it.
  lifetime.Note(kCameraNow, kCameraNow + 40, 0, arrived);
  EXPECT_FALSE(lifetime.EndsWithin(seconds(35), arrived));
  EXPECT_TRUE(lifetime.EndsWithin(seconds(35), arrived + seconds(6)));
}

TEST(RetryPause, NoneForTheFirstFailureThenDoublingUpToTheLongest) {
  struct Case {
    int failedCycles;
    milliseconds pause;
  };
  // Doubling starts at the second failure: 500, 1000, 2000, 4000, and the next step of 8000 is cut
  // to 5000. The row with 1000 failures also guards against overflow in the doubling.
  const Case cases[] = {{0, milliseconds(0)},    {1, milliseconds(0)},    {2, milliseconds(500)},
                        {3, milliseconds(1000)}, {4, milliseconds(2000)}, {5, milliseconds(4000)},
                        {6, milliseconds(5000)}, {7, milliseconds(5000)}, {1000, milliseconds(5000)}};
  for (const Case& c : cases)
    EXPECT_EQ(c.pause, RetryPause(c.failedCycles, milliseconds(500), milliseconds(5000))) << c.failedCycles;
}

}  // namespace
