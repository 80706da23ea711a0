// The host's callback objects: everything the plug-in reports becomes a JSON line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/host/HostCallbacks.h"
#include "core/host/HostRecords.h"
#include "tools/vistrel-host/JsonLines.h"

// A hardware address as six lower-case hex pairs joined by colons.
std::string MacText(const uint8_t* mac);
Json::Value AbilityToJson(const CameraAbility& ability);

// The packet header at the front of an event's data, or nothing when the data is shorter than one.
std::optional<EventPacketHeader> PacketHeader(const tagVR_STA_CALLBACK_INFO& event);
// The fields every printed event carries: sender, type and length, and the packet header's magic and
// type when the data holds one.
Json::Value EventToJson(const tagVR_STA_CALLBACK_INFO& event);

// Receives connection results and lets the harness wait for the first one.
class HostConnectStatus : public ConnectStatusCallback {
 public:
  void OnConnectStatus(int32_t status, int32_t message, IVistrelObject* camera, CameraAbility* ability) override;
  // the first status within the wait, or nothing on time-out
  std::optional<int32_t> WaitForStatus(std::chrono::milliseconds timeout);
  IVistrelObject* Camera() const { return camera_; }
  // the moment VistrelConnect is called: the status lines then carry "connect_ms" since it
  void MarkConnectCall() { connectCalled_ = std::chrono::steady_clock::now(); }
  // milliseconds from MarkConnectCall to the first status, or nothing before it
  std::optional<double> ConnectMs();
  // Holds each status call this long after it has recorded its status, as a host whose handler hangs.
  void HoldCallsFor(std::chrono::milliseconds hold) { hold_ = hold; }
  // True once a held status call has returned, waiting up to the timeout.
  bool WaitHeldCallReturned(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::milliseconds hold_{0};
  bool heldCallReturned_ = false;
  std::optional<int32_t> status_;
  IVistrelObject* camera_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> connectCalled_;
  std::optional<double> connectMs_;
};

// The host's object callback: counts frames, prints events.
class HostObjectCallback : public CVistrelObjectCallback {
 public:
  void VideoRawCallback(VideoFrameInfo* frame, int64_t user) override;
  void VideoBmpCallback(void* picture, int64_t user) override;
  void AudioRawCallback(AudioFrameInfo* frame, int64_t user) override;
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) override;
  void Extend(uint32_t code, void* data, int64_t user) override;

  std::atomic<uint64_t> videoFrames{0};
  std::atomic<uint64_t> videoBytes{0};
  std::atomic<uint64_t> audioFrames{0};
  std::atomic<uint64_t> events{0};
  std::atomic<uint32_t> lastCodec{0};
  std::atomic<uint32_t> lastCameraNumber{0};
  std::atomic<uint32_t> wrongCameraNumber{0};  // frames whose camera number differed from the first
  std::atomic<uint32_t> macAttached{0};
  std::atomic<uint32_t> pictureWidth{0};
  std::atomic<uint32_t> pictureHeight{0};
  std::atomic<uint32_t> pictureFormat{0};
  std::atomic<uint64_t> pictures{0};
  std::atomic<int64_t> firstFrameSteadyUs{0};  // steady-clock time of the first frame
  std::string framesOut;                       // folder for the first frames, or empty
};
