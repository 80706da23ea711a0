// The event road through the real plug-in: camera-sim's pull point, the pull thread, the JSON
// report and the topic records, as vistrel-host receives them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/host/EventPackets.h"
#include "core/host/EventRecords.h"
#include "tests/events/SimScenario.h"
#include "tests/support/Occurrences.h"

namespace {

// A quiet camera answers a held PullMessages after this long instead of the whole PT30S.
constexpr int kQuietHoldMs = 300;

// Base scenario for tests that need several pull cycles within a run of a few seconds. Without the
// limit a quiet camera would sit on each pull for the whole PT30S, longer than any hold used here.
Json::Value QuietScenario() {
  Json::Value s;
  s["pull_hold_limit_ms"] = kQuietHoldMs;
  return s;
}

// Parse errors are dropped on purpose of brevity: text that doesn't parse leaves a null or partial
// value, and the caller's checks on its members then fail.
Json::Value ParseText(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  Json::parseFromStream(builder, in, &v, &errors);
  return v;
}

// A 2000 ms connection with 300 ms holds leaves room for about six cycles. Asking for three
// tolerates a slow start while still proving that the loop repeats.
TEST(EventPull, QuietCameraGivesOneJsonReportPerCycleWithoutResubscribing) {
  EventScenario scenario(QuietScenario());
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "2000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto reports = EventsOf(run, EVENT_TYPE_VA_PAYLOAD);
  const auto pulls = Requests(sim, "PullMessages");
  ASSERT_GE(reports.size(), 3u);
  // Every answered pull is one report; the last pull may still be held at the disconnect.
  EXPECT_LE(reports.size(), pulls.size());
  // Together with the check above, this allows exactly two outcomes: as many reports as pulls, or
  // one fewer.
  EXPECT_GE(reports.size() + 1, pulls.size());
  for (const auto& e : reports) {
    ASSERT_TRUE(IsJsonReport(e));
    const std::string json = e["json"].asString();
    EXPECT_EQ(json.size(), e["json_length"].asUInt());
    // All three lengths grow with the text. For a JSON report of 100 bytes, length and
    // packet_length are 384 and length_after_header is 368, 16 less.
    EXPECT_EQ(284 + json.size(), e["length"].asUInt());
    EXPECT_EQ(284 + json.size(), e["packet_length"].asUInt());
    EXPECT_EQ(268 + json.size(), e["length_after_header"].asUInt());
    EXPECT_EQ("FakeCam", e["maker"].asString());
    EXPECT_EQ("FC-200", e["model"].asString());
    EXPECT_EQ(7, e["camera_number"].asInt());
    const Json::Value parsed = ParseText(json);
    EXPECT_EQ(3u, parsed.size());
    EXPECT_TRUE(parsed["NotifyMessages"].isArray() && parsed["NotifyMessages"].empty()) << json;
    // Rebuilding the text from its parsed parts pins the exact bytes: member order, no whitespace,
    // and both times written as bare numbers, since quoted times would not match.
    EXPECT_EQ("{\"CurrentTime\":" + parsed["CurrentTime"].asString() +
                  ",\"TerminationTime\":" + parsed["TerminationTime"].asString() + ",\"NotifyMessages\":[]}",
              json);
  }
  for (const auto& pull : pulls) {
    const std::string body = pull["body"].asString();
    // The host must still ask for the full hold; the short answers come from the scenario's limit,
    // not from a shorter request.
    EXPECT_NE(std::string::npos, body.find(">PT30S<")) << body;
    EXPECT_NE(std::string::npos, body.find("MessageLimit>10<")) << body;
  }
  // An empty reply is a normal answer, so it must not lead to a new subscription.
  EXPECT_EQ(1u, Requests(sim, "CreatePullPointSubscription").size());
}

struct ExpectedRecord {
  int type;
  const char* field;
  int64_t value;
};

// The notifications are spread over time so that the order of the IO records is fixed: the input
// at 100 ms, the relay at 400 ms, then motion, the ten analytics topics together and last the
// unknown one.
TEST(EventPull, EveryTopicShapeReachesTheHostAfterItsJsonReport) {
  Json::Value s = QuietScenario();
  auto& n = s["notifications"];
  n.append(Notification("tns1:Device/Trigger/DigitalInput", "InputToken", "digitalinputtoken003", "LogicalState",
                        "true", 100));
  n.append(Notification("tns1:Device/Trigger/Relay", "RelayToken", "alarmout_6", "LogicalState", "1", 400));
  n.append(Notification("tns1:RuleEngine/CellMotionDetector/Motion", "VideoSourceConfigurationToken",
                        "video_source_config2", "IsMotion", "true", 700));
  const char* analytics[] = {"tns1:RuleEngine/LineDetector/Crossed",
                             "tns1:RuleEngine/FieldDetector/ObjectsInside",
                             "tns1:UserAlarm/IVA/CareArticle",
                             "tns1:UserAlarm/IVA/RemainArticle",
                             "tns1:VideoSource/ImageTooBlurry/AnalyticsService",
                             "tns1:VideoSource/GlobalSceneChange/AnalyticsService",
                             "tns1:RuleEngine/CountAggregation/Counter",
                             "tns1:RuleEngine/TamperDetector/Tamper",
                             "tns1:VideoSource/GlobalSceneChange/ImagingService",
                             "tns1:UserAlarm/IVA/HumanShapeDetect"};
  for (const char* topic : analytics)
    n.append(Notification(topic, "VideoAnalyticsConfigurationToken", "videoanalyticstoken_1", "Count", "12", 1000));
  n.append(Notification("tns1:Vendor/Unknown/Thing", "Token", "x", "State", "true", 1300));
  EventScenario scenario(s);
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "2500"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;

  const auto io = EventsOf(run, EVENT_TYPE_IO);
  ASSERT_EQ(2u, io.size());
  // Input token 003 sets bit 2, one below its number.
  EXPECT_EQ(1u << 2, io[0]["states"].asUInt());
  // The relay's record still carries the input's bit, so states accumulate over records. Token
  // alarmout_6 sets bit 22, which is 16 above its number.
  EXPECT_EQ((1u << 2) | (1u << 22), io[1]["states"].asUInt());
  EXPECT_TRUE(io[0]["user_set"].asBool());
  const auto motion = EventsOf(run, 0x8051);
  ASSERT_EQ(1u, motion.size());
  EXPECT_EQ(1, motion[0]["motion"].asInt());
  // The number at the end of the token counts from one and the channel from zero:
  // video_source_config2 gives channel 1.
  EXPECT_EQ(1, motion[0]["channel"].asInt());
  // Ten topics were sent and ten codes are expected, each exactly once. A topic that yields no
  // record, or two that share a code, leaves one of these lookups with the wrong count.
  const int codes[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 35};
  for (int code : codes) {
    const auto va = EventsOf(run, code);
    ASSERT_EQ(1u, va.size()) << code;
    EXPECT_EQ(code, va[0]["subtype"].asInt());
    EXPECT_EQ(1, va[0]["state"].asInt());
    // Taken from the Count item, whose text was "12".
    EXPECT_EQ(12, va[0]["value"].asInt());
    EXPECT_EQ(124, va[0]["length"].asInt());
  }
  // Each record follows the JSON report that carried its message; the unknown topic has only its report.
  bool unknownReported = false;
  // Events of all types in the order the harness printed them, which the per-type lookups above
  // can't show.
  const auto all = run.Of("event");
  std::string lastReport;
  size_t records = 0;
  for (const auto& e : all) {
    if (IsJsonReport(e)) {
      lastReport = e["json"].asString();
      unknownReported = unknownReported || lastReport.find("tns1:Vendor/Unknown/Thing") != std::string::npos;
      continue;
    }
    ++records;
    // The latest report before a record must hold at least one message. An empty report in between
    // would mean that the record was delivered late.
    EXPECT_NE(std::string::npos, lastReport.find("NotifyMessages\":[{")) << e.toStyledString();
  }
  // Two IO records, one motion record and ten analytics records; the unknown topic adds none.
  EXPECT_EQ(13u, records);
  EXPECT_TRUE(unknownReported);
}

// The camera forgets the subscription after two pulls, while the input repeats every 250 ms, so
// there is something to deliver both before and after the replacement.
TEST(EventPull, DroppedSubscriptionIsReplacedAndEventsFlowAgain) {
  Json::Value s = QuietScenario();
  s["drop_subscription_after_pulls"] = 2;
  s["notifications"].append(
      Notification("tns1:Device/Trigger/DigitalInput", "InputToken", "1", "LogicalState", "true", 100, 250));
  EventScenario scenario(s);
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "3000"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto subscriptions = Requests(sim, "CreatePullPointSubscription");
  ASSERT_GE(subscriptions.size(), 2u);
  // Events arrive through a replacement subscription too.
  const auto pulls = Requests(sim, "PullMessages");
  ASSERT_FALSE(pulls.empty());
  // The path tells subscriptions apart: a pull sent to another path than the first one went to a
  // replacement. Only those answered with 200 count, as a refused pull delivers nothing.
  const std::string first = pulls.front()["path"].asString();
  size_t replacementPulls = 0;
  for (const auto& pull : pulls)
    if (pull["path"].asString() != first && pull["status"].asInt() == 200) ++replacementPulls;
  EXPECT_GE(replacementPulls, 1u);
  // The input reads true each time, so these records are repeats of one state and not changes.
  EXPECT_GE(EventsOf(run, EVENT_TYPE_IO).size(), 3u);
}

// The 1500 ms connection ends well inside the first hold, so the disconnect has to break off a
// pull that the camera would keep for another 28 seconds or so.
TEST(EventPull, DisconnectDuringAHeldPullIsQuickAndUnsubscribesTheNewestOnce) {
  EventScenario scenario(Json::Value(Json::objectValue));  // pulls are held for the whole PT30S
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--hold-ms", "1500"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  const auto disconnect = run.Of("result", "VistrelDisconnect");
  ASSERT_EQ(1u, disconnect.size());
  // Waiting for the camera's answer would far exceed this limit.
  EXPECT_LT(disconnect[0]["disconnect_ms"].asInt(), 2000);
  const auto unsubscribes = Requests(sim, "Unsubscribe");
  ASSERT_EQ(1u, unsubscribes.size());
  const auto pulls = Requests(sim, "PullMessages");
  ASSERT_FALSE(pulls.empty());
  // The Unsubscribe must go to the pull point in use at the end, which is the path of the last
  // pull.
  EXPECT_EQ(pulls.back()["path"].asString(), unsubscribes[0]["path"].asString());
  EXPECT_EQ(1u, Requests(sim, "CreatePullPointSubscription").size());
}

// Both ends are checked: the camera saw no subscription request and the host received no event of
// any type.
TEST(EventPull, EventModeFiveMakesNoSubscription) {
  EventScenario scenario(QuietScenario());
  CameraSim sim(SimArguments(scenario));
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(HostArguments("events", sim.Port(), {"--event-mode", "5", "--hold-ms", "500"}));
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  EXPECT_TRUE(Requests(sim, "CreatePullPointSubscription").empty());
  EXPECT_TRUE(run.Of("event").empty());
}

// Timeline: the camera leaves at about 1.5 s, returns at about 4.5 s and the host disconnects at
// about 7 s, which leaves some 2.5 s for recovery.
TEST(EventPull, CameraThatGoesAwayIsRetriedWithPausesAndEventsResumeOnItsReturn) {
  Json::Value s = QuietScenario();
  s["notifications"].append(
      Notification("tns1:Device/Trigger/DigitalInput", "InputToken", "1", "LogicalState", "true", 100, 300));
  EventScenario scenario(s);
  // Held by pointer so that it can be destroyed in the middle of the test.
  auto first = std::make_unique<CameraSim>(SimArguments(scenario));
  ASSERT_TRUE(first->Ready());
  const int port = first->Port();
  // RunHost returns only when the harness is done, so it needs its own thread. The future waits in
  // its destructor, and port is declared before it, so the captured reference stays valid even if
  // an assertion returns early.
  auto host = std::async(std::launch::async, [&] {
    return RunHost(HostArguments("events", port, {"--hold-ms", "7000"}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  first.reset();  // the camera goes away for three seconds
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  // The host keeps the address it was started with, so the second simulator must listen on the
  // same port.
  CameraSim second(SimArguments(scenario, {"--port", std::to_string(port)}));
  ASSERT_TRUE(second.Ready());
  const HostRun run = host.get();
  ASSERT_EQ(0, run.exitCode) << run.stderrText;
  // While away each cycle fails fast and then pauses a second: a handful of cycles, not thousands.
  const size_t failedRenewals = test_support::Occurrences(run.stderrText, "Renew Subscribe failed.");
  EXPECT_GE(failedRenewals, 1u);
  // Three seconds away at about one failure per second gives around three; six leaves slack for
  // timing.
  EXPECT_LE(failedRenewals, 6u);
  // The new simulator knows nothing of the old subscription, so pulls can succeed only after a
  // fresh one.
  EXPECT_GE(Requests(second, "CreatePullPointSubscription").size(), 1u);
  size_t afterReturn = 0;
  for (const auto& pull : Requests(second, "PullMessages"))
    if (pull["status"].asInt() == 200) ++afterReturn;
  EXPECT_GE(afterReturn, 1u);
}

}  // namespace
