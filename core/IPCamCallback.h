// The per-camera relay between the RTSP client (and the event code) and the host's callback object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/DeviceRecord.h"
#include "core/host/HostCallbacks.h"

class IRTSPClient;

// Motion found in an ONVIF metadata document.
struct RtspMotion {
  uint32_t motion = 0;      // 1 = motion
  uint32_t utcSeconds = 0;  // the message's UtcTime as seconds since 1970
  HostSystemTime utc{};     // the same as a calendar time (day of week and milliseconds 0)
};

// Reads the ismotion item and the message time of a metadata document; false when there is no event.
bool ParseRtspMotionMetadata(std::string_view text, RtspMotion& out);
// "%d-%d-%dT%d:%d:%dZ" as UTC seconds and as a calendar time; false when the text does not have
// that form.
bool ParseUtcTime(const std::string& text, uint32_t& seconds, HostSystemTime& time);

class IPCamCallback final : public CVistrelObjectCallback {
 public:
  IPCamCallback(IRTSPClient* client, ONVIF_DEVICE_INDEX* record);
  ~IPCamCallback();

  void CameraInfoCallback(void* record, int64_t user) override;
  void AccessPermissionCallback(void* record, int64_t user) override;
  void VideoRawCallback(VideoFrameInfo* frame, int64_t user) override;
  void VideoBmpCallback(void* picture, int64_t user) override;
  void GetVideoInfoCallback(void* info, int64_t user) override;
  void AudioRawCallback(AudioFrameInfo* frame, int64_t user) override;
  void AudioStreamCallback(void* record, int64_t user) override;
  void GetAudioInfoCallback(void* info, int64_t user) override;
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) override;
  void Extend(uint32_t code, void* data, int64_t user) override;

  // Fills an event record as the host expects it.
  static void SetCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const void* data, uint32_t length, int32_t type,
                              const HostSystemTime& time, uint32_t cameraNumber);
  static void SetMotionCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const MotionEventData& data,
                                    const HostSystemTime& time, uint32_t cameraNumber);
  bool IsBoschDevice() const;

 private:
  // Holds the host callback for the duration of one forwarded call; a take-away waits for it.
  class HostCall {
   public:
    explicit HostCall(IPCamCallback& relay);
    ~HostCall();
    CVistrelObjectCallback* operator->() const { return callback_; }
    explicit operator bool() const { return callback_ != nullptr; }

   private:
    IPCamCallback& relay_;
    CVistrelObjectCallback* callback_;
  };

  void SetHostCallback(CVistrelObjectCallback* callback);
  void SendVAPayload(const RtpDataInfo* data, uint32_t subtype);
  void SendMetadataMotion(const void* data, uint32_t length);
  void NoteLocalAddress();
  // Parses the record's first two address texts into the MAC block when they differ from the
  // texts parsed last; a frame costs a comparison, not a parse.
  void RefreshMacBlock();

  std::atomic<CVistrelObjectCallback*> host_{nullptr};
  std::atomic<int> callsInFlight_{0};
  std::mutex takeAwayMutex_;
  std::condition_variable callsDone_;
  ONVIF_DEVICE_INDEX* record_;
  IRTSPClient* client_;
  std::atomic<bool> firstFrameSeen_{false};
  uint8_t mac1_[6] = {};
  uint8_t mac2_[6] = {};
  // The address texts mac1_ and mac2_ were parsed from (written by the streaming thread only).
  char macTexts_[2][kHardwareAddressTextSize] = {};
  bool macParsed_ = false;
  std::unique_ptr<uint8_t[]> payload_;  // reused analytics payload buffer; only grows
  uint32_t payloadCapacity_ = 0;

 public:
  // Bytes allocated for the payload buffer (tests).
  uint32_t PayloadCapacity() const { return payloadCapacity_; }
};
