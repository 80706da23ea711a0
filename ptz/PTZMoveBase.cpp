/*
 * Turns a direction and a host speed into a continuous move. Prepare lets Stop handle speed 0,
 * then collects the speed fraction, the velocity bounds and the profile; Setting combines them per
 * axis, and Finish sends the result. Nodes and profiles are fetched when the context has none,
 * which spares later moves those requests.
 */
#include "ptz/PTZMoveBase.h"

#include <array>

#include "onvifclient/OnvifClient.h"

namespace {

using enum AxisBound;

// Direction code -> the bound each axis moves towards.
constexpr std::array<MoveAxes, 10> kMoveAxes = {{
    {PTZ_ACTION_UP, None, Max, None},
    {PTZ_ACTION_DOWN, None, Min, None},
    {PTZ_ACTION_LEFT, Min, None, None},
    {PTZ_ACTION_RIGHT, Max, None, None},
    {PTZ_ACTION_ZOOM_IN, None, None, Max},
    {PTZ_ACTION_ZOOM_OUT, None, None, Min},
    {PTZ_ACTION_DOWN_LEFT, Min, Min, None},
    {PTZ_ACTION_DOWN_RIGHT, Max, Min, None},
    {PTZ_ACTION_UP_LEFT, Min, Max, None},
    {PTZ_ACTION_UP_RIGHT, Max, Max, None},
}};

}  // namespace

std::optional<MoveAxes> PTZMoveBase::AxesOf(int32_t direction) {
  for (const auto& axes : kMoveAxes)
    if (axes.direction == direction) return axes;
  return std::nullopt;
}

// A code outside the table gets no moving axis, so its velocities all come out as 0.
PTZMoveBase::PTZMoveBase(int32_t direction)
    : axes_(AxesOf(direction).value_or(MoveAxes{direction, None, None, None})) {}

std::optional<bool> PTZMoveBase::Prepare() {
  ONVIF_DEVICE_INDEX& record = Record();
  // Tests whether Stop gave an answer, not what it was: a stop the camera refused also ends here,
  // with false. Coming first, it spares a stop the node and profile requests below.
  if (const std::optional<bool> stopped = Stop()) return stopped;
  if (!HasPtzNode(record)) onvif::GetNodes(record.context);
  fraction_ = static_cast<float>(action_.speed) / kSpeedSteps;
  bounds_ = FirstNodeVelocityBounds(record);
  if (!HasProfile(record)) onvif::GetProfiles(record.context);
  request_.profileToken = FindProfileByToken(record);
  return std::nullopt;
}

void PTZMoveBase::Setting() {
  direction_ = axes_.direction;
  // Speed 12 gives the fraction 0.5; moving left with a pan minimum of -1 then gives a pan of -0.5
  // and a tilt of 0.
  request_.velocity.pan = AlongBound(axes_.pan, fraction_, bounds_.panMin, bounds_.panMax);
  request_.velocity.tilt = AlongBound(axes_.tilt, fraction_, bounds_.tiltMin, bounds_.tiltMax);
  request_.velocity.zoom = AlongBound(axes_.zoom, fraction_, bounds_.zoomMin, bounds_.zoomMax);
}

bool PTZMoveBase::Finish() {
  onvif::PtzVector& v = request_.velocity;
  // Marks set by an earlier action of this command stay.
  if (v.pan != 0.0F || v.tilt != 0.0F) v.hasPanTilt = true;
  if (v.zoom != 0.0F) v.hasZoom = true;
  request_.timeoutSeconds = 0;
  return onvif::ContinuousMove(Record().context, request_);
}

std::optional<bool> PTZMoveBase::Stop() {
  if (action_.speed != 0) return std::nullopt;
  ONVIF_DEVICE_INDEX& record = Record();
  onvif::PtzStopRequest stop;
  stop.profileToken = FindProfileByToken(record);  // the profile the move steered
  stop.panTilt = true;
  // A running zoom is not stopped here; Stop is virtual, so a derived command can choose
  // otherwise.
  stop.zoom = false;
  return onvif::PtzStop(record.context, stop);
}
