// The camera object and its six interfaces, as the host sees them. Slot order is binary interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host/HostCallbacks.h"

// Writes "<vFun> " and the operation's name (no line feed): the trace of a default body.
void HostDefaultSlot(const char* name);

// Base of every host interface.
class IVistrelExtend {
 public:
  // Being virtual and first, it fixes the start of every derived vtable. Under the Itanium C++ ABI
  // a virtual destructor takes two entries, so moving or removing it would shift all later
  // operations.
  virtual ~IVistrelExtend() = default;
  // command id, argument and extra word; the default does nothing and answers true
  virtual bool Extend(int32_t command, void* argument, int64_t extra);
};
// Defined inline because the header is included by several sources. It writes no trace, so an
// unhandled command looks the same to the caller as a handled one.
inline bool IVistrelExtend::Extend(int32_t, void*, int64_t) { return true; }

// Session-level operations. The access and keep-alive defaults write a trace; the reserved slots
// stay silent.
class IVistrelConnection : public IVistrelExtend {
 public:
  // The number in a reserved name is its slot, counting the destructor as 0 and Extend as 1. These
  // placeholders must stay, or the operations after them move.
  virtual bool Reserved2(void*) { return true; }
  virtual bool Reserved3(void*, int64_t) { return true; }
  virtual bool Reserved4(void*) { return true; }
  // Answers true without touching the record, so true alone does not show that any data was filled
  // in.
  virtual bool GetAccessPermission(void*, int64_t) {
    HostDefaultSlot("GetAccessPermission");
    return true;
  }
  virtual bool Reserved6(void*) { return true; }
  virtual bool KeepALive(void*) {
    HostDefaultSlot("KeepALive");
    return true;
  }
  virtual bool Reserved8(void*, int64_t) { return true; }
  // writes four zero bytes at its first argument and answers 0
  virtual int32_t ZeroArgument(void* out, int64_t, int64_t) {
    // Null is accepted and skipped. Otherwise out must have room for four bytes; writing them
    // singly means it needs no alignment.
    if (out != nullptr) {
      auto* p = static_cast<uint8_t*>(out);
      p[0] = p[1] = p[2] = p[3] = 0;
    }
    // An integer 0, unlike the neighbouring defaults that answer true; a caller must not test it
    // as a bool.
    return 0;
  }
};

// Video operations. Defaults here trace their name and answer true, except the two codec-extra
// ones, which are silent. Getter defaults leave their output untouched, so a caller should
// initialise the variable before the call.
class IVistrelVideo : public IVistrelExtend {
 public:
  virtual bool GetVideoType(int32_t* codec, int32_t, int64_t) {
    (void)codec;
    HostDefaultSlot("GetVideoType");
    return true;
  }
  virtual bool SetVideoType(int32_t codec, int32_t, int64_t) {
    (void)codec;
    HostDefaultSlot("SetVideoType");
    return true;
  }
  virtual bool SetStreamFilePath(const char*, int32_t, int64_t) {
    HostDefaultSlot("SetStreamFilePath");
    return true;
  }
  virtual bool GetStream(bool enable, int32_t, int64_t) {
    (void)enable;
    HostDefaultSlot("GetStream");
    return true;
  }
  virtual bool GetRawData(bool start, int32_t, int64_t) {
    (void)start;
    HostDefaultSlot("GetRawData");
    return true;
  }
  // The setter takes its value as a 64-bit integer, while GetVideoResolution writes through a
  // 32-bit pointer; the two do not share a type.
  virtual bool SetVideoResolution(int64_t, int32_t, int64_t) {
    HostDefaultSlot("SetVideoResolution");
    return true;
  }
  virtual bool GetVideoResolution(int32_t* resolution, int32_t, int64_t) {
    (void)resolution;
    HostDefaultSlot("GetVideoResolution");
    return true;
  }
  // Takes all attributes packed in one 64-bit value, whereas the getter below takes a byte array.
  virtual bool SetCameraAttribute(uint64_t packed, int32_t, int64_t) {
    (void)packed;
    HostDefaultSlot("SetCameraAttribute");
    return true;
  }
  virtual bool GetCameraAttribute(uint8_t* attributes, int32_t defaults, int64_t) {
    (void)attributes;
    (void)defaults;
    HostDefaultSlot("GetCameraAttribute");
    return true;
  }
  virtual bool GetVideoStreamSetting(void*, int32_t, int64_t) {
    HostDefaultSlot("GetVideoStreamSetting");
    return true;
  }
  virtual bool SetVideoStreamSetting(void*, int32_t, int64_t) {
    HostDefaultSlot("SetVideoStreamSetting");
    return true;
  }
  virtual bool ReGetKeyFrame(int64_t, int32_t) {
    HostDefaultSlot("ReGetKeyFrame");
    return true;
  }
  // Unlike the defaults above, this one and the getter below leave no trace when they are not
  // overridden.
  virtual bool SetCodecExtraInfo(int64_t, int32_t skip, int64_t value) {
    (void)skip;
    (void)value;
    return true;
  }
  virtual bool GetCodecExtraInfo(int64_t, int32_t skip, int32_t* value) {
    (void)skip;
    (void)value;
    return true;
  }
};

// Audio operations. None of these defaults traces, so an operation left without an override can't
// be seen on the debug output.
class IVistrelAudio : public IVistrelExtend {
 public:
  virtual bool GetAudioType(int32_t* type) {
    (void)type;
    return true;
  }
  virtual bool SetAudioType(int32_t type) {
    (void)type;
    return true;
  }
  virtual bool SetStreamFilePath(const char* path) {
    (void)path;
    return true;
  }
  virtual bool GetStream() { return true; }
  virtual bool GetRawData(bool enable) {
    (void)enable;
    return true;
  }
  virtual bool GetAudioFormat(int32_t* format) {
    (void)format;
    return true;
  }
  virtual bool SetAudioFormat(void*) { return true; }
  virtual bool StartAudioSending(bool enable, int32_t, int64_t) {
    (void)enable;
    return true;
  }
  virtual bool SendAudioData(void* audio) {
    (void)audio;
    return true;
  }
  virtual bool SetAudioSetting(void*) { return true; }
  virtual bool GetAudioSetting(void*) { return true; }
  virtual bool SetTwoWayVolume(int32_t) { return true; }
  virtual bool SetOneWayVolume(int32_t) { return true; }
  virtual bool GetTwoWayVolume(int32_t*) { return true; }
  virtual bool GetOneWayVolume(int32_t*) { return true; }
  // Last slot of the interface: GetAudioType is slot 2 and the fifteen operations after it lead up
  // to 17.
  virtual bool ReservedSlot17() { return true; }
};

// Digital input and relay operations. The default bodies report success without reading or
// switching anything.
class IVistrelIOCtrl : public IVistrelExtend {
 public:
  // The default writes neither word, so inputs and outputs keep what the caller put there.
  virtual bool GetIOStatus(int32_t channel, uint32_t* inputs, uint32_t* outputs) {
    (void)channel;
    (void)inputs;
    (void)outputs;
    return true;
  }
  virtual bool Reserved3(void*) { return true; }
  virtual bool Reserved4(void*) { return true; }
  virtual bool Reserved5(void*) { return true; }
  virtual bool SetOutput(int32_t relay, bool on, int64_t) {
    (void)relay;
    (void)on;
    return true;
  }
  virtual bool GetIODetailSetting(void* setting, int32_t, int64_t) {
    (void)setting;
    return true;
  }
  virtual bool SetIODetailSetting(void* setting, int32_t index, int64_t) {
    (void)setting;
    (void)index;
    return true;
  }
  virtual bool Reserved9(void*) { return true; }
};

// Motion operations; the default region getter leaves the caller's buffer as it was.
class IVistrelMotion : public IVistrelExtend {
 public:
  virtual bool GetMotionRegion(void* regions, int32_t) {
    (void)regions;
    return true;
  }
  virtual bool Reserved3(void*) { return true; }
  virtual bool Reserved4(void*) { return true; }
};

// Pan, tilt and zoom operations. SetPTZAction exists twice, in slots 4 and 6, with
// SetPTZActionBySpeed between them; the order must stay. A derived class that declares just one
// form hides the other for calls made through that class.
class IVistrelPTZ : public IVistrelExtend {
 public:
  virtual bool GetPTZInfo(void* domeInfo) {
    (void)domeInfo;
    return true;
  }
  virtual bool ReservedSlot3() { return true; }
  // packet form: channel, command packet, command kind, data
  virtual bool SetPTZAction(int32_t channel, const uint8_t* packet, int32_t kind, void* data) {
    (void)channel;
    (void)packet;
    (void)kind;
    (void)data;
    return true;
  }
  // Speed comes first and channel last, the reverse of the code form below. All are 32-bit
  // integers, so swapped arguments compile without complaint.
  virtual bool SetPTZActionBySpeed(int32_t speed, int32_t action, int32_t, int32_t, int32_t, int32_t channel) {
    (void)speed;
    (void)action;
    (void)channel;
    return true;
  }
  // code form: channel, action code, speed, data
  virtual bool SetPTZAction(int32_t channel, int32_t action, int32_t speed, void* data) {
    (void)channel;
    (void)action;
    (void)speed;
    (void)data;
    return true;
  }
  virtual bool ReservedSlot7() { return true; }
  virtual bool ReservedSlot8() { return true; }
  virtual bool ReservedSlot9() { return true; }
};

// The camera object the host receives from VistrelConnect; the host reads the members directly.
class IVistrelObject {
 public:
  // The virtual functions give the object a vtable pointer at offset 0, which is why the first
  // member sits at 8.
  virtual ~IVistrelObject() = default;
  // registers the host's callback object; null answers false
  virtual bool RegCallback(CVistrelObjectCallback* callback) = 0;

  // The offsets noted here are part of the binary interface: inserting, removing or reordering a
  // member makes the host read the wrong pointer. All start null, so an interface can be used only
  // after it has been set.
  IVistrelConnection* connection = nullptr;  // 8
  IVistrelVideo* video = nullptr;            // 16
  IVistrelAudio* audio = nullptr;            // 24
  IVistrelIOCtrl* io = nullptr;              // 32
  IVistrelMotion* motion = nullptr;          // 40
  IVistrelPTZ* ptz = nullptr;                // 48
  // These four unused-looking 8-byte members fill 56 to 87 and hold relay at 88.
  void* reserved56 = nullptr;                // 56
  void* reserved64 = nullptr;                // 64
  uint64_t reserved72 = 0;                   // 72
  uint64_t reserved80 = 0;                   // 80
  // The callback class has a protected, non-virtual destructor, so the object can't be deleted
  // through this pointer; its lifetime must be managed elsewhere.
  CVistrelObjectCallback* relay = nullptr;   // 88
};
