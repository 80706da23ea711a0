// Data packets of the events that the pull-point loop sends the host: the analytics topic packet,
// the input/relay packet and the header of the JSON report of one PullMessages reply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host/EventRecords.h"

// Event types and subtypes the topic classes and the JSON report use.
constexpr int32_t EVENT_TYPE_IO = 0x8040;           // digital input and relay output changes
constexpr uint32_t EVENT_SUBTYPE_ONVIF_JSON = 600;  // a whole PullMessages reply as JSON
constexpr int32_t EVENT_TYPE_VA_CROSS_LINE = 14;
constexpr int32_t EVENT_TYPE_VA_INTRUSION = 15;
constexpr int32_t EVENT_TYPE_VA_OBJECT_REMOVE = 16;
constexpr int32_t EVENT_TYPE_VA_OBJECT_LEFT = 17;
constexpr int32_t EVENT_TYPE_VA_DEFOCUS = 18;
constexpr int32_t EVENT_TYPE_VA_SCENE_CHANGE = 19;
constexpr int32_t EVENT_TYPE_VA_PEOPLE_COUNT = 20;
constexpr int32_t EVENT_TYPE_VA_TAMPER = 21;
constexpr int32_t EVENT_TYPE_VA_TAMPER_SCENE_CHANGE = 22;
constexpr int32_t EVENT_TYPE_VA_HUMAN_SHAPE = 35;

// The packet of one analytics topic event (124 bytes, little-endian words).
struct TopicEventPacket {
  char magic[4];               // 0: "KdRm"
  uint32_t totalLength;        // 4: 124
  uint32_t eventType;          // 8: 0xB008
  uint32_t reserved12;         // 12
  uint32_t reserved16;         // 16
  uint32_t subtype;            // 20: the topic's type code
  uint32_t lengthAfterHeader;  // 24: 108
  uint8_t reserved28[20];      // 28
  PacketTime time;             // 48: the message time
  uint32_t state;              // 88: 1 active, 0 inactive
  int32_t value;               // 92
  uint8_t reserved96[28];      // 96
};
static_assert(sizeof(TopicEventPacket) == 124);
static_assert(offsetof(TopicEventPacket, subtype) == 20);
static_assert(offsetof(TopicEventPacket, lengthAfterHeader) == 24);
static_assert(offsetof(TopicEventPacket, time) == 48);
static_assert(offsetof(TopicEventPacket, state) == 88);
static_assert(offsetof(TopicEventPacket, value) == 92);
static_assert(offsetof(TopicEventPacket, reserved96) == 96);

// The packet of every digital-input and relay-output event (36 bytes).
struct IOEventData {
  char magic[4];                // 0: "KdRm"
  uint32_t totalLength;         // 4: 36
  uint32_t eventType;           // 8: 0x8040
  uint32_t reserved12;          // 12
  uint32_t utcSeconds;          // 16: the message's UTC time
  uint16_t milliseconds;        // 20: PC clock at handling
  int16_t timeZoneMinutesWest;  // 22
  int16_t daylight;             // 24
  uint16_t reserved26;          // 26
  uint32_t states;              // 28: relays in bits 16..31, inputs in bits 0..15
  uint32_t reserved32;          // 32
};
static_assert(sizeof(IOEventData) == 36);
static_assert(offsetof(IOEventData, utcSeconds) == 16);
static_assert(offsetof(IOEventData, milliseconds) == 20);
static_assert(offsetof(IOEventData, timeZoneMinutesWest) == 22);
static_assert(offsetof(IOEventData, daylight) == 24);
static_assert(offsetof(IOEventData, states) == 28);

// The 284-byte header of the JSON report; the JSON text (no terminating NUL) follows it.
constexpr size_t kEventJsonHeaderSize = 284;
constexpr size_t kEventJsonTextField = 64;  // maker and model fields, NUL-terminated
struct EventJsonPacket {
  char magic[4];                    // 0: "KdRm"
  uint32_t totalLength;             // 4: JSON length + 284
  uint32_t eventType;               // 8: 0xB008
  uint32_t reserved12;              // 12
  uint32_t reserved16;              // 16
  uint32_t subtype;                 // 20: 600
  uint32_t lengthAfterHeader;       // 24: JSON length + 268
  uint8_t reserved28[20];           // 28
  PacketTime time;                  // 48: local time, with the day of the week
  uint32_t jsonLength;              // 88
  char maker[kEventJsonTextField];  // 92
  char model[kEventJsonTextField];  // 156
  uint8_t reserved220[64];          // 220
};
static_assert(sizeof(EventJsonPacket) == kEventJsonHeaderSize);
static_assert(offsetof(EventJsonPacket, subtype) == 20);
static_assert(offsetof(EventJsonPacket, lengthAfterHeader) == 24);
static_assert(offsetof(EventJsonPacket, time) == 48);
static_assert(offsetof(EventJsonPacket, jsonLength) == 88);
static_assert(offsetof(EventJsonPacket, maker) == 92);
static_assert(offsetof(EventJsonPacket, model) == 156);
static_assert(offsetof(EventJsonPacket, reserved220) == 220);
