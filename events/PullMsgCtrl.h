// The pull-point loop of one camera: subscribe, then pull cycle after cycle until the stop event;
// every successful cycle is reported as JSON and its messages are dispatched to the topics.
#pragma once

#include <chrono>
#include <memory>

#include "events/IPullMessageCtrl.h"

// Limits of the loop, each with its reason.
struct PullLoopSettings {
  int pullTimeoutSeconds = 30;  // PT30S: the camera may hold a PullMessages this long when quiet
  int messageLimit = 10;        // messages one PullMessages may return
  // A failed pull and a failed fresh subscription mean the camera is away: wait this long (on the
  // stop event) before the next cycle so an unreachable camera does not keep the thread busy.
  std::chrono::milliseconds retryPause{1000};
};

class PullMsgCtrl final : public IPullMessageCtrl {
 public:
  explicit PullMsgCtrl(PullLoopSettings settings = {}) : settings_(settings) {}
  bool Pull(PullMessageRequest* request) override;
  // true when it ended because the stop event was set; false for an incomplete request or a
  // refused first subscription
  bool SubscribeNewPullPoint(PullMessageRequest* request);

 private:
  PullLoopSettings settings_;
};

std::unique_ptr<IPullMessageCtrl> CreatePullMsgCtrl();
