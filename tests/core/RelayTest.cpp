/*
 * Drives the relay that stands between the camera side and the host, with a recording host in
 * place of the real one. Frames, metadata and maker payloads go in through the relay's callbacks,
 * and the tests compare what the host receives. The relay reads addresses and the metadata gate
 * from the device record it was given, so tests steer it by changing that record between calls. A
 * host must be registered through Extend before anything can arrive. Motion parsing and the
 * interface object's memory layout are checked on their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "core/host/CommandIds.h"
#include "core/host/HostInterfaces.h"
#include "core/host/IRTSPClient.h"
#include "platform/DebugOutput.h"

namespace {

// Used as a printf format: its single %s takes the IsMotion value, so any other percent sign added
// here would have to be doubled.
constexpr const char* kMotionDocument =
    "<tt:MetadataStream><tt:Event><wsnt:NotificationMessage><wsnt:Message>"
    "<tt:Message UtcTime=\"2024-03-05T06:07:08Z\" PropertyOperation=\"Changed\">"
    "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"vs0\"/></tt:Source>"
    "<tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"%s\"/></tt:Data>"
    "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";

std::string MotionDocument(const char* value) {
  // The filled-in document must stay below 1024 bytes, since snprintf would otherwise cut it
  // silently.
  char text[1024];
  std::snprintf(text, sizeof text, kMotionDocument, value);
  return text;
}

TEST(ParseRtspMotionMetadata, ReadsMotionAndMessageTime) {
  RtspMotion motion;
  ASSERT_TRUE(ParseRtspMotionMetadata(MotionDocument("true"), motion));
  EXPECT_EQ(1u, motion.motion);
  // 2024-03-05 is day 19787 after 1970-01-01: 19787 * 86400 + 6 * 3600 + 7 * 60 + 8 = 1709618828.
  EXPECT_EQ(1709618828u, motion.utcSeconds);
  EXPECT_EQ(2024, motion.utc.year);
  EXPECT_EQ(8, motion.utc.second);
}

TEST(ParseRtspMotionMetadata, GivesNoEventWithoutAMotionItemOrTime) {
  RtspMotion motion;
  // Four ways to get no event: motion reported as false, a motion item without a message time,
  // empty text, and a time that does not parse.
  EXPECT_FALSE(ParseRtspMotionMetadata(MotionDocument("false"), motion));
  EXPECT_FALSE(ParseRtspMotionMetadata("<tt:SimpleItem Name=\"IsMotion\" Value=\"true\"/>", motion));
  EXPECT_FALSE(ParseRtspMotionMetadata("", motion));
  EXPECT_FALSE(ParseRtspMotionMetadata(
      "<tt:Message UtcTime=\"yesterday\"><tt:SimpleItem Name=\"IsMotion\" Value=\"true\"/>", motion));
}

TEST(ParseRtspMotionMetadata, ReadsADocumentCutShortOrSpelledInOtherCase) {
  RtspMotion motion;
  const std::string whole = MotionDocument("true");
  // Cutting before the closing Data tag leaves the outer elements open, so the reader cannot
  // depend on a well-formed document.
  ASSERT_TRUE(ParseRtspMotionMetadata(whole.substr(0, whole.find("</tt:Data>")), motion));
  EXPECT_EQ(1709618828u, motion.utcSeconds);
  RtspMotion lower;
  ASSERT_TRUE(ParseRtspMotionMetadata(
      "<tt:message utctime=\"2024-03-05t06:07:08z\"><tt:simpleitem name=\"ismotion\" value=\"TRUE\"/></tt:message>",
      lower));
  EXPECT_EQ(1709618828u, lower.utcSeconds);
  EXPECT_EQ(6, lower.utc.hour);
}

// Host side that records what reaches it.
class RecordingHost : public CVistrelObjectCallback {
 public:
  void VideoRawCallback(VideoFrameInfo* frame, int64_t) override {
    frames.push_back(frame->cameraNumber);
    macAttached = frame->macAttached;
    // The bytes are copied because the block behind the pointer is gone once the call returns. A
    // frame without a block leaves the earlier copy in place.
    if (frame->mac != nullptr) std::memcpy(mac, frame->mac->mac1, 6);
  }
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t) override {
    eventTypes.push_back(event->eventType);
    lengths.push_back(event->dataLength);
    // The header is at the front of the packet; the length check keeps the copy from reading past
    // a shorter one.
    if (event->eventType == EVENT_TYPE_VA_PAYLOAD && event->dataLength >= sizeof lastPayloadHeader)
      std::memcpy(&lastPayloadHeader, event->data, sizeof lastPayloadHeader);
  }
  void Extend(uint32_t code, void*, int64_t) override { extends.push_back(code); }

  std::vector<uint32_t> frames;
  std::vector<int32_t> eventTypes;
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> extends;
  VAPayloadHeader lastPayloadHeader{};
  uint32_t macAttached = 0;
  uint8_t mac[6] = {};
};

// The relay keeps a pointer to record, so record is declared first: it is built before the relay
// and outlives it. The constructor body runs after both exist, so the address text is written when
// the relay is already there and has to be picked up later.
struct RelayFixture : ::testing::Test {
  RelayFixture() {
    record.connectInfo.cameraNumber = 42;
    std::strcpy(record.hardwareAddressTexts[0], "00:1a:2b:3c:4d:5e");
  }
  ONVIF_DEVICE_INDEX record;
  IPCamCallback relay{nullptr, &record};
  RecordingHost host;
};

TEST_F(RelayFixture, FramesReachTheHostOnlyWhileACallbackIsRegistered) {
  platform::ScopedDebugCapture capture;
  VideoFrameInfo frame{};
  relay.VideoRawCallback(&frame, 0);
  EXPECT_TRUE(host.frames.empty());
  EXPECT_TRUE(capture.Contains("IPCamCallback CallbackCtrl is NULL\n"));

  // Registration goes through the same Extend call as the stream's own messages, told apart by the
  // code; the pointer argument is the host.
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  relay.VideoRawCallback(&frame, 0);
  ASSERT_EQ(1u, host.frames.size());
  EXPECT_EQ(42u, host.frames[0]);
  EXPECT_EQ(1u, host.macAttached);
  EXPECT_EQ(0x5e, host.mac[5]);
  EXPECT_EQ(nullptr, frame.mac);  // the block lived only during the call

  // A null pointer takes the host away again.
  relay.Extend(EXTEND_SET_HOST_CALLBACK, nullptr, 0);
  // Without clearing, the message captured at the start would satisfy the last check.
  capture.Clear();
  relay.VideoRawCallback(&frame, 0);
  EXPECT_EQ(1u, host.frames.size());
  EXPECT_TRUE(capture.Contains("IPCamCallback CallbackCtrl is NULL\n"));
}

// The address texts are parsed when they change, not per frame: each frame still carries the
// address of the texts the record holds at that frame, and a text that does not parse keeps the
// address parsed last.
TEST_F(RelayFixture, TheMacBlockFollowsTheRecordsAddressTexts) {
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  struct Step {
    const char* text;
    uint8_t lastByte;
  };
  // The steps build on each other: 0x88 is expected after both unusable texts because the step
  // before them set it.
  const Step steps[] = {
      {"00:1a:2b:3c:4d:5e", 0x5e},  // as the fixture set it
      {"00:1a:2b:3c:4d:5e", 0x5e},  // unchanged
      {"00-1A-2B-3C-4D-77", 0x77},  // changed between two frames
      {"001a2b3c4d88", 0x88},
      {"not an address", 0x88},  // refused: the last address stays
      {"", 0x88},
      {"00:1a:2b:3c:4d:99", 0x99},
  };
  for (const Step& step : steps) {
    // Only the record is changed and the relay is not told, so it must notice the new text itself
    // at the next frame.
    std::snprintf(record.hardwareAddressTexts[0], sizeof record.hardwareAddressTexts[0], "%s", step.text);
    VideoFrameInfo frame{};
    relay.VideoRawCallback(&frame, 0);
    EXPECT_EQ(step.lastByte, host.mac[5]) << step.text;
  }
}

TEST_F(RelayFixture, MetadataIsDroppedWhileTheGateIsClosed) {
  // With a host registered, the closed gate is the only thing left that can hold the metadata
  // back. The fixture does not touch metadataGate, so the test relies on the record starting with
  // it closed.
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  const std::string document = MotionDocument("true");
  RtpDataInfo data{};
  data.data = reinterpret_cast<const uint8_t*>(document.data());
  data.length = static_cast<uint32_t>(document.size());
  for (uint32_t code :
       {RTSP_EXTEND_UNIVIEW_VA, RTSP_EXTEND_FISHEYE_INFO, RTSP_EXTEND_MILESIGHT_VA, RTSP_EXTEND_METADATA}) {
    relay.Extend(code, &data, 0);
  }
  EXPECT_TRUE(host.extends.empty());
  EXPECT_TRUE(host.eventTypes.empty());
}

TEST_F(RelayFixture, MetadataBecomesAPayloadPacketAndAMotionEvent) {
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  record.metadataGate = 1;
  const std::string document = MotionDocument("true");
  RtpDataInfo data{};
  data.data = reinterpret_cast<const uint8_t*>(document.data());
  data.length = static_cast<uint32_t>(document.size());
  // One call reaches the host three times: once through Extend and twice as events, the payload
  // packet before the motion event.
  relay.Extend(RTSP_EXTEND_METADATA, &data, 0);
  ASSERT_EQ(1u, host.extends.size());
  ASSERT_EQ(2u, host.eventTypes.size());
  EXPECT_EQ(EVENT_TYPE_VA_PAYLOAD, host.eventTypes[0]);
  EXPECT_EQ(document.size() + kVAPayloadHeaderSize, host.lengths[0]);
  EXPECT_EQ(EVENT_TYPE_MOTION, host.eventTypes[1]);
  EXPECT_EQ(sizeof(MotionEventData), host.lengths[1]);
}

// A maker's analytics payload of these bytes, as the RTSP client hands it over.
RtpDataInfo MilesightPayload(const std::vector<uint8_t>& payload) {
  // The result points into the caller's vector, which must therefore outlive it; a temporary
  // passed here would leave a dangling pointer.
  RtpDataInfo data{};
  data.kind = VA_RESULT_MILESIGHT_RTP_PAYLOAD;
  data.data = payload.data();
  data.length = static_cast<uint32_t>(payload.size());
  return data;
}

TEST_F(RelayFixture, PayloadBufferIsReusedForSmallerPackets) {
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  record.metadataGate = 1;
  const std::vector<uint8_t> payload(100, 'x');
  RtpDataInfo data = MilesightPayload(payload);
  relay.Extend(RTSP_EXTEND_MILESIGHT_VA, &data, 0);
  // 288 is the 188-byte packet header plus 100 bytes of payload.
  EXPECT_EQ(288u, relay.PayloadCapacity());
  // Shortens the packet without touching the bytes: 188 + 50 = 238 is sent while the buffer keeps
  // its 288.
  data.length = 50;
  relay.Extend(RTSP_EXTEND_MILESIGHT_VA, &data, 0);
  EXPECT_EQ(288u, relay.PayloadCapacity());
  ASSERT_EQ(2u, host.lengths.size());
  EXPECT_EQ(238u, host.lengths[1]);
}

TEST_F(RelayFixture, APayloadPacketCarriesTheRtpTimeAsUtc) {
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  record.metadataGate = 1;
  const std::vector<uint8_t> payload(10, 'x');
  RtpDataInfo data = MilesightPayload(payload);
  data.rtpSeconds = 1700000123;  // 2023-11-14 (a Tuesday) 22:15:23 UTC
  data.rtpMicroseconds = 456789;
  relay.Extend(RTSP_EXTEND_MILESIGHT_VA, &data, 0);
  ASSERT_EQ(1u, host.lengths.size());
  const PacketTime& t = host.lastPayloadHeader.time;
  // Months count from 1, and 456789 microseconds are cut, not rounded, to 456 milliseconds. The
  // third value, the day of the week, is expected as 0 whatever the date.
  EXPECT_EQ(std::vector<uint32_t>({2023, 11, 0, 14, 22, 15, 23, 456}),
            std::vector<uint32_t>({t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}));
  EXPECT_EQ(10u, host.lastPayloadHeader.payloadLength);
}

// The host reaches these members by fixed distance from the object's start, so adding, removing or
// reordering members ahead of them breaks it. With 8-byte pointers, the virtual table pointer
// takes bytes 0 to 7 and connection follows at 8.
TEST(CameraObjectLayout, HostReadsTheInterfacePointersAtTheirOffsets) {
  // The override only makes the interface concrete so that an object exists to measure.
  struct Probe : IVistrelObject {
    bool RegCallback(CVistrelObjectCallback*) override { return false; }
  } probe;
  const auto base = reinterpret_cast<const char*>(&probe);
  EXPECT_EQ(8, reinterpret_cast<const char*>(&probe.connection) - base);
  EXPECT_EQ(48, reinterpret_cast<const char*>(&probe.ptz) - base);
  EXPECT_EQ(72, reinterpret_cast<const char*>(&probe.reserved72) - base);
  EXPECT_EQ(88, reinterpret_cast<const char*>(&probe.relay) - base);
}

}  // namespace
