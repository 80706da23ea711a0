/*
 * Checks the manual-reset event from one thread and then from several. The first test walks a
 * single event through unset, set and reset, so its checks depend on their order. The second
 * blocks four threads on one event and expects a single set to release them all.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kShortWait = 30ms;  // long enough to notice a wait that returned early
constexpr auto kBoundedWait = 5s;  // never reached when the event works

TEST(ManualResetEvent, WaitTimesOutWhenUnsetAndStaysSetUntilReset) {
  platform::ManualResetEvent event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(kShortWait));
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortWait);

  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_TRUE(event.Wait(kShortWait));  // a manual-reset event is not consumed by a wait
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0ms));
  EXPECT_TRUE(platform::ManualResetEvent(true).IsSet());
}

TEST(ManualResetEvent, SetWakesEveryWaiter) {
  platform::ManualResetEvent event;
  constexpr int kWaiters = 4;
  std::vector<std::thread> waiters;
  // Sized before the threads start, so each one writes only its own slot and no lock is needed.
  std::vector<int> woke(kWaiters, 0);
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&, i] { woke[i] = event.Wait(kBoundedWait) ? 1 : 0; });
  }
  // Lets the threads reach their wait first. One that arrives late still passes, because the event
  // stays set.
  std::this_thread::sleep_for(kShortWait);
  const auto start = std::chrono::steady_clock::now();
  event.Set();
  for (std::thread& waiter : waiters) waiter.join();
  // Half of 5 s is 2.5 s, so threads that were released only by their timeout fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundedWait / 2);
  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(woke[i], 1) << i;
}

}  // namespace
