#include "events/PullMsgCtrl.h"

#include <algorithm>

#include "core/DeviceRecord.h"
#include "core/OnvifDeviceOps.h"
#include "events/EventReporter.h"
#include "events/PullMessageRequest.h"
#include "events/SubscriptionLifetime.h"
#include "events/TopicRegistry.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"

namespace {

// A subscription time above this is taken as milliseconds and turned into seconds.
constexpr int kMillisecondSubscriptionThreshold = 3000;
constexpr int kMillisecondsPerSecond = 1000;

bool StopRequested(const PullMessageRequest& request) {
  return request.stopEvent != nullptr && request.stopEvent->IsSet();
}

// Waits on the stop event for up to pause; true when the loop must end.
bool PauseOrStop(const PullMessageRequest& request, std::chrono::milliseconds pause) {
  return request.stopEvent != nullptr && request.stopEvent->Wait(pause);
}

// Camera times are whole seconds: a pull that failed this close to the termination time is the
// subscription's lapse, not a broken reply.
constexpr std::chrono::seconds kLapseTolerance{2};

bool Subscribed(const onvif::OnvifDeviceContext& ctx) {
  auto lock = onvif::LockContext(ctx);
  return ctx.events.subscribed;
}

std::int64_t ClockOffset(const onvif::OnvifDeviceContext& ctx) {
  auto lock = onvif::LockContext(ctx);
  return ctx.clockOffsetSeconds;
}

// The times of the last CreatePullPointSubscription or Renew reply, as the library stored them.
void NoteSubscriptionTimes(const onvif::OnvifDeviceContext& ctx, SubscriptionLifetime& lifetime) {
  auto lock = onvif::LockContext(ctx);
  lifetime.Note(ctx.events.currentTime, ctx.events.terminationTime, ctx.clockOffsetSeconds,
                SubscriptionLifetime::Clock::now());
}

// Reports the reply as JSON, then hands each of its messages to the topic registry.
void ReportAndDispatch(const onvif::PullMessagesResponse& response, PullMessageRequest& request) {
  EventReporter reporter([&request](tagVR_STA_CALLBACK_INFO* info) {
    if (request.relay != nullptr) request.relay->EventCallback(info, 0);
  });
  reporter.Report(response, request);
  const TopicRegistry& registry = GetTopicRegistry();
  for (const onvif::NotificationMessage& message : response.messages) {
    request.currentTime = static_cast<int32_t>(static_cast<int64_t>(response.currentTime));
    request.terminationTime = static_cast<int32_t>(static_cast<int64_t>(response.terminationTime));
    request.message = &message;
    if (DispatchTopic(registry, &request)) {
      platform::OutputDebugString("[ONVIF_64] NOtifyMessages after handle\n");
    } else {
      platform::OutputDebugString("[ONVIF_64] NOtifyMessages after failed\n");
    }
  }
  request.message = nullptr;
}

}  // namespace

// What the loop knows of the subscription it pulls on.
struct PullMsgCtrl::Subscription {
  SubscriptionLifetime lifetime;  // from the latest reply of any kind
  SubscriptionLifetime granted;   // from the CreatePullPointSubscription reply alone
  bool renewed = false;           // a Renew of this subscription was acknowledged
  bool renewable = true;          // false once its Renew was refused (or is known to do nothing)
};

bool PullMsgCtrl::Subscribe(onvif::OnvifDeviceContext& ctx) const {
  if (renewIgnored_) {
    int seconds = 0;
    {
      auto lock = onvif::LockContext(ctx);
      seconds = std::max(ctx.subscriptionTimeSeconds, settings_.renewIgnoredSubscriptionSeconds);
    }
    if (onvif::CreatePullPointSubscription(ctx, seconds)) return true;
  }
  return OnvifCreatePullPointSubscription(ctx);
}

bool PullMsgCtrl::ReplaceSubscription(onvif::OnvifDeviceContext& ctx, Subscription& subscription) const {
  if (Subscribed(ctx)) onvif::Unsubscribe(ctx, settings_.replacedUnsubscribeTimeoutMs);
  subscription = Subscription{};
  subscription.renewable = !renewIgnored_;
  if (!Subscribe(ctx)) return false;
  subscription = Granted(ctx);
  return true;
}

PullMsgCtrl::Subscription PullMsgCtrl::Granted(const onvif::OnvifDeviceContext& ctx) const {
  Subscription subscription;
  subscription.renewable = !renewIgnored_;
  NoteSubscriptionTimes(ctx, subscription.lifetime);
  NoteSubscriptionTimes(ctx, subscription.granted);
  return subscription;
}

int PullMsgCtrl::RenewalSeconds(const onvif::OnvifDeviceContext& ctx) const {
  int subscriptionSeconds = 0;
  {
    auto lock = onvif::LockContext(ctx);
    subscriptionSeconds = std::max(0, ctx.subscriptionTimeSeconds);
  }
  return subscriptionSeconds + settings_.pullTimeoutSeconds + static_cast<int>(settings_.renewMargin.count());
}

int PullMsgCtrl::HoldSeconds(const Subscription& subscription) const {
  if (!renewIgnored_ || !subscription.granted.Known()) return settings_.pullTimeoutSeconds;
  const auto usable = subscription.granted.Left(SubscriptionLifetime::Clock::now()) - settings_.renewMargin;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(usable).count();
  return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, settings_.pullTimeoutSeconds));
}

std::unique_ptr<IPullMessageCtrl> CreatePullMsgCtrl() { return std::make_unique<PullMsgCtrl>(); }

bool PullMsgCtrl::Pull(PullMessageRequest* request) { return SubscribeNewPullPoint(request); }

bool PullMsgCtrl::SubscribeNewPullPoint(PullMessageRequest* request) {
  if (request == nullptr || request->record == nullptr || request->relay == nullptr) {
    platform::OutputDebugString("[ONVIF_64] SubscribeNewPullPoint input is NULL\n");
    platform::OutputDebugString("[ONVIF_64] PullEvent: thread end\n");
    return false;
  }
  onvif::OnvifDeviceContext& ctx = request->record->context;
  std::string host;
  {
    auto lock = onvif::LockContext(ctx);
    host = ctx.deviceService.host;
  }
  onvif::GetSystemDateAndTime(ctx);  // WS-Security tokens of the following requests use the camera clock
  {
    auto lock = onvif::LockContext(ctx);
    if (ctx.subscriptionTimeSeconds > kMillisecondSubscriptionThreshold)
      ctx.subscriptionTimeSeconds /= kMillisecondsPerSecond;
    ctx.wsSecurity = true;
  }
  if (!Subscribe(ctx)) {
    platform::DebugPrintf("[ONVIF_64] PullEvent: Createpullthread error: %s\n", host.c_str());
    return false;
  }
  platform::DebugPrintf("[ONVIF_64] PullEvent:CreatePullPointSubscription res = %d\r\n", 1);

  // The camera ends the subscription at its termination time: it is renewed before that time would
  // come inside a pull's hold, so a quiet camera keeps one subscription. Only a failed Renew or pull
  // makes a fresh one; the one it replaces is ended at once so it does not hold one of the camera's
  // few subscription slots until it lapses. On a camera that ignores Renew the subscription is
  // long-lived instead, its pulls end before it does, and it is replaced just before its end.
  Subscription subscription = Granted(ctx);
  int failedCycles = 0;  // granted subscriptions in a row whose pull failed before their time was up
  const auto renewWithin = std::chrono::seconds(settings_.pullTimeoutSeconds) + settings_.renewMargin;
  while (!StopRequested(*request)) {
    if (subscription.renewable && subscription.lifetime.EndsWithin(renewWithin, SubscriptionLifetime::Clock::now())) {
      if (onvif::Renew(ctx, RenewalSeconds(ctx))) {
        NoteSubscriptionTimes(ctx, subscription.lifetime);
        subscription.renewed = true;
      } else {
        if (StopRequested(*request)) break;
        subscription.renewable = false;
        platform::DebugPrintf("[ONVIF_64] PullEvent: Renew failed, subscription lapses: %s\n", host.c_str());
      }
    }
    const int hold = HoldSeconds(subscription);
    if (hold == 0) {
      // Replaced before it ends: no pull fails on it, and its successor's "Initialized" states that
      // the host already has are not sent again.
      if (!ReplaceSubscription(ctx, subscription)) {
        platform::OutputDebugString("[ONVIF_64] Renew Subscribe failed.\n");
        if (PauseOrStop(*request, settings_.retryPause)) break;
      }
      continue;
    }
    onvif::PullMessagesResponse response;
    const auto sent = SubscriptionLifetime::Clock::now();
    // The library waits the hold plus its own margin, so a quiet camera is not a failure.
    if (onvif::PullMessages(ctx, hold, settings_.messageLimit, response)) {
      subscription.lifetime.Note(response.currentTime, response.terminationTime, ClockOffset(ctx),
                                 SubscriptionLifetime::Clock::now());
      failedCycles = 0;
      ReportAndDispatch(response, *request);
      const auto took = SubscriptionLifetime::Clock::now() - sent;
      if (response.messages.empty() && took < settings_.quietCycleMinimum &&
          PauseOrStop(*request,
                      std::chrono::duration_cast<std::chrono::milliseconds>(settings_.quietCycleMinimum - took)))
        break;
      continue;
    }
    // A pull ended by the stop (the request was cancelled) needs no new subscription.
    if (StopRequested(*request)) break;
    const auto failed = SubscriptionLifetime::Clock::now();
    if (!renewIgnored_ && subscription.renewed && !subscription.lifetime.EndsWithin(kLapseTolerance, failed) &&
        subscription.granted.EndedDuring(sent, failed, kLapseTolerance)) {
      renewIgnored_ = true;
      platform::DebugPrintf(
          "[ONVIF_64] PullEvent: renewed subscription ended at its first termination time; no more Renew: %s\n",
          host.c_str());
    } else if (!subscription.lifetime.EndsWithin(kLapseTolerance, failed)) {
      ++failedCycles;
    }
    // Removal unsubscribes before it sets the stop, so a pull it ended fails a moment before the
    // stop comes (the library may not even have cleared the subscription yet): give the stop that
    // moment, a longer one when the subscription is known to be ended on purpose.
    if (PauseOrStop(*request, Subscribed(ctx) ? settings_.replaceGrace : settings_.retryPause)) break;
    std::chrono::milliseconds pause = RetryPause(failedCycles, settings_.firstRetryPause, settings_.longestRetryPause);
    if (ReplaceSubscription(ctx, subscription)) {
      ReportAndDispatch(onvif::PullMessagesResponse{}, *request);
    } else {
      // The camera is away rather than broken: retry at the plain pause, and once it grants a
      // subscription again its first failure is replaced at once.
      platform::OutputDebugString("[ONVIF_64] Renew Subscribe failed.\n");
      pause = settings_.retryPause;
      failedCycles = 0;
    }
    if (pause.count() > 0 && PauseOrStop(*request, pause)) break;
  }
  platform::DebugPrintf("[ONVIF_64] PullEvent: SubscribeNewPullPoint end: %s\n", host.c_str());
  return true;
}
