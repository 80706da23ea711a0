// Event and frame records that travel through the host's callback object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Clock.h"

// Date and time in the layout of the Windows SYSTEMTIME (eight 16-bit fields).
using HostSystemTime = platform::SystemTime;
static_assert(sizeof(HostSystemTime) == 16);

// The time block the analytics payload, analytics topic and JSON report packets carry at offset 48:
// a 32-bit word per part. Only the JSON report fills the day of the week; the others leave it 0.
struct PacketTime {
  uint32_t year;          // 0
  uint32_t month;         // 4
  uint32_t dayOfWeek;     // 8: 0 Sunday
  uint32_t day;           // 12
  uint32_t hour;          // 16
  uint32_t minute;        // 20
  uint32_t second;        // 24
  uint32_t milliseconds;  // 28
  uint8_t reserved32[8];  // 32
};
static_assert(sizeof(PacketTime) == 40);
static_assert(offsetof(PacketTime, dayOfWeek) == 8);
static_assert(offsetof(PacketTime, milliseconds) == 28);

// The block of a time, its day of the week left 0.
inline PacketTime PacketTimeOf(const platform::SystemTime& t) {
  return {t.year, t.month, 0, t.day, t.hour, t.minute, t.second, t.milliseconds, {}};
}

// Event types of tagVR_STA_CALLBACK_INFO.
constexpr int32_t EVENT_TYPE_VA_PAYLOAD = 0xB008;    // analytics payloads and the JSON event report
constexpr int32_t EVENT_TYPE_FISHEYE_INFO = 0xB00D;  // fish-eye lens information
constexpr int32_t EVENT_TYPE_MOTION = 0x8051;        // motion from stream metadata

// The event record passed to EventCallback; every producer zero-fills it first.
struct tagVR_STA_CALLBACK_INFO {
  int32_t reserved0;      // 0
  uint32_t cameraNumber;  // 4: host camera number
  int32_t eventType;      // 8
  int32_t reserved12;     // 12
  const void* data;       // 16: event data packet, valid only during the call
  uint32_t dataLength;    // 24
  HostSystemTime time;    // 28
  int32_t reserved44;     // 44
  int64_t reserved48;     // 48
  int32_t reserved56;     // 56
  int32_t reserved60;     // 60
  int64_t reserved64;     // 64
};
static_assert(sizeof(tagVR_STA_CALLBACK_INFO) == 72);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, cameraNumber) == 4);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, eventType) == 8);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, data) == 16);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, dataLength) == 24);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, time) == 28);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, reserved48) == 48);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, reserved56) == 56);
static_assert(offsetof(tagVR_STA_CALLBACK_INFO, reserved64) == 64);

// Every event data packet starts with this header.
constexpr char kEventPacketMagic[4] = {'K', 'd', 'R', 'm'};
struct EventPacketHeader {
  char magic[4];         // 0: "KdRm"
  uint32_t totalLength;  // 4: length of the whole packet
  uint32_t eventType;    // 8
};
static_assert(sizeof(EventPacketHeader) == 12);

// Motion from stream metadata.
struct MotionEventData {
  char magic[4];                // 0: "KdRm"
  uint32_t totalLength;         // 4: 36
  uint32_t eventType;           // 8: 0x8051
  uint32_t reserved12;          // 12
  uint32_t utcSeconds;          // 16: event time, seconds since 1970
  uint16_t milliseconds;        // 20
  int16_t timeZoneMinutesWest;  // 22
  int16_t daylight;             // 24
  uint8_t reserved26[2];        // 26
  uint32_t reserved28;          // 28
  uint32_t motion;              // 32: 1 = motion
};
static_assert(sizeof(MotionEventData) == 36);
static_assert(offsetof(MotionEventData, utcSeconds) == 16);
static_assert(offsetof(MotionEventData, milliseconds) == 20);
static_assert(offsetof(MotionEventData, timeZoneMinutesWest) == 22);
static_assert(offsetof(MotionEventData, daylight) == 24);
static_assert(offsetof(MotionEventData, motion) == 32);

// Header of an analytics payload packet (188 bytes); the payload bytes follow it.
struct VAPayloadHeader {
  char magic[4];           // 0: "KdRm"
  uint32_t totalLength;    // 4: header and payload
  uint32_t eventType;      // 8: 0xB008
  uint32_t reserved12;     // 12
  uint32_t reserved16;     // 16
  uint32_t subtype;        // 20: which maker's analytics or metadata the payload is
  uint32_t packetLength;   // 24: header and payload again
  uint8_t reserved28[20];  // 28
  PacketTime time;         // 48: UTC time of the packet
  uint32_t payloadLength;  // 88: bytes after the header
  uint8_t reserved92[96];  // 92
};
constexpr uint32_t kVAPayloadHeaderSize = 188;
static_assert(sizeof(VAPayloadHeader) == kVAPayloadHeaderSize);
static_assert(offsetof(VAPayloadHeader, totalLength) == 4);
static_assert(offsetof(VAPayloadHeader, eventType) == 8);
static_assert(offsetof(VAPayloadHeader, subtype) == 20);
static_assert(offsetof(VAPayloadHeader, packetLength) == 24);
static_assert(offsetof(VAPayloadHeader, time) == 48);
static_assert(offsetof(VAPayloadHeader, payloadLength) == 88);

// The head of the stream format record handed to GetVideoInfoCallback; the relay stamps the camera
// number, the rest belongs to the RTSP client.
struct VideoInfoHead {
  uint32_t cameraNumber;  // 0: host camera number
};
static_assert(offsetof(VideoInfoHead, cameraNumber) == 0);

// Fish-eye lens information handed over by the RTSP client; copied whole.
constexpr size_t kFishEyeInfoSize = 148;
struct FishEyeInfo {
  uint8_t bytes[kFishEyeInfoSize];
};
static_assert(sizeof(FishEyeInfo) == 148);

// Hardware addresses attached to every raw frame; valid during the call.
struct MacInfoBlock {
  uint32_t reserved0;   // 0
  uint8_t mac1[6];      // 4
  uint8_t mac2[6];      // 10
  uint32_t reserved16;  // 16
};
static_assert(sizeof(MacInfoBlock) == 20);
static_assert(offsetof(MacInfoBlock, mac2) == 10);

// Video codec codes of VideoFrameInfo::codec.
constexpr uint32_t kVideoCodecH264 = 1;
constexpr uint32_t kVideoCodecH265 = 2;
constexpr uint32_t kVideoCodecMJPEG = 3;
constexpr uint32_t kVideoCodecMPEG4 = 4;  // MPEG-4 Part 2 video (start codes, as Annex B)

// The RTSP client's record of one video access unit. The relay writes the camera number, the
// hardware-address flag and the block pointer; the rest is filled by the RTSP client library.
struct VideoFrameInfo {
  uint32_t codec;           // 0: kVideoCodec*
  uint32_t cameraNumber;    // 4: host camera number, stamped by the relay
  uint32_t keyFrame;        // 8: 1 when the access unit starts a GOP
  uint32_t width;           // 12: coded width when known, else 0
  uint32_t height;          // 16: coded height when known, else 0
  uint32_t length;          // 20: bytes at data
  const uint8_t* data;      // 24: the access unit (Annex B), valid only during the call
  int64_t timestampUs;      // 32: presentation time in microseconds
  uint32_t sequence;        // 40: frame counter of the session
  uint8_t reserved44[60];   // 44
  uint32_t macAttached;     // 104: 1 when mac points at a MacInfoBlock
  uint32_t reserved108;     // 108
  const MacInfoBlock* mac;  // 112
  uint8_t reserved120[8];   // 120
};
static_assert(sizeof(VideoFrameInfo) == 128);
static_assert(offsetof(VideoFrameInfo, cameraNumber) == 4);
static_assert(offsetof(VideoFrameInfo, macAttached) == 104);
static_assert(offsetof(VideoFrameInfo, mac) == 112);

// Audio codec codes of AudioFrameInfo::codec.
constexpr uint32_t kAudioCodecG711U = 1;
constexpr uint32_t kAudioCodecG711A = 2;
constexpr uint32_t kAudioCodecAAC = 3;

// The RTSP client's record of one camera audio frame (forwarded unchanged by the relay).
struct AudioFrameInfo {
  uint32_t codec;         // 0: kAudioCodec*
  uint32_t cameraNumber;  // 4
  uint32_t sampleRate;    // 8
  uint32_t channels;      // 12
  uint32_t length;        // 16
  uint32_t reserved20;    // 20
  const uint8_t* data;    // 24
  int64_t timestampUs;    // 32
};
static_assert(sizeof(AudioFrameInfo) == 40);

// Kinds of RtpDataInfo.
constexpr uint32_t VA_RESULT_UNIVIEW_RTP_PAYLOAD = 27;
constexpr uint32_t VA_RESULT_MILESIGHT_RTP_PAYLOAD = 28;

// The RTSP client's record of an analytics payload or a metadata document.
struct RtpDataInfo {
  uint32_t kind;            // 0
  uint32_t reserved4;       // 4
  const uint8_t* data;      // 8
  uint32_t length;          // 16
  uint8_t reserved20[260];  // 20
  int32_t rtpSeconds;       // 280: RTP time in seconds (0 or less: none)
  int32_t rtpMicroseconds;  // 284
};
static_assert(sizeof(RtpDataInfo) == 288);
static_assert(offsetof(RtpDataInfo, data) == 8);
static_assert(offsetof(RtpDataInfo, length) == 16);
static_assert(offsetof(RtpDataInfo, rtpSeconds) == 280);
static_assert(offsetof(RtpDataInfo, rtpMicroseconds) == 284);

// Picture formats of VideoPictureInfo::format.
constexpr uint32_t kPictureFormatBGR24 = 1;  // 3 bytes per pixel, blue first, rows top-down
constexpr uint32_t kPictureFormatYUY2 = 2;   // packed 4:2:2, 2 bytes per pixel

// A decoded picture that the RTSP client's decode hands to VideoBmpCallback; the relay stamps
// the camera number. Memory valid only during the call.
struct VideoPictureInfo {
  uint32_t format;        // 0: kPictureFormat*
  uint32_t cameraNumber;  // 4: host camera number, stamped by the relay
  uint32_t width;         // 8
  uint32_t height;        // 12
  uint32_t stride;        // 16: bytes per row
  uint32_t length;        // 20: bytes at data
  const uint8_t* data;    // 24
  int64_t timestampUs;    // 32: presentation time in microseconds
};
static_assert(sizeof(VideoPictureInfo) == 40);
static_assert(offsetof(VideoPictureInfo, cameraNumber) == 4);
static_assert(offsetof(VideoPictureInfo, data) == 24);
