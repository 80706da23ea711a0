// The pull-point loop in process against the fake camera: input checks, the subscription time,
// a stop before the first cycle, a reply of ten messages dispatched in order, renewals that keep
// one subscription, and cameras that refuse Renew or break their PullMessages replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/DeviceRecord.h"
#include "core/host/EventPackets.h"
#include "events/PullMessageRequest.h"
#include "events/PullMsgCtrl.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "tests/events/RecordingRelay.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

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
  explicit Loop(fakecam::Scenario scenario = {}, PullLoopSettings settings = {}) : ctrl(settings) {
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

// Runs the loop on a thread of its own for span, then stops it; the most live subscriptions the
// camera had at any sample.
int RunFor(Loop& loop, CVistrelObjectCallback* relay, std::chrono::milliseconds span) {
  constexpr std::chrono::milliseconds kSample{50};
  PullMessageRequest request = loop.Request(relay);
  std::thread thread([&] { loop.ctrl.Pull(&request); });
  int mostLive = 0;
  for (const auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;) {
    mostLive = std::max(mostLive, loop.camera->LiveSubscriptions());
    std::this_thread::sleep_for(kSample);
  }
  loop.stop.Set();
  onvif::BlockRequests(loop.record.context, true);  // ends the pull under way, as the pull thread's stop does
  thread.join();
  onvif::BlockRequests(loop.record.context, false);
  return mostLive;
}

size_t Answered(const std::vector<fakecam::RequestRecord>& requests, int status) {
  return static_cast<size_t>(
      std::count_if(requests.begin(), requests.end(), [status](const auto& r) { return r.status == status; }));
}

// The state a fresh subscription reports first for an input or a relay.
fakecam::Notification InitialState(const char* topic, const char* sourceName, const char* state) {
  fakecam::Notification n;
  n.topic = topic;
  n.propertyOperation = "Initialized";
  n.source = {{sourceName, "1"}};
  n.data = {{"LogicalState", state}};
  return n;
}
fakecam::Notification InitialInputState() {
  return InitialState("tns1:Device/Trigger/DigitalInput", "InputToken", "false");
}

// Short holds so that a few cycles take seconds: hold 2 s, renew within 3 s of the end.
PullLoopSettings ShortHolds(int holdSeconds) {
  PullLoopSettings settings;
  settings.pullTimeoutSeconds = holdSeconds;
  settings.renewMargin = std::chrono::seconds(1);
  return settings;
}

TEST(PullLoop, QuietCameraKeepsOneSubscriptionByRenewingBeforeAHoldWouldOutlastIt) {
  fakecam::Scenario scenario;
  scenario.notifications.push_back(InitialInputState());
  Loop loop(scenario, ShortHolds(2));
  ASSERT_TRUE(loop.started);
  loop.record.context.subscriptionTimeSeconds = 2;  // shorter than a hold: every cycle needs a Renew
  RecordingRelay relay;
  EXPECT_EQ(1, RunFor(loop, &relay, std::chrono::milliseconds(7000)));

  EXPECT_EQ(1u, loop.camera->RequestsFor("CreatePullPointSubscription").size());
  EXPECT_TRUE(loop.camera->RequestsFor("Unsubscribe").empty());
  const auto renewals = loop.camera->RequestsFor("Renew");
  ASSERT_GE(renewals.size(), 2u);
  for (const auto& renew : renewals) {
    EXPECT_EQ(200, renew.status);
    // the subscription time, one hold and the margin
    EXPECT_NE(std::string::npos, renew.body.find("TerminationTime>PT5S<")) << renew.body;
    EXPECT_EQ("http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest", renew.soapAction);
  }
  auto pulls = loop.camera->RequestsFor("PullMessages");
  ASSERT_GE(pulls.size(), 3u);
  pulls.pop_back();  // the one the stop ended
  EXPECT_EQ(pulls.size(), Answered(pulls, 200));
  EXPECT_EQ(renewals.front().path, pulls.front().path);
  size_t inputEvents = 0;
  for (const auto& e : relay.events)
    if (e.info.eventType == EVENT_TYPE_IO) ++inputEvents;
  EXPECT_EQ(1u, inputEvents);  // the initial state, once: no fresh subscription replayed it
}

TEST(PullLoop, CameraRefusingRenewGetsAFreshSubscriptionWhenTheOldOneLapses) {
  fakecam::Scenario scenario;
  scenario.faults["Renew"] =
      fakecam::FaultSpec{"env:Receiver", "ter:ActionNotSupported", "Renew not supported", 0, 0, {}};
  Loop loop(scenario, ShortHolds(4));
  ASSERT_TRUE(loop.started);
  loop.record.context.subscriptionTimeSeconds = 2;  // lapses in the middle of each hold
  RecordingRelay relay;
  RunFor(loop, &relay, std::chrono::milliseconds(7000));

  const auto subscriptions = loop.camera->RequestsFor("CreatePullPointSubscription");
  // One every two seconds, with no pause: a lapse is not a broken camera.
  EXPECT_GE(subscriptions.size(), 3u);
  EXPECT_LE(subscriptions.size(), 5u);
  EXPECT_GE(loop.camera->RequestsFor("Renew").size(), subscriptions.size() - 1);
  size_t freshReports = 0;
  for (const auto& e : relay.events)
    if (e.info.eventType == EVENT_TYPE_VA_PAYLOAD && e.As<EventJsonPacket>().subtype == 600) ++freshReports;
  EXPECT_GE(freshReports, subscriptions.size() - 1);
}

size_t EventsOfType(const RecordingRelay& relay, int32_t type) {
  return static_cast<size_t>(std::count_if(relay.events.begin(), relay.events.end(),
                                           [type](const RecordedEvent& e) { return e.info.eventType == type; }));
}

// A camera that acknowledges Renew and still ends the subscription at its first termination time.
fakecam::Scenario RenewIgnoringCamera() {
  fakecam::Scenario scenario;
  scenario.renewIgnored = true;
  scenario.notifications = {InitialInputState(), InitialState("tns1:Device/Trigger/Relay", "RelayToken", "active")};
  return scenario;
}

TEST(PullLoop, CameraIgnoringRenewGetsOneLongSubscriptionAfterItsFirstEnd) {
  Loop loop(RenewIgnoringCamera(), ShortHolds(4));
  ASSERT_TRUE(loop.started);
  loop.record.context.subscriptionTimeSeconds = 2;  // ends in the middle of the first hold
  RecordingRelay relay;
  EXPECT_EQ(1, RunFor(loop, &relay, std::chrono::milliseconds(9000)));

  const auto subscriptions = loop.camera->RequestsFor("CreatePullPointSubscription");
  ASSERT_EQ(2u, subscriptions.size());
  EXPECT_NE(std::string::npos, subscriptions[1].body.find("InitialTerminationTime>PT600S<")) << subscriptions[1].body;
  for (const auto& renew : loop.camera->RequestsFor("Renew")) EXPECT_LT(renew.sequence, subscriptions[1].sequence);
  auto pulls = loop.camera->RequestsFor("PullMessages");
  ASSERT_GE(pulls.size(), 3u);
  pulls.pop_back();  // the one the stop ended
  EXPECT_LE(pulls.size() - Answered(pulls, 200), 1u);
  // The input's and the relay's state, once each: the second subscription's were the same.
  EXPECT_EQ(2u, EventsOfType(relay, EVENT_TYPE_IO));
}

TEST(PullLoop, CameraIgnoringRenewIsPulledNoLongerThanItsSubscriptionHasAndReplacedBeforeItEnds) {
  // A Renew asks for the subscription time plus the hold plus the margin. The failed pull counts as
  // the end of a renewed subscription only while that renewed time still has more than the lapse
  // tolerance (2 s) left: a 2 s hold left about that much, and the camera's whole-second times
  // sometimes took it below.
  PullLoopSettings settings = ShortHolds(3);
  settings.renewIgnoredSubscriptionSeconds = 4;  // as a camera that grants no long subscription
  Loop loop(RenewIgnoringCamera(), settings);
  ASSERT_TRUE(loop.started);
  loop.record.context.subscriptionTimeSeconds = 1;
  RecordingRelay relay;
  EXPECT_EQ(1, RunFor(loop, &relay, std::chrono::milliseconds(11000)));

  const auto subscriptions = loop.camera->RequestsFor("CreatePullPointSubscription");
  EXPECT_GE(subscriptions.size(), 3u);  // the first, and a 4 s one every three seconds or so
  auto pulls = loop.camera->RequestsFor("PullMessages");
  ASSERT_GE(pulls.size(), 4u);
  pulls.pop_back();
  EXPECT_LE(pulls.size() - Answered(pulls, 200), 1u);  // only the first subscription's end failed a pull
  for (const auto& pull : pulls) EXPECT_EQ(std::string::npos, pull.body.find("Timeout>PT0S<")) << pull.body;
  EXPECT_EQ(2u, EventsOfType(relay, EVENT_TYPE_IO));
}

// A camera that answers a quiet PullMessages at once, whatever hold it was asked for.
fakecam::Scenario ImpatientCamera() {
  fakecam::Scenario scenario;
  scenario.pullHoldLimitMs = 1;
  return scenario;
}

TEST(PullLoop, QuietRepliesThatComeAtOnceArePaced) {
  Loop loop(ImpatientCamera());
  ASSERT_TRUE(loop.started);
  RecordingRelay relay;
  RunFor(loop, &relay, std::chrono::milliseconds(3000));
  const size_t reports = EventsOfType(relay, EVENT_TYPE_VA_PAYLOAD);
  EXPECT_GE(reports, 3u);
  EXPECT_LE(reports, 8u);  // two a second (thousands without the pause)
}

TEST(PullLoop, RepliesWithMessagesAreFollowedByTheNextPullAtOnce) {
  fakecam::Scenario scenario = ImpatientCamera();
  for (int i = 0; i < 5; ++i) {
    fakecam::Notification n;
    n.topic = "tns1:RuleEngine/CountAggregation/Counter";
    n.data = {{"Count", std::to_string(i + 1)}};
    scenario.notifications.push_back(n);
  }
  PullLoopSettings settings;
  settings.messageLimit = 1;                             // one pull per message
  settings.quietCycleMinimum = std::chrono::seconds(5);  // a pause after any of them would show
  Loop loop(scenario, settings);
  ASSERT_TRUE(loop.started);
  StoppingRelay relay(loop.stop, 10);  // five reports and five records
  PullMessageRequest request = loop.Request(&relay);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(loop.ctrl.Pull(&request));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(10u, relay.recorder.events.size());
}

TEST(PullLoop, StopDuringTheQuietPauseEndsTheLoopAtOnce) {
  PullLoopSettings settings;
  settings.quietCycleMinimum = std::chrono::seconds(30);
  Loop loop(ImpatientCamera(), settings);
  ASSERT_TRUE(loop.started);
  StoppingRelay relay(loop.stop, 1000);
  PullMessageRequest request = loop.Request(&relay);
  std::atomic<bool> returned{false};
  std::thread thread([&] {
    loop.ctrl.Pull(&request);
    returned = true;
  });
  ASSERT_TRUE(loop.camera->WaitForRequests("PullMessages", 1, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // in the pause after the first reply
  const auto stopped = std::chrono::steady_clock::now();
  loop.stop.Set();
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
  EXPECT_TRUE(returned);
  EXPECT_EQ(1u, loop.camera->RequestsFor("PullMessages").size());
}

// A camera whose PullMessages replies are broken: each failure replaces the subscription, the one
// replaced is unsubscribed, and failures in a row are paced.
class BrokenPullReplies : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenPullReplies, ReplacedSubscriptionsAreEndedAndRetriesPaced) {
  fakecam::Scenario scenario;
  scenario.pullHoldLimitMs = 100;  // the broken reply comes at once, not after a quiet hold
  const std::string kind = GetParam();
  if (kind == "malformed") scenario.malformed.insert("PullMessages");
  if (kind == "oversized") scenario.oversized.insert("PullMessages");
  scenario.oversizedBytes = 5 * 1024 * 1024;  // above the 4 MiB the client accepts
  if (kind == "closed") scenario.closeConnection.insert("PullMessages");
  Loop loop(scenario);
  ASSERT_TRUE(loop.started);
  RecordingRelay relay;
  const int mostLive = RunFor(loop, &relay, std::chrono::milliseconds(8000));

  EXPECT_LE(mostLive, 2);
  const auto subscriptions = loop.camera->RequestsFor("CreatePullPointSubscription");
  // A quarter second, then pauses of 0.5, 1, 2 and 4 s more after failures in a row: a handful, not dozens.
  EXPECT_GE(subscriptions.size(), 4u);
  EXPECT_LE(subscriptions.size(), 8u);
  const auto unsubscribes = loop.camera->RequestsFor("Unsubscribe");
  EXPECT_EQ(subscriptions.size() - 1, Answered(unsubscribes, 200));
  EXPECT_EQ(1, loop.camera->LiveSubscriptions());
}

INSTANTIATE_TEST_SUITE_P(PullLoop, BrokenPullReplies, ::testing::Values("malformed", "oversized", "closed"),
                         [](const auto& info) { return std::string(info.param); });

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
    EXPECT_EQ(firstTime.time.second, packet.time.second);
    EXPECT_EQ(firstTime.time.minute, packet.time.minute);
  }
  EXPECT_EQ(1u, loop.camera->RequestsFor("CreatePullPointSubscription").size());
}

}  // namespace
