#include "ptz/PTZpresetGo.h"

#include <cstring>

#include "onvifclient/OnvifClient.h"
#include "ptz/IPTZInfoParser.h"
#include "ptz/PtzContextReads.h"

namespace {
constexpr float kFullSpeed = 1.0F;  // preset moves at the camera's full speed when its protocol is known
}

std::optional<bool> PTZpresetGo::Prepare() {
  // The token is host data: without one there is no preset to go to.
  const auto* token = static_cast<const char*>(action_.data);
  if (token == nullptr) return false;
  request_.presetToken.assign(token, strnlen(token, kPresetTokenSize - 1));
  request_.profileToken = FindProfileByToken(Record());
  if (!request_.speed) request_.speed = onvif::PtzVector{};
  request_.speed->hasPanTilt = true;
  request_.speed->hasZoom = true;
  return std::nullopt;
}

void PTZpresetGo::Setting() {
  PTZInfoQuery query = MakePTZInfoQuery(Record());
  if (!GetPTZInfoParser().Parse(&query)) return;
  request_.speed->pan = kFullSpeed;
  request_.speed->tilt = kFullSpeed;
  request_.speed->zoom = kFullSpeed;
}

bool PTZpresetGo::Finish() { return onvif::GotoPreset(Record().context, request_); }
