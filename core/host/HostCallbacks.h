// Callback interfaces that the host implements and the plug-in calls.
#pragma once

#include <cstdint>

#include "core/host/EventRecords.h"

class IVistrelObject;
struct CameraAbility;

// Message code of every ConnectStatusCallback call.
constexpr int32_t CONNECT_STATUS_MSG = 512;

// Connection results.
constexpr int32_t VISTREL_CONNECT_SUCCESS = 0;
constexpr int32_t VISTREL_CONNECT_FAIL = 1;
constexpr int32_t VISTREL_INVALID_USER = 2;
constexpr int32_t VISTREL_INVALID_PASSWD = 3;
constexpr int32_t VISTREL_NEED_CHG_PWD = 10;

// Receives connection results; only its first operation is called.
class ConnectStatusCallback {
 public:
  // status, CONNECT_STATUS_MSG, camera object and capability record (both only with success)
  virtual void OnConnectStatus(int32_t status, int32_t message, IVistrelObject* camera, CameraAbility* ability) = 0;

 protected:
  ~ConnectStatusCallback() = default;
};

// The host's callback object: frames, audio, events and stream extras. No virtual destructor.
// The default bodies only report the slot on the debugger output.
class CVistrelObjectCallback {
 public:
  virtual void CameraInfoCallback(void* record, int64_t user);               // camera information
  virtual void AccessPermissionCallback(void* record, int64_t user);         // access rights
  virtual void VideoRawCallback(VideoFrameInfo* frame, int64_t user);        // one compressed video frame
  virtual void VideoBmpCallback(void* picture, int64_t user);                // one decoded picture
  virtual void GetVideoInfoCallback(void* info, int64_t user);               // stream format
  virtual void AudioRawCallback(AudioFrameInfo* frame, int64_t user);        // one camera audio frame
  virtual void AudioStreamCallback(void* record, int64_t user);              // audio stream state
  virtual void GetAudioInfoCallback(void* info, int64_t user);               // audio format
  virtual void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user);  // one event record
  virtual void Extend(uint32_t code, void* data, int64_t user);              // stream extras by code

 protected:
  ~CVistrelObjectCallback() = default;
};
