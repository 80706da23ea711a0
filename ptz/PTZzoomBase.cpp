/*
 * Answers only for speed 0, with a stop that names zoom alone, so a running pan or tilt continues.
 */
#include "ptz/PTZzoomBase.h"

#include "onvifclient/OnvifClient.h"

std::optional<bool> PTZzoomBase::Stop() {
  if (action_.speed != 0) return std::nullopt;
  ONVIF_DEVICE_INDEX& record = Record();
  onvif::PtzStopRequest stop;
  stop.profileToken = FindProfileByToken(record);
  stop.panTilt = false;
  stop.zoom = true;
  return onvif::PtzStop(record.context, stop);
}
