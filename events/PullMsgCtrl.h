// The pull-point loop of one camera: subscribe, then pull cycle after cycle until the stop event;
// every successful cycle is reported as JSON and its messages are dispatched to the topics.
#pragma once

#include <chrono>
#include <memory>

#include "events/IPullMessageCtrl.h"

namespace onvif {
struct OnvifDeviceContext;
}
class SubscriptionLifetime;

// Limits of the loop, each with its reason.
struct PullLoopSettings {
  int pullTimeoutSeconds = 30;  // PT30S: the camera may hold a PullMessages this long when quiet
  int messageLimit = 10;        // messages one PullMessages may return
  // A failed pull and a failed fresh subscription mean the camera is away: wait this long (on the
  // stop event) before the next cycle so an unreachable camera does not keep the thread busy.
  std::chrono::milliseconds retryPause{1000};
  // A failed pull waits this long on the stop event before its subscription is replaced: a removal
  // that unsubscribed ends the held pull just before it sets the stop.
  std::chrono::milliseconds replaceGrace{250};
  // Renew when the subscription would end within the next pull's hold plus this: the reply may come
  // a little after the hold, and the Renew itself takes a round trip.
  std::chrono::seconds renewMargin{5};
  // A subscription being replaced is ended with an Unsubscribe bounded by this; it is not waited for
  // longer because the camera ends it at its termination time anyway.
  long replacedUnsubscribeTimeoutMs = 2000;
  // Pauses after consecutive failed cycles (a camera whose replies are broken): the second failure
  // in a row waits the first, each further one twice as long, up to the longest.
  std::chrono::milliseconds firstRetryPause{500};
  std::chrono::milliseconds longestRetryPause{5000};
  // A reply without messages that came sooner than this after its pull was sent (a camera that
  // does not hold a quiet pull) is followed by a wait on the stop event up to this length, so such a
  // camera is not polled as fast as it answers: at most two empty reports a second. A reply with
  // messages is followed by the next pull at once.
  std::chrono::milliseconds quietCycleMinimum{500};
  // Some cameras acknowledge Renew but still end the subscription at its first termination time.
  // Once one did, Renew is not sent there any more; each later subscription asks for this long (or
  // the host's subscription time when that is longer) and is replaced shortly before it really
  // ends. Ten minutes: a replacement (which replays the current states) is rare, and a subscription
  // left behind by a host that died holds one of the camera's few pull points for no longer.
  int renewIgnoredSubscriptionSeconds = 600;
};

class PullMsgCtrl final : public IPullMessageCtrl {
 public:
  explicit PullMsgCtrl(PullLoopSettings settings = {}) : settings_(settings) {}
  bool Pull(PullMessageRequest* request) override;
  // true when it ended because the stop event was set; false for an incomplete request or a
  // refused first subscription
  bool SubscribeNewPullPoint(PullMessageRequest* request);

 private:
  struct Subscription;
  // Makes a subscription: for a camera that ignores Renew one of renewIgnoredSubscriptionSeconds
  // (the ordinary one when the camera refuses that).
  bool Subscribe(onvif::OnvifDeviceContext& ctx) const;
  // The subscription the camera has just granted: its times from the reply, renewable unless the
  // camera is known to ignore Renew.
  Subscription Granted(const onvif::OnvifDeviceContext& ctx) const;
  // Ends the current subscription (short bound, result ignored) and makes a fresh one.
  bool ReplaceSubscription(onvif::OnvifDeviceContext& ctx, Subscription& subscription) const;
  // Seconds a Renew asks for: the subscription time, and enough to outlast the next pull's hold.
  int RenewalSeconds(const onvif::OnvifDeviceContext& ctx) const;
  // Seconds the next pull may be held: the whole hold, or for a camera that ignores Renew no longer
  // than its subscription really has left (0: replace it first).
  int HoldSeconds(const Subscription& subscription) const;

  PullLoopSettings settings_;
  // The camera acknowledged a Renew and still ended the subscription at its first termination
  // time; kept for the connection (the same camera is pulled again after a failed subscription).
  bool renewIgnored_ = false;
};

std::unique_ptr<IPullMessageCtrl> CreatePullMsgCtrl();
