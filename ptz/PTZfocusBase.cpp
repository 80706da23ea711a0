/*
 * Starts a continuous focus move in three steps: Prepare finds the video source, Setting chooses
 * the signed speed and Finish sends the request.
 */
#include "ptz/PTZfocusBase.h"

#include "onvifclient/OnvifClient.h"
#include "ptz/PtzContextReads.h"

std::optional<std::string> FocusVideoSourceToken(ONVIF_DEVICE_INDEX& record, int32_t channel) {
  // Sources already in the context are used without asking the camera again.
  if (!HasVideoSource(record) && !onvif::GetVideoSources(record.context)) return std::nullopt;
  return ChannelVideoSourceToken(record, channel);
}

PTZfocusBase::PTZfocusBase(int32_t direction) : focusDirection_(direction) {}

std::optional<bool> PTZfocusBase::Prepare() {
  const std::optional<std::string> token = FocusVideoSourceToken(Record(), action_.channel);
  if (!token) return true;  // a camera without video sources has nothing to focus
  request_.videoSourceToken = *token;
  return std::nullopt;
}

void PTZfocusBase::Setting() {
  direction_ = focusDirection_;
  // The sign carries the direction: 0.5 for focus in, -0.5 for the other.
  request_.continuousSpeed = focusDirection_ == PTZ_ACTION_FOCUS_IN ? kFocusSpeed : -kFocusSpeed;
}

bool PTZfocusBase::Finish() { return onvif::FocusMove(Record().context, request_); }
