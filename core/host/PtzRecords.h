// PTZ records exchanged with the host program and handed between the PTZ interface and its
// controller (64-bit layout, little-endian). Offsets are part of the host's binary interface.
#pragma once

#include <cstddef>
#include <cstdint>

struct ONVIF_DEVICE_INDEX;

// Action codes of SetPTZAction (the host's vocabulary).
constexpr int32_t PTZ_ACTION_UP = 0;
constexpr int32_t PTZ_ACTION_DOWN = 1;
constexpr int32_t PTZ_ACTION_LEFT = 2;
constexpr int32_t PTZ_ACTION_RIGHT = 3;
constexpr int32_t PTZ_ACTION_ZOOM_IN = 4;
constexpr int32_t PTZ_ACTION_ZOOM_OUT = 5;
constexpr int32_t PTZ_ACTION_FOCUS_IN = 6;
constexpr int32_t PTZ_ACTION_FOCUS_OUT = 7;
constexpr int32_t PTZ_ACTION_PRESET_SET = 8;
constexpr int32_t PTZ_ACTION_PRESET_GO = 9;
constexpr int32_t PTZ_ACTION_HOME = 10;
constexpr int32_t PTZ_ACTION_DOWN_LEFT = 11;
constexpr int32_t PTZ_ACTION_DOWN_RIGHT = 12;
constexpr int32_t PTZ_ACTION_UP_LEFT = 13;
constexpr int32_t PTZ_ACTION_UP_RIGHT = 14;
constexpr int32_t PTZ_ACTION_AUTO_FOCUS_ON = 17;
constexpr int32_t PTZ_ACTION_AUTO_FOCUS_OFF = 18;
constexpr int32_t PTZ_ACTION_FOCUS_STOP = 35;
constexpr int32_t PTZ_ACTION_PATROL_START = 40;
constexpr int32_t PTZ_ACTION_PATROL_STOP = 41;
constexpr int32_t PTZ_ACTION_RECORD_PATROL_START = 42;
constexpr int32_t PTZ_ACTION_RECORD_PATROL_STOP = 43;
constexpr int32_t PTZ_ACTION_START_PATROL_RECORD = 44;
constexpr int32_t PTZ_ACTION_STOP_PATROL_RECORD = 45;
constexpr int32_t PTZ_ACTION_ENABLE_AUTO_TRACKING = 47;
constexpr int32_t PTZ_ACTION_DISABLE_AUTO_TRACKING = 48;
constexpr int32_t PTZ_ACTION_ABSOLUTE_MOVE = 52;

#pragma pack(push, 8)

constexpr size_t kDomeProtocolNameSize = 32;  // NUL-terminated, at most 31 characters

// What GetPTZInfo tells the host about the camera's PTZ head.
struct DomeInfo {
  int32_t hasPtz;                            // 0: 1 when the camera has a PTZ service
  int32_t word4;                             // 4: 4800 when the camera has PTZ
  int32_t word8;                             // 8: 0
  int32_t word12;                            // 12: 3 when the camera has PTZ
  int32_t word16;                            // 16: 0
  char protocolName[kDomeProtocolNameSize];  // 20: PTZ protocol name for the host
};
static_assert(sizeof(DomeInfo) == 52);
static_assert(offsetof(DomeInfo, word4) == 4);
static_assert(offsetof(DomeInfo, word8) == 8);
static_assert(offsetof(DomeInfo, word12) == 12);
static_assert(offsetof(DomeInfo, word16) == 16);
static_assert(offsetof(DomeInfo, protocolName) == 20);

// One PTZ action as the controller and its commands receive it.
struct PTZActionInfo {
  int32_t code = -1;                           // 0: action code
  int32_t speed = -1;                          // 4: speed, preset number or patrol number
  int32_t channel = -1;                        // 8: video source number
  void* data = nullptr;                        // 16: meaning per action (preset token text, PTZCommandData)
  uint64_t extra = 0;                          // 24: passed on by the patrol command
  ONVIF_DEVICE_INDEX* deviceRecord = nullptr;  // 32
  uint64_t reserved40 = 0;                     // 40
};
static_assert(sizeof(PTZActionInfo) == 48);
static_assert(offsetof(PTZActionInfo, speed) == 4);
static_assert(offsetof(PTZActionInfo, channel) == 8);
static_assert(offsetof(PTZActionInfo, data) == 16);
static_assert(offsetof(PTZActionInfo, extra) == 24);
static_assert(offsetof(PTZActionInfo, deviceRecord) == 32);
static_assert(offsetof(PTZActionInfo, reserved40) == 40);

constexpr int32_t kPtzCommandKindAbsolute = 9;  // command packet kind of an absolute move
constexpr size_t kPtzCommandDataTail = 500;     // zero bytes at the end of PTZCommandData

// The data of an absolute move requested by command packet.
struct PTZCommandData {
  int32_t word0;                      // 0: 0
  int32_t word4;                      // 4: 0
  int32_t kind;                       // 8: command kind (9)
  const uint8_t* packet;              // 16: the host's command packet
  int32_t words[3];                   // 24: 0
  uint8_t tail[kPtzCommandDataTail];  // 36: 0
};
static_assert(sizeof(PTZCommandData) == 536);
static_assert(offsetof(PTZCommandData, kind) == 8);
static_assert(offsetof(PTZCommandData, packet) == 16);
static_assert(offsetof(PTZCommandData, words) == 24);
static_assert(offsetof(PTZCommandData, tail) == 36);

#pragma pack(pop)
