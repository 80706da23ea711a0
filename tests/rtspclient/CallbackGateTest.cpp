// Closing the gate waits for a callback that is still running and admits none afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Event.h"
#include "rtspclient/CallbackGate.h"

namespace {

using namespace std::chrono_literals;
using rtspclient::CallbackGate;
using rtspclient::CallbackPass;

// Holds a CallbackPass on one thread while another closes the CallbackGate, with one event telling
// that the pass is held and a second deciding when it is let go. Close has to outlast a held pass,
// succeed when its own thread holds that pass, and return false when the bound runs out first.
constexpr auto kBound = 5s;  // generous bound for the waits below
constexpr std::chrono::milliseconds kWaitMs{5000};

TEST(CallbackGateTest, CloseWaitsForTheRunningCallbackThenRefusesNewOnes) {
  CallbackGate gate;
  gate.Open();
  platform::ManualResetEvent inside;
  platform::ManualResetEvent release;
  std::atomic<bool> finished{false};
  std::thread callback([&] {
    CallbackPass pass(gate);
    ASSERT_TRUE(pass);
    inside.Set();
    release.Wait(kWaitMs);
    // Set while the pass is still alive, since the pass ends with the lambda. A Close that
    // returned before the pass ended could let the closer read false.
    finished = true;
  });
  ASSERT_TRUE(inside.Wait(kWaitMs));
  std::thread closer([&] {
    EXPECT_TRUE(gate.Close(kBound));
    EXPECT_TRUE(finished.load());
  });
  std::this_thread::sleep_for(50ms);  // the closer is now waiting for the callback
  release.Set();
  closer.join();
  callback.join();
  CallbackPass late(gate);
  EXPECT_FALSE(late);
}

TEST(CallbackGateTest, CloseFromInsideACallbackDoesNotWaitForItself) {
  CallbackGate gate;
  gate.Open();
  CallbackPass pass(gate);
  ASSERT_TRUE(pass);
  EXPECT_TRUE(CallbackGate::InsideCallback());
  EXPECT_TRUE(gate.Close(10ms));
}

TEST(CallbackGateTest, CloseGivesUpAfterTheBoundWhenACallbackHangs) {
  CallbackGate gate;
  gate.Open();
  platform::ManualResetEvent inside;
  platform::ManualResetEvent release;
  std::thread callback([&] {
    CallbackPass pass(gate);
    inside.Set();
    release.Wait(kWaitMs);
  });
  ASSERT_TRUE(inside.Wait(kWaitMs));
  // The pass stays held until release is set below, so the 50 ms run out first.
  EXPECT_FALSE(gate.Close(50ms));
  release.Set();
  callback.join();
}

}  // namespace
