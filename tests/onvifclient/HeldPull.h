// Checks shared by the client tests that hold a PullMessages at the fake camera.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "onvifclient/OnvifClient.h"

namespace onvif {

// Cancels the requests of ctx while pull (a PullMessages on ctx) is held: the pull must end within a
// second, unsuccessful, with the cancel as the context's last error.
inline void ExpectCancelEndsHeldPullWithinASecond(OnvifDeviceContext& ctx, std::future<bool>& pull) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  CancelPendingRequests(ctx);
  ASSERT_EQ(pull.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(pull.get());
  EXPECT_EQ(ctx.lastError, kErrCancelled);
}

}  // namespace onvif
