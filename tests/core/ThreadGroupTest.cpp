// The cameras' thread group: threads run on their own, unload joins them within a bound, and
// what a thread's work captured is gone before the group counts the thread as ended.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/ThreadGroup.h"
#include "platform/Event.h"

namespace {

using std::chrono::milliseconds;

TEST(ThreadGroup, JoinAllEndsAtOnceWhenEveryThreadHasEnded) {
  ThreadGroup group;
  auto done = std::make_shared<platform::ManualResetEvent>(false);
  ASSERT_TRUE(group.Start([done] { done->Set(); }));
  ASSERT_TRUE(done->Wait(milliseconds(2000)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(group.JoinAll(milliseconds(2000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
}

TEST(ThreadGroup, CapturesAreReleasedBeforeJoinAllReturns) {
  ThreadGroup group;
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(group.Start([held = std::move(held)] {}));
  EXPECT_TRUE(group.JoinAll(milliseconds(2000)));
  EXPECT_TRUE(watch.expired());
}

TEST(ThreadGroup, AThreadPastTheBoundIsLetGoAndTheWaitKeepsItsBound) {
  ThreadGroup group;
  auto release = std::make_shared<platform::ManualResetEvent>(false);
  auto ended = std::make_shared<platform::ManualResetEvent>(false);
  ASSERT_TRUE(group.Start([release, ended] {
    release->Wait();
    ended->Set();
  }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(group.JoinAll(milliseconds(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
  // The thread goes on with what it shares and ends on its own; it still counts until then, so
  // a later wait (the group's own destruction) sees it out.
  release->Set();
  EXPECT_TRUE(ended->Wait(milliseconds(2000)));
  EXPECT_TRUE(group.JoinAll(milliseconds(2000)));
}

TEST(ThreadGroup, FinishedThreadsAreJoinedWhenTheNextStarts) {
  ThreadGroup group;
  for (int i = 0; i < 50; ++i) {
    auto done = std::make_shared<platform::ManualResetEvent>(false);
    ASSERT_TRUE(group.Start([done] { done->Set(); }));
    ASSERT_TRUE(done->Wait(milliseconds(2000)));
  }
  EXPECT_TRUE(group.JoinAll(milliseconds(2000)));
}

TEST(ThreadGroup, JoinAllWhenEndedOutwaitsABoundThatExpired) {
  ThreadGroup group;
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(group.Start([held = std::move(held)] { std::this_thread::sleep_for(milliseconds(600)); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(group.WaitAllEnded(milliseconds(100)));
  group.JoinAllWhenEnded();
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(500));
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(group.WaitAllEnded(milliseconds(0)));
}

}  // namespace
