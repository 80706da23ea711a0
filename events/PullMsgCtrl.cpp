#include "events/PullMsgCtrl.h"

#include "core/DeviceRecord.h"
#include "core/OnvifDeviceOps.h"
#include "events/EventReporter.h"
#include "events/PullMessageRequest.h"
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

bool Subscribed(const onvif::OnvifDeviceContext& ctx) {
  auto lock = onvif::LockContext(ctx);
  return ctx.events.subscribed;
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
  if (!OnvifCreatePullPointSubscription(ctx)) {
    platform::DebugPrintf("[ONVIF_64] PullEvent: Createpullthread error: %s\n", host.c_str());
    return false;
  }
  platform::DebugPrintf("[ONVIF_64] PullEvent:CreatePullPointSubscription res = %d\r\n", 1);

  while (!StopRequested(*request)) {
    onvif::PullMessagesResponse response;
    // The library waits the PT30S hold plus its own margin, so a quiet camera is not a failure.
    if (onvif::PullMessages(ctx, settings_.pullTimeoutSeconds, settings_.messageLimit, response)) {
      ReportAndDispatch(response, *request);
      continue;
    }
    // A pull ended by the stop (the request was cancelled) needs no new subscription.
    if (StopRequested(*request)) break;
    // A subscription ended on purpose (unsubscribed at removal) means the camera is going away:
    // give the stop a moment to arrive before a fresh subscription is made.
    if (!Subscribed(ctx) && PauseOrStop(*request, settings_.retryPause)) break;
    if (OnvifCreatePullPointSubscription(ctx)) {
      ReportAndDispatch(onvif::PullMessagesResponse{}, *request);
      continue;
    }
    platform::OutputDebugString("[ONVIF_64] Renew Subscribe failed.\n");
    if (PauseOrStop(*request, settings_.retryPause)) break;
  }
  platform::DebugPrintf("[ONVIF_64] PullEvent: SubscribeNewPullPoint end: %s\n", host.c_str());
  return true;
}
