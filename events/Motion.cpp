/*
 * Builds a motion packet from a notification and sends it through the camera's relay. Parse reads
 * nothing from the message: Notify takes the time, state and channel itself, fills motion_, then
 * points info_ at it for the callback.
 */
#include "events/Motion.h"

#include <cstring>
#include <string>

#include "core/host/HostCallbacks.h"
#include "events/EventTime.h"
#include "events/PullMessageRequest.h"
#include "platform/DebugOutput.h"

namespace {
// Data values a camera uses for "motion now".
bool IsMotionValue(const std::string& value) { return value == "1" || value == "true" || value == "TRUE"; }
}  // namespace

bool Motion::Parse(PullMessageRequest*) {
  platform::OutputDebugString("[ONVIF_64] Motion Event Triggered.\n");
  return true;
}

bool Motion::Notify(PullMessageRequest* request) {
  const onvif::NotificationMessage* message = request->message;
  if (message == nullptr) return false;
  time_ = MessageTimeToSystemTime(message->utcTime);
  // Just the first Data item counts, and without the data flag or an item the state is 0.
  state_ = (message->flags & onvif::kMsgHasData) != 0 && !message->data.simple.empty() &&
                   IsMotionValue(message->data.simple.front().value)
               ? 1
               : 0;
  const PcClockFields clock = ReadPcClockFields();
  motion_ = {};
  std::memcpy(motion_.magic, kEventPacketMagic, sizeof motion_.magic);
  motion_.totalLength = sizeof motion_;
  motion_.eventType = EVENT_TYPE_MOTION;
  // The packet carries the reply's time, while the callback record carries the message's own time
  // from time_.
  motion_.utcSeconds = static_cast<uint32_t>(request->currentTime);
  motion_.milliseconds = clock.milliseconds;
  motion_.timeZoneMinutesWest = clock.timeZoneMinutesWest;
  motion_.daylight = clock.daylight;
  channel_ = GetChannel(*request);
  motion_.reserved28 = static_cast<uint32_t>(channel_);
  motion_.motion = static_cast<uint32_t>(state_);
  info_ = {};
  // Must come after time_ is set, since the record copies it. The record points to motion_, which
  // the next handling overwrites.
  BuildCallbackInfo(EVENT_TYPE_MOTION, channel_, info_);
  if (request->relay != nullptr) request->relay->EventCallback(&info_, reinterpret_cast<int64_t>(request));
  return true;
}

void Motion::BuildCallbackInfo(int32_t type, int32_t channel, tagVR_STA_CALLBACK_INFO& info) {
  info.eventType = type;
  info.cameraNumber = static_cast<uint32_t>(channel);
  info.data = &motion_;
  info.dataLength = sizeof motion_;
  info.time = time_;
}
