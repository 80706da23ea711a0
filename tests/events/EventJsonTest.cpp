// The JSON report: escaping, the text of a reply, and the header and event record around it.
#include <gtest/gtest.h>

#include <string>

#include "core/DeviceRecord.h"
#include "events/EventReporter.h"
#include "events/PullMessageRequest.h"
#include "tests/events/RecordingRelay.h"

namespace {

// A control byte with no short escape becomes a four-digit one in lower-case hex, as 0x0b does.
// The slash, 0x7f and UTF-8 bytes pass through unchanged. The last case gives its length of 5
// explicitly, since a plain literal would already end at the zero byte; the escaped text stops
// there, leaving two characters.
TEST(EscapeJsonString, EscapesControlBytesQuotesAndBackslashesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"a\"b", "a\\\"b"},
                                                                  {"tab\there", "tab\\there"},
                                                                  {std::string("\x01", 1), "\\u0001"},
                                                                  {"\x0b", "\\u000b"},
                                                                  {"\b\f\n\r", "\\b\\f\\n\\r"},
                                                                  {"back\\slash", "back\\\\slash"},
                                                                  {"a/b", "a/b"},
                                                                  {"\x7f", "\x7f"},
                                                                  {"caf\xc3\xa9", "caf\xc3\xa9"},
                                                                  {std::string("ab\0cd", 5), "ab"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(out, EscapeJsonString(in));
}

// Times are written as plain numbers of seconds, and the array is present even with no messages,
// so a reader can walk it without a check.
TEST(PullMessagesJson, EmptyReplyHasAnEmptyMessageArray) {
  onvif::PullMessagesResponse response;
  response.currentTime = 1700000000;
  response.terminationTime = 1700000060;
  EXPECT_EQ("{\"CurrentTime\":1700000000,\"TerminationTime\":1700000060,\"NotifyMessages\":[]}",
            BuildPullMessagesJson(response));
}

// The items are chosen to reach different branches: simple items in source and data, an element
// with empty content in data, and an element whose content holds quotes in key.
onvif::NotificationMessage SampleMessage() {
  onvif::NotificationMessage m;
  m.subscriptionReference = "http://cam/sub/1";
  m.producerReference = "http://cam/events";
  m.topicDialect = "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet";
  m.topic = "tns1:Device/Trigger/DigitalInput";
  m.utcTime = 1700000001;
  m.flags = onvif::kMsgHasData;
  m.propertyOperation = "Changed";
  m.source.simple.push_back({"InputToken", "1"});
  m.data.simple.push_back({"LogicalState", "true"});
  m.data.elements.push_back({"Extra", ""});
  m.key.elements.push_back({"Box", "<tt:B x=\"1\"/>"});
  return m;
}

// The flags come from the flags field and not from the items: SourceFlag and KeyFlag are 0
// although both groups hold one. Changed is written as 3, empty element content as null, and the
// quotes inside the element's XML are escaped. Key stands between Source and Data, and the
// comparison is exact, so reordering or renaming a member fails here.
TEST(PullMessagesJson, MessageCarriesItsMembersInTheFixedOrder) {
  EXPECT_EQ(
      "{\"ConsumerAddress\":\"http://cam/sub/1\",\"ProducterAddress\":\"http://cam/events\","
      "\"Dialect\":\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\","
      "\"Topic\":\"tns1:Device/Trigger/DigitalInput\",\"Message\":{\"UtcTime\":1700000001,"
      "\"Flags\":{\"PropertyOperationFlag\":0,\"SourceFlag\":0,\"KeyFlag\":0,\"DataFlag\":1},"
      "\"Source\":{\"SimpleItems\":[{\"Name\":\"InputToken\",\"Value\":\"1\"}],\"ElementItems\":[]},"
      "\"Key\":{\"SimpleItems\":[],\"ElementItems\":[{\"Name\":\"Box\",\"Any\":\"<tt:B x=\\\"1\\\"/>\"}]},"
      "\"Data\":{\"SimpleItems\":[{\"Name\":\"LogicalState\",\"Value\":\"true\"}],"
      "\"ElementItems\":[{\"Name\":\"Extra\",\"Any\":null}]},\"PropertyOperation\":3}}",
      BuildNotificationMessageJson(SampleMessage()));
}

// The expected text is built from a single message, so this covers just the brackets and the comma
// between items, with none after the last.
TEST(PullMessagesJson, TwoMessagesAreSeparatedByOneComma) {
  const std::string one = BuildNotificationMessageJson(SampleMessage());
  EXPECT_EQ("[" + one + "," + one + "]", BuildNotifyMessagesJson({SampleMessage(), SampleMessage()}));
}

// The event is one block: a header of 284 bytes followed by the JSON. The JSON here has 58
// characters, so the total is 342. The length after the header is 326, because it leaves out the
// first 16 bytes of the block.
TEST(EventReporter, SendsHeaderAndJsonAsOneAnalyticsEvent) {
  ONVIF_DEVICE_INDEX record;
  record.context.deviceInfo.manufacturer = std::string(70, 'M');
  record.context.deviceInfo.model = "FC-200";
  RecordingRelay relay;
  PullMessageRequest request;
  request.record = &record;
  request.relay = &relay;
  // The callback hands the event to the recording relay, whose list is what the checks read.
  EventReporter reporter([&](tagVR_STA_CALLBACK_INFO* info) { relay.EventCallback(info, 0); });
  onvif::PullMessagesResponse response;
  response.currentTime = 5;
  response.terminationTime = 65;
  ASSERT_TRUE(reporter.Report(response, request));
  ASSERT_EQ(1u, relay.events.size());
  const RecordedEvent& e = relay.events[0];
  const std::string json = "{\"CurrentTime\":5,\"TerminationTime\":65,\"NotifyMessages\":[]}";
  EXPECT_EQ(EVENT_TYPE_VA_PAYLOAD, e.info.eventType);
  EXPECT_EQ(284u + json.size(), e.info.dataLength);
  const auto header = e.As<EventJsonPacket>();
  EXPECT_EQ(0, std::memcmp(header.magic, "KdRm", 4));
  EXPECT_EQ(284u + json.size(), header.totalLength);
  EXPECT_EQ(static_cast<uint32_t>(EVENT_TYPE_VA_PAYLOAD), header.eventType);
  EXPECT_EQ(600u, header.subtype);
  EXPECT_EQ(268u + json.size(), header.lengthAfterHeader);
  EXPECT_EQ(json.size(), header.jsonLength);
  // The maker of 70 characters is cut to 63 and still ends with a zero byte; without that byte
  // this string would run on into the bytes behind the field.
  EXPECT_EQ(std::string(63, 'M'), std::string(header.maker));
  EXPECT_STREQ("FC-200", header.model);
  // Header and event info must carry the same time, so the two are compared with each other and
  // not with a clock.
  EXPECT_EQ(header.time.year, e.info.time.year);
  EXPECT_EQ(header.time.second, e.info.time.second);
  // The range runs to the end of the data, so an extra byte behind the JSON, even a closing zero,
  // would fail.
  EXPECT_EQ(json, std::string(e.data.begin() + 284, e.data.end()));
}

}  // namespace
