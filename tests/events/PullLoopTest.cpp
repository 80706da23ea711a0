// The pull-point loop in process against the fake camera: input checks, the subscription time,
// a stop before the first cycle, and a reply of ten messages dispatched in order.
#include <gtest/gtest.h>

#include <atomic>

#include "core/DeviceRecord.h"
#include "core/host/EventPackets.h"
#include "events/PullMessageRequest.h"
#include "events/PullMsgCtrl.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "tests/events/RecordingRelay.h"
#include "tests/fakecam/FakeCamera.h"

namespace {

constexpr const char* kPassword = "loop-pw-1";

// A relay that sets the stop event once it has seen a number of events.
class StoppingRelay final : public CVistrelObjectCallback {
 public:
  StoppingRelay(platform::ManualResetEvent& stop, size_t after) : stop_(stop), after_(after) {}
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) override {
    recorder.EventCallback(event, user);
    if (recorder.events.size() >= after_) stop_.Set();
  }
  RecordingRelay recorder;

 private:
  platform::ManualResetEvent& stop_;
  size_t after_;
};

struct Loop {
  explicit Loop(fakecam::Scenario scenario = {}) {
    fakecam::Options options;
    options.password = kPassword;
    options.auth = fakecam::AuthMode::Any;
    options.scenario = std::move(scenario);
    camera = std::make_unique<fakecam::FakeCamera>(options);
    started = camera->Start();
    onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", camera->OnvifPort(), "admin", kPassword);
  }
  PullMessageRequest Request(CVistrelObjectCallback* relay) {
    PullMessageRequest request;
    request.record = &record;
    request.relay = relay;
    request.stopEvent = &stop;
    request.endedEvent = &ended;
    return request;
  }
  std::unique_ptr<fakecam::FakeCamera> camera;
  bool started = false;
  ONVIF_DEVICE_INDEX record;
  platform::ManualResetEvent stop{false};
  platform::ManualResetEvent ended{false};
  PullMsgCtrl ctrl;
};

TEST(PullLoop, IncompleteRequestSendsNothingAndAnswersFalse) {
  platform::ScopedDebugCapture capture;
  Loop loop;
  ASSERT_TRUE(loop.started);
  PullMessageRequest request = loop.Request(nullptr);
  EXPECT_FALSE(loop.ctrl.Pull(&request));
  EXPECT_FALSE(loop.ctrl.Pull(nullptr));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] SubscribeNewPullPoint input is NULL\n"));
  EXPECT_TRUE(loop.camera->RequestLog().empty());
}

TEST(PullLoop, StopBeforeTheFirstCycleStillSubscribesButNeverPulls) {
  struct Case {
    int subscriptionTime;
    const char* sent;
  };
  for (const Case c : {Case{5000, ">PT5S<"}, Case{3000, ">PT3000S<"}}) {
    Loop loop;
    ASSERT_TRUE(loop.started);
    RecordingRelay relay;
    loop.record.context.subscriptionTimeSeconds = c.subscriptionTime;
    loop.stop.Set();
    PullMessageRequest request = loop.Request(&relay);
    EXPECT_TRUE(loop.ctrl.Pull(&request));
    const auto subscriptions = loop.camera->RequestsFor("CreatePullPointSubscription");
    ASSERT_FALSE(subscriptions.empty());
    EXPECT_NE(std::string::npos, subscriptions.back().body.find(c.sent)) << c.subscriptionTime;
    EXPECT_TRUE(loop.camera->RequestsFor("PullMessages").empty());
    EXPECT_TRUE(relay.events.empty());
  }
}

TEST(PullLoop, TenMessagesAreDispatchedInOrderWithTheReplyTimes) {
  fakecam::Scenario scenario;
  for (int i = 0; i < 10; ++i) {
    fakecam::Notification n;
    n.topic = "tns1:RuleEngine/CountAggregation/Counter";
    n.source = {{"VideoAnalyticsConfigurationToken", "videoanalyticstoken_1"}};
    n.data = {{"Count", std::to_string(i + 1)}};
    n.atMs = 50;
    scenario.notifications.push_back(n);
  }
  Loop loop(scenario);
  ASSERT_TRUE(loop.started);
  StoppingRelay relay(loop.stop, 11);  // the report and the ten records
  PullMessageRequest request = loop.Request(&relay);
  ASSERT_TRUE(loop.ctrl.Pull(&request));
  const auto& events = relay.recorder.events;
  ASSERT_EQ(11u, events.size());
  EXPECT_EQ(EVENT_TYPE_VA_PAYLOAD, events[0].info.eventType);
  EXPECT_EQ(600u, events[0].As<EventJsonPacket>().subtype);
  const auto firstTime = events[1].As<TopicEventPacket>();
  for (int i = 0; i < 10; ++i) {
    const auto packet = events[static_cast<size_t>(i) + 1].As<TopicEventPacket>();
    EXPECT_EQ(i + 1, packet.value);
    EXPECT_EQ(firstTime.second, packet.second);
    EXPECT_EQ(firstTime.minute, packet.minute);
  }
  EXPECT_EQ(1u, loop.camera->RequestsFor("CreatePullPointSubscription").size());
}

}  // namespace
