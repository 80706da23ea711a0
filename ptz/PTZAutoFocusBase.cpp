#include "ptz/PTZAutoFocusBase.h"

#include "onvifclient/OnvifClient.h"
#include "ptz/PtzContextReads.h"

PTZAutoFocusBase::PTZAutoFocusBase(const char* mode) : mode_(mode) {}

std::optional<bool> PTZAutoFocusBase::Prepare() {
  ONVIF_DEVICE_INDEX& record = Record();
  onvif::GetCapabilities(record.context);  // refreshes the imaging address; its answer does not matter
  if (!HasVideoSource(record)) onvif::GetVideoSources(record.context);
  const std::optional<std::string> token = ChannelVideoSourceToken(record, action_.channel);
  onvif::ImagingSettings current;
  // A camera whose imaging service does not answer has no focus to switch.
  if (!token || !onvif::GetImagingSettings(record.context, *token, current)) return true;
  request_.videoSourceToken = *token;
  return std::nullopt;
}

void PTZAutoFocusBase::Setting() { request_.settings.focusAutoFocusMode = mode_; }

bool PTZAutoFocusBase::Finish() { return onvif::SetImagingSettings(Record().context, request_); }
