// Topic matching, state and channel rules, token numbers and the packets each topic class sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/host/EventPackets.h"
#include "events/IO_Input.h"
#include "events/IO_Output.h"
#include "events/PullMessageRequest.h"
#include "events/PullMessageTopicBase.h"
#include "events/TopicRegistry.h"
#include "platform/DebugOutput.h"
#include "tests/events/RecordingRelay.h"

namespace {

// Builds the input for the tests below. The fixed utcTime is what the I/O packets are expected to
// carry, so changing it breaks those checks. With withData false, the data argument is dropped
// altogether: neither the flag nor an item is set. propertyOperation keeps its default unless the
// caller fills it in.
onvif::NotificationMessage Message(const std::string& topic, const std::string& source, const std::string& data,
                                   bool withData = true) {
  onvif::NotificationMessage m;
  m.topic = topic;
  m.utcTime = 1700000000;
  // The source flag is set even when source is empty, so such a message claims a source but lists
  // no source item.
  m.flags = onvif::kMsgHasSource | (withData ? onvif::kMsgHasData : 0u);
  if (!source.empty()) m.source.simple.push_back({"Token", source});
  if (withData) m.data.simple.push_back({"State", data});
  return m;
}

// One camera's state for a test. Successive Run calls share the record, so input and relay states
// build up from one message to the next, while a new Dispatch starts afresh. The request points at
// sibling members, so a copied or moved Dispatch would still point into the old object.
struct Dispatch {
  ONVIF_DEVICE_INDEX record;
  RecordingRelay relay;
  PullMessageRequest request;
  onvif::NotificationMessage message;
  Dispatch() {
    request.record = &record;
    request.relay = &relay;
    // Differs from the message's utcTime by 123 s, which lets a test tell which of the two clocks
    // a packet was stamped with.
    request.currentTime = 1700000123;
  }
  // The message is copied into the member first because callers pass temporaries, and
  // request.message would otherwise dangle after the call. The result tells whether the topic was
  // handled, not whether an event went out: a repeated "Initialized" state returns true and sends
  // nothing.
  bool Run(const onvif::NotificationMessage& m) {
    message = m;
    request.message = &message;
    return DispatchTopic(GetTopicRegistry(), &request);
  }
};

TEST(TopicRegistry, HoldsTheTwentyTwoKeysInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, topic] : GetTopicRegistry().Topics()) keys.push_back(key);
  // Must stop the test on a mismatch, since the fixed indexes below would read past the end of a
  // shorter list.
  ASSERT_EQ(22u, keys.size());
  EXPECT_EQ("AlarmIn", keys.front());
  // In byte order capitals sort before small letters, so "Unrecognized" at 6 comes directly before
  // "alarmout" at 7. Adding a key moves these positions and the count.
  EXPECT_EQ("Unrecognized", keys[6]);
  EXPECT_EQ("alarmout", keys[7]);
  EXPECT_EQ("tns1:VideoSource/ImageTooBlurry/AnalyticsService", keys.back());
}

struct TopicCase {
  const char* topic;
  const char* key;
};

class TopicMatching : public testing::TestWithParam<TopicCase> {};

// A key may be just a part of the topic ("Motion" is found inside "MotionAlarm") or a full topic
// path. Letter case counts: ".../Relay" gives "Relay" but ".../relaytoken" gives "relay". Text
// that fits no key, the empty topic included, falls back to "Unrecognized".
TEST_P(TopicMatching, PicksTheKeyOfTheTopicText) {
  EXPECT_EQ(GetParam().key, GetTopicRegistry().KeyFor(GetParam().topic));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TopicMatching,
    testing::Values(TopicCase{"tns1:Device/Trigger/DigitalInput", "DigitalInput"},
                    TopicCase{"tns1:Device/Trigger/Relay", "Relay"},
                    TopicCase{"tns1:RuleEngine/CellMotionDetector/Motion", "Motion"},
                    TopicCase{"tns1:VideoSource/MotionAlarm", "Motion"},
                    TopicCase{"tns1:VideoSource/ImageTooBlurry/ImagingService", "Unrecognized"},
                    TopicCase{"tns1:UserAlarm/IVA/HumanShapeDetect", "tns1:UserAlarm/IVA/HumanShapeDetect"},
                    TopicCase{"tns1:Device/relaytoken", "relay"}, TopicCase{"tns1:Device/IO/io/port", "io/port"},
                    TopicCase{"tns1:Device/Trigger/AlarminPort", "Alarmin"}, TopicCase{"", "Unrecognized"}),
    [](const testing::TestParamInfo<TopicCase>& info) { return "Case" + std::to_string(info.index); });

// Expected results for one data value. When withData is false the value never reaches the message,
// so "true" is then expected to give state 0.
struct StateCase {
  const char* value;
  bool withData;
  int32_t state;
  int32_t value32;
};

class TopicState : public testing::TestWithParam<StateCase> {};

// State and value are two separate readings of the same text: "true" gives state 1 with value 0,
// "7" gives 1 and 7, and "10" gives 0 and 10. An empty item still counts as data and gives state
// 1, while a missing item gives 0.
TEST_P(TopicState, ReadsStateAndValueFromTheFirstDataItem) {
  VAOnvifBase topic(EVENT_TYPE_VA_PEOPLE_COUNT);
  // ParseState succeeds even without a data item, unlike the digital input topic, whose dispatch
  // fails in that case.
  ASSERT_TRUE(topic.ParseState(Message("t", "", GetParam().value, GetParam().withData)));
  EXPECT_EQ(GetParam().state, topic.State());
  EXPECT_EQ(GetParam().value32, topic.Value());
}

INSTANTIATE_TEST_SUITE_P(Values, TopicState,
                         testing::Values(StateCase{"true", true, 1, 0}, StateCase{"7", true, 1, 7},
                                         StateCase{"10", true, 0, 10}, StateCase{"FALSE", true, 0, 0},
                                         StateCase{"False", true, 0, 0}, StateCase{"5", true, 1, 5},
                                         StateCase{"true", false, 0, 0}, StateCase{"", true, 1, 0}),
                         [](const testing::TestParamInfo<StateCase>& info) {
                           // Named by index because the values themselves repeat ("true" occurs
                           // twice) and one is empty, which would not make unique test names.
                           return "Case" + std::to_string(info.index);
                         });

// The number after a known prefix counts from one and the channel from zero, so
// "video_source_config3" gives 2. Zero is not clamped and gives -1. A missing number, one too
// large for 32 bits, or a prefix that is not at the start ("xvideo_source2") gives channel 0.
TEST(TopicChannel, FollowsTheVideoSourceTokenRules) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"video_source1", 0},           {"video_source_config3", 2},
      {"videosourcetoken_4", 3},      {"VideoSourceToken_1", 0},
      {"videoanalyticstoken_12", 11}, {"video_source0", -1},
      {"video_source99999999999", 0}, {"video_source", 0},
      {"xvideo_source2", 0}};
  for (const auto& [token, channel] : cases)
    EXPECT_EQ(channel, PullMessageTopicBase::ChannelOfSourceToken(token)) << token;
}

// The numbering base depends on the token's form. Bare numbers up to 15 are used as they are,
// "digitalinputtoken003" counts from one and gives 2, and hundreds are divided, so
// "InputToken:300" gives 3 and "200" gives 2. Unusable tokens give 0, which is also a real input's
// number.
TEST(TopicTokens, InputNumbersFollowTheTokenRules) {
  platform::ScopedDebugCapture quiet;
  const std::vector<std::pair<std::string, int32_t>> cases = {{"5", 5},
                                                              {"15", 15},
                                                              {"16", 0},
                                                              {"digitalinputtoken003", 2},
                                                              {"digitalinputtoken016", 15},
                                                              {"io_input8", 7},
                                                              {"alarmin_1", 0},
                                                              {"InputToken:300", 3},
                                                              {"inputtoken:700", 7},
                                                              {"200", 2},
                                                              {"unknown", 0}};
  for (const auto& [token, number] : cases) EXPECT_EQ(number, IO_Input::GetInputNumber(token)) << token;
}

// Outputs have rules of their own: "alarmout_6" stays 6, "io_output2" becomes 1, and a bare number
// is kept at 7 but becomes 0 at 8. "alarmout_16" comes back as 16, beyond the state entries, so
// the range has to be handled where the number is used.
TEST(TopicTokens, OutputNumbersFollowTheTokenRules) {
  platform::ScopedDebugCapture quiet;
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"alarmout_6", 6},     {"alarmout_16", 16}, {"io_output2", 1}, {"RelayToken:300", 3},
      {"relaytoken:100", 1}, {"400", 4},          {"7", 7},          {"8", 0},
      {"RelayOutput_1", 0}};
  for (const auto& [token, number] : cases) EXPECT_EQ(number, IO_Output::GetOutputNumber(token)) << token;
}

TEST(TopicEvents, DigitalInputSetsItsBitAndKeepsTheOthers) {
  platform::ScopedDebugCapture quiet;
  Dispatch d;
  // States set beforehand show that the packet reports the whole record, not just the input that
  // the message names.
  d.record.inputStates[5] = 1;
  d.record.relayOutputStates[1] = 1;
  ASSERT_TRUE(d.Run(Message("tns1:Device/Trigger/DigitalInput", "digitalinputtoken003", "true")));
  ASSERT_EQ(1u, d.relay.events.size());
  const RecordedEvent& e = d.relay.events[0];
  EXPECT_EQ(EVENT_TYPE_IO, e.info.eventType);
  EXPECT_EQ(sizeof(IOEventData), e.info.dataLength);
  // I/O events hand over the request's address as the user value, whereas the analytics events
  // below pass 0.
  EXPECT_EQ(reinterpret_cast<int64_t>(&d.request), e.user);
  const auto packet = e.As<IOEventData>();
  EXPECT_EQ(0, std::memcmp(packet.magic, "KdRm", 4));
  EXPECT_EQ(36u, packet.totalLength);
  EXPECT_EQ(static_cast<uint32_t>(EVENT_TYPE_IO), packet.eventType);
  // Stamped with the message's own time, not the request's currentTime.
  EXPECT_EQ(1700000000u, packet.utcSeconds);
  // Inputs take bits 0 to 15 and relays start at bit 16. Relay 1 is bit 17, the preset input 5 is
  // bit 5, and token 003 is input 2, hence bit 2.
  EXPECT_EQ((1u << 17) | (1u << 5) | (1u << 2), packet.states);
}

// The three messages go through one record, so each expected word includes what the earlier ones
// left behind.
TEST(TopicEvents, RelayOutputsUseTheUpperHalfAndOutOfRangeNumbersUseEntryZero) {
  platform::ScopedDebugCapture quiet;
  Dispatch d;
  ASSERT_TRUE(d.Run(Message("tns1:Device/Trigger/Relay", "alarmout_6", "1")));
  // Output 6 lands at bit 16 + 6 = 22.
  EXPECT_EQ(1u << 22, d.relay.events.back().As<IOEventData>().states);
  ASSERT_TRUE(d.Run(Message("tns1:Device/Trigger/Relay", "alarmout_16", "active")));
  // Number 16 has no entry of its own and uses entry 0, bit 16, while bit 22 stays set from the
  // message before.
  EXPECT_EQ((1u << 22) | (1u << 16), d.relay.events.back().As<IOEventData>().states);
  ASSERT_TRUE(d.Run(Message("tns1:Device/Trigger/Relay", "alarmout_6", "Active")));
  // "Active" with a capital is not read as on, unlike "active", so output 6 is cleared and only
  // bit 16 remains.
  EXPECT_EQ(1u << 16, d.relay.events.back().As<IOEventData>().states);
  EXPECT_TRUE(quiet.Contains("[ONVIF_64] IO Output Finishing...\n"));
}

// A fresh subscription reports every input and relay state again as "Initialized": the host gets
// a state only when it is news (not yet sent for that input or relay, or changed); "Changed"
// messages always go out.
struct IoStep {
  const char* topic;
  const char* source;
  const char* data;
  const char* propertyOperation;
  // Whether this step must add exactly one event to the relay.
  bool sent;
};
struct InitializedStateCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<IoStep> steps;
};
constexpr const char* kInput = "tns1:Device/Trigger/DigitalInput";
constexpr const char* kRelay = "tns1:Device/Trigger/Relay";

class InitializedStates : public ::testing::TestWithParam<InitializedStateCase> {};

TEST_P(InitializedStates, AreSentOnlyWhenTheHostDoesNotHaveThem) {
  platform::ScopedDebugCapture quiet;
  // One Dispatch for all steps of a case: the memory of sent states has to last from step to step
  // but start empty for each case.
  Dispatch d;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const IoStep& step = GetParam().steps[i];
    onvif::NotificationMessage m = Message(step.topic, step.source, step.data);
    m.propertyOperation = step.propertyOperation;
    const size_t before = d.relay.events.size();
    // A suppressed state is still a handled message, so true is expected even where nothing is
    // sent.
    EXPECT_TRUE(d.Run(m)) << "step " << i;
    EXPECT_EQ(step.sent ? before + 1 : before, d.relay.events.size()) << "step " << i;
  }
}

// The first inactive state is sent although a new record already holds 0, so "not yet sent" is
// remembered apart from the value. "Changed" messages update that memory too, which silences a
// later equal "Initialized". An empty operation is sent like "Changed", and an input and a relay
// of the same number are remembered separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitializedStates,
    ::testing::Values(
        InitializedStateCase{"SameInputStateTwice",
                             {{kInput, "1", "true", "Initialized", true}, {kInput, "1", "true", "Initialized", false}}},
        InitializedStateCase{
            "InactiveInputStateIsSentTheFirstTime",
            {{kInput, "1", "false", "Initialized", true}, {kInput, "1", "false", "Initialized", false}}},
        InitializedStateCase{"InputStateThatChangedIsSent",
                             {{kInput, "1", "true", "Initialized", true}, {kInput, "1", "false", "Initialized", true}}},
        InitializedStateCase{"SameStateAfterAChange",
                             {{kInput, "1", "true", "Changed", true}, {kInput, "1", "true", "Initialized", false}}},
        InitializedStateCase{"ChangedIsAlwaysSent",
                             {{kInput, "1", "true", "Changed", true}, {kInput, "1", "true", "Changed", true}}},
        InitializedStateCase{"WithoutPropertyOperation",
                             {{kInput, "1", "true", "", true}, {kInput, "1", "true", "", true}}},
        InitializedStateCase{"EachInputHasItsOwn",
                             {{kInput, "1", "true", "Initialized", true}, {kInput, "2", "true", "Initialized", true}}},
        InitializedStateCase{"SameRelayStateTwice",
                             {{kRelay, "alarmout_1", "active", "Initialized", true},
                              {kRelay, "alarmout_1", "active", "Initialized", false},
                              {kRelay, "alarmout_1", "inactive", "Initialized", true}}},
        InitializedStateCase{
            "InputAndRelayOfOneNumberApart",
            {{kInput, "1", "true", "Initialized", true}, {kRelay, "1", "active", "Initialized", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TopicEvents, InputWithoutDataChangesNothing) {
  platform::ScopedDebugCapture capture;
  Dispatch d;
  // Without a data item there is no state to report, so the dispatch itself fails instead of
  // assuming inactive.
  EXPECT_FALSE(d.Run(Message("tns1:Device/Trigger/DigitalInput", "1", "", false)));
  EXPECT_TRUE(d.relay.events.empty());
  EXPECT_TRUE(capture.Contains("[ONVIF_64] IO Input End From PullMessage: value is null\n"));
}

// "video_source_config2" gives channel 1, which is expected as the camera number. The spelling of
// the data matters: "TRUE" reports motion and "True" does not, yet both send an event.
TEST(TopicEvents, MotionSendsItsPacketWithStateAndChannel) {
  platform::ScopedDebugCapture quiet;
  Dispatch d;
  ASSERT_TRUE(d.Run(Message("tns1:RuleEngine/CellMotionDetector/Motion", "video_source_config2", "TRUE")));
  ASSERT_TRUE(d.Run(Message("tns1:VideoSource/MotionAlarm", "video_source1", "True")));
  ASSERT_EQ(2u, d.relay.events.size());
  const auto first = d.relay.events[0].As<MotionEventData>();
  EXPECT_EQ(EVENT_TYPE_MOTION, d.relay.events[0].info.eventType);
  EXPECT_EQ(1u, d.relay.events[0].info.cameraNumber);
  EXPECT_EQ(1u, first.motion);
  EXPECT_EQ(1u, first.reserved28);
  // Motion packets carry the request's currentTime, unlike I/O packets, which carry the message's
  // time.
  EXPECT_EQ(1700000123u, first.utcSeconds);
  EXPECT_EQ(0u, d.relay.events[1].As<MotionEventData>().motion);
}

struct AnalyticsCase {
  const char* topic;
  // Expected twice, as the relay record's event type and as the packet's subtype. The packet's own
  // event type is the same for all these topics.
  int32_t code;
};

class AnalyticsTopics : public testing::TestWithParam<AnalyticsCase> {};

TEST_P(AnalyticsTopics, SendTheirTypeCodeWithThePacket) {
  Dispatch d;
  ASSERT_TRUE(d.Run(Message(GetParam().topic, "videoanalyticstoken_2", "12")));
  ASSERT_EQ(1u, d.relay.events.size());
  const RecordedEvent& e = d.relay.events[0];
  EXPECT_EQ(GetParam().code, e.info.eventType);
  EXPECT_EQ(1u, e.info.cameraNumber);
  EXPECT_EQ(0, e.user);
  // Checked before As, which fills a short packet up with zeros and would hide missing bytes.
  ASSERT_EQ(sizeof(TopicEventPacket), e.data.size());
  const auto p = e.As<TopicEventPacket>();
  EXPECT_EQ(124u, p.totalLength);
  EXPECT_EQ(static_cast<uint32_t>(EVENT_TYPE_VA_PAYLOAD), p.eventType);
  EXPECT_EQ(static_cast<uint32_t>(GetParam().code), p.subtype);
  // The 124 bytes in total less a 16-byte header.
  EXPECT_EQ(108u, p.lengthAfterHeader);
  EXPECT_EQ(1u, p.state);
  EXPECT_EQ(12, p.value);
  // 1700000123 is 2023-11-14 22:15:23 UTC.
  EXPECT_EQ(2023u, p.time.year);
  EXPECT_EQ(11u, p.time.month);
  EXPECT_EQ(14u, p.time.day);
  EXPECT_EQ(22u, p.time.hour);
  // Second 23 shows that the request's clock was used; the message's 1700000000 is 22:13:20.
  EXPECT_EQ(23u, p.time.second);
}

INSTANTIATE_TEST_SUITE_P(Codes, AnalyticsTopics,
                         testing::Values(AnalyticsCase{"tns1:RuleEngine/LineDetector/Crossed", 14},
                                         AnalyticsCase{"tns1:RuleEngine/FieldDetector/ObjectsInside", 15},
                                         AnalyticsCase{"tns1:UserAlarm/IVA/CareArticle", 16},
                                         AnalyticsCase{"tns1:UserAlarm/IVA/RemainArticle", 17},
                                         AnalyticsCase{"tns1:VideoSource/ImageTooBlurry/AnalyticsService", 18},
                                         AnalyticsCase{"tns1:VideoSource/GlobalSceneChange/AnalyticsService", 19},
                                         AnalyticsCase{"tns1:RuleEngine/CountAggregation/Counter", 20},
                                         AnalyticsCase{"tns1:RuleEngine/TamperDetector/Tamper", 21},
                                         AnalyticsCase{"tns1:VideoSource/GlobalSceneChange/ImagingService", 22},
                                         AnalyticsCase{"tns1:UserAlarm/IVA/HumanShapeDetect", 35}),
                         [](const testing::TestParamInfo<AnalyticsCase>& info) {
                           // Named by type code, so two topics sharing a code would clash here.
                           return "Code" + std::to_string(info.param.code);
                         });

// An unmatched topic still reaches the "Unrecognized" entry, which logs the full topic text and
// makes the dispatch return false.
TEST(TopicEvents, UnknownTopicSendsNothingAndFails) {
  platform::ScopedDebugCapture capture;
  Dispatch d;
  EXPECT_FALSE(d.Run(Message("tns1:Vendor/Whatever", "x", "1")));
  EXPECT_TRUE(d.relay.events.empty());
  EXPECT_TRUE(capture.Contains("[ONVIF_64] PullMessage: tns1:Vendor/Whatever Unrecognized.\n"));
}

}  // namespace
