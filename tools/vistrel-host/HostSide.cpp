/*
 * Receives the plug-in's callbacks and turns them into JSON lines, atomic counters and a
 * connection result the harness can wait for. A status call prints its line, latches the first
 * status under the mutex and wakes the waiters; later statuses are printed but do not replace it.
 * Frame, picture and audio callbacks update the counters that the command thread polls, while
 * events and extend calls are printed. The mark, the hold time and the frames folder are plain
 * members read without the lock, so they must be set before connecting.
 */
#include "tools/vistrel-host/HostSide.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tools/vistrel-host/HostArgs.h"

std::string MacText(const uint8_t* mac) {
  // Six pairs of digits and five colons make 17 characters, plus the terminator.
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

Json::Value AbilityToJson(const CameraAbility& a) {
  Json::Value v;
  v["firmware_number"] = a.firmwareNumber;
  v["model_code"] = a.modelCode;
  v["channel_count"] = a.channelCount;
  v["relay_outputs"] = a.relayOutputs;
  v["model"] = FixedText(a.model, sizeof a.model);
  v["manufacturer"] = FixedText(a.manufacturer, sizeof a.manufacturer);
  v["audio"] = a.audio;
  v["fisheye_dewarp"] = a.fishEyeDewarp;
  v["flags2592"] = a.flags2592;
  v["flags2604"] = a.flags2604;
  v["flags2609"] = a.flags2609;
  Json::Value macs(Json::arrayValue);
  for (const auto& mac : a.mac) macs.append(MacText(mac));
  v["macs"] = macs;
  Json::Value channels(Json::arrayValue);
  // The second bound keeps a reported count larger than the array from reading past its end;
  // channel_count above still shows the number as reported.
  for (int i = 0; i < a.channelCount && i < kCameraAbilityChannels; ++i) {
    channels.append(FixedText(a.channels[i].name, sizeof a.channels[i].name));
  }
  v["channels"] = channels;
  Json::Value words(Json::arrayValue);
  for (int32_t w : a.capabilityWords) words.append(w);
  v["capability_words"] = words;
  return v;
}

void HostConnectStatus::OnConnectStatus(int32_t status, int32_t message, IVistrelObject* camera,
                                        CameraAbility* ability) {
  // Taken before any formatting or printing, so connect_ms does not include the cost of the
  // output.
  const auto now = std::chrono::steady_clock::now();
  Json::Value v;
  v["kind"] = "connect_status";
  v["status"] = status;
  v["message"] = message;
  v["camera"] = camera != nullptr;
  if (ability != nullptr) v["ability"] = AbilityToJson(*ability);
  // Empty unless MarkConnectCall came first; the line then has no connect_ms and ConnectMs stays
  // empty too.
  const std::optional<double> sinceCall =
      connectCalled_ ? std::optional<double>(std::chrono::duration<double, std::milli>(now - *connectCalled_).count())
                     : std::nullopt;
  if (sinceCall) v["connect_ms"] = *sinceCall;
  // Printed before the status is published, so a thread woken by WaitForStatus cannot print its
  // own next line ahead of this one.
  jsonlines::Print(v);
  std::unique_lock lock(mutex_);
  if (!status_) {
    status_ = status;
    camera_ = camera;
    connectMs_ = sinceCall;
  }
  changed_.notify_all();
  // Without a hold the returned flag stays false, so WaitHeldCallReturned would run to its
  // timeout.
  if (hold_.count() == 0) return;
  // The lock must be released for the sleep; otherwise WaitForStatus could not return the recorded
  // status until the hold ended.
  lock.unlock();
  std::this_thread::sleep_for(hold_);
  lock.lock();
  heldCallReturned_ = true;
  changed_.notify_all();
}

bool HostConnectStatus::WaitHeldCallReturned(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return heldCallReturned_; });
}

std::optional<int32_t> HostConnectStatus::WaitForStatus(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tested first, so a status that came earlier is returned at once, and a zero
  // timeout is a plain poll. On time-out status_ is still empty, which is the answer.
  changed_.wait_for(lock, timeout, [&] { return status_.has_value(); });
  return status_;
}

std::optional<double> HostConnectStatus::ConnectMs() {
  std::lock_guard lock(mutex_);
  return connectMs_;
}

void HostObjectCallback::VideoRawCallback(VideoFrameInfo* frame, int64_t) {
  if (frame == nullptr) return;
  // fetch_add returns the old value, so exactly one call sees 0 and acts as the first frame, even
  // with concurrent callers.
  const uint64_t count = videoFrames.fetch_add(1, std::memory_order_relaxed);
  videoBytes.fetch_add(frame->length, std::memory_order_relaxed);
  if (count == 0) {
    firstFrameSteadyUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Set once as the reference: camera numbers 5, 5, 7, 5 leave 5 here and count one wrong frame.
    lastCameraNumber = frame->cameraNumber;
  } else if (frame->cameraNumber != lastCameraNumber) {
    wrongCameraNumber.fetch_add(1, std::memory_order_relaxed);
  }
  lastCodec = frame->codec;
  macAttached = frame->macAttached;
  // A few first frames for a look, when asked.
  constexpr uint64_t kFramesKept = 5;
  // Indexes 0 to 4 can be written. A frame without data still uses up its index, and codecs other
  // than H.265 get the .h264 ending.
  if (!framesOut.empty() && count < kFramesKept && frame->data != nullptr) {
    const std::string path =
        framesOut + "/frame" + std::to_string(count) + (frame->codec == kVideoCodecH265 ? ".h265" : ".h264");
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(frame->data, 1, frame->length, out);
      std::fclose(out);
    }
  }
}

void HostObjectCallback::VideoBmpCallback(void* picture, int64_t) {
  if (picture == nullptr) return;
  const auto* info = static_cast<const VideoPictureInfo*>(picture);
  pictures.fetch_add(1, std::memory_order_relaxed);
  pictureWidth = info->width;
  pictureHeight = info->height;
  pictureFormat = info->format;
}

void HostObjectCallback::AudioRawCallback(AudioFrameInfo* frame, int64_t) {
  if (frame != nullptr) audioFrames.fetch_add(1, std::memory_order_relaxed);
}

std::optional<EventPacketHeader> PacketHeader(const tagVR_STA_CALLBACK_INFO& event) {
  // The length is checked before the copy, and memcpy is used because the data pointer need not be
  // aligned for the header type.
  if (event.data == nullptr || event.dataLength < sizeof(EventPacketHeader)) return std::nullopt;
  EventPacketHeader header;
  std::memcpy(&header, event.data, sizeof header);
  return header;
}

Json::Value EventToJson(const tagVR_STA_CALLBACK_INFO& event) {
  Json::Value v;
  v["kind"] = "event";
  v["camera_number"] = event.cameraNumber;
  v["event_type"] = event.eventType;
  v["length"] = event.dataLength;
  if (const auto header = PacketHeader(event)) {
    // Built from the field's full size, so the magic needs no terminator and zero bytes in it are
    // kept.
    v["magic"] = std::string(header->magic, sizeof header->magic);
    v["packet_type"] = header->eventType;
  }
  return v;
}

void HostObjectCallback::EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) {
  if (event == nullptr) return;
  events.fetch_add(1, std::memory_order_relaxed);
  Json::Value v = EventToJson(*event);
  v["user"] = static_cast<Json::Int64>(user);
  jsonlines::Print(v);
}

void HostObjectCallback::Extend(uint32_t code, void*, int64_t) {
  Json::Value v;
  v["kind"] = "extend";
  v["code"] = code;
  jsonlines::Print(v);
}
