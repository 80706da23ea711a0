/*
 * Finds its video source through the same helper as the focus moves, so a stop reaches the source
 * they started.
 */
#include "ptz/PTZfocusStop.h"

#include "onvifclient/OnvifClient.h"
#include "ptz/PTZfocusBase.h"

std::optional<bool> PTZfocusStop::Prepare() {
  const std::optional<std::string> token = FocusVideoSourceToken(Record(), action_.channel);
  if (!token) return true;
  videoSourceToken_ = *token;
  return std::nullopt;
}

bool PTZfocusStop::Finish() { return onvif::FocusStop(Record().context, videoSourceToken_); }
