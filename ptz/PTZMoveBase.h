// Continuous pan, tilt and zoom moves: the speed (1 to 24) scaled into the first PTZ node's
// velocity bounds; speed 0 stops the profile that the move steers.
#pragma once

#include <optional>

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"
#include "ptz/PtzContextReads.h"

// Which bound of an axis a direction takes.
enum class AxisBound { None, Min, Max };

// The velocity along one axis for a fraction of full speed: that fraction of the bound the axis moves
// towards, or 0 for an axis that does not move.
inline float AlongBound(AxisBound bound, float fraction, float min, float max) {
  switch (bound) {
    case AxisBound::Min: return fraction * min;
    case AxisBound::Max: return fraction * max;
    case AxisBound::None: break;
  }
  return 0.0F;
}

// The velocity bounds a direction code moves along.
struct MoveAxes {
  int32_t direction;  // the action code that names the direction
  AxisBound pan;
  AxisBound tilt;
  AxisBound zoom;
};

class PTZMoveBase : public IIPCamPTZ_API {
 public:
  static constexpr float kSpeedSteps = 24.0F;  // host speeds run from 1 to 24 (full velocity)

  explicit PTZMoveBase(int32_t direction);
  // The axes of a move direction code; nothing for a code that is not a move.
  static std::optional<MoveAxes> AxesOf(int32_t direction);

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;
  // with speed 0: stops the move and gives the camera's answer; else nothing
  virtual std::optional<bool> Stop();

  MoveAxes axes_;
  float fraction_ = 0;  // speed / 24
  VelocityBounds bounds_;
  onvif::ContinuousMoveRequest request_;
};

// The move commands by name: each is the generic move along its direction.
template <int32_t Direction>
class PTZMoveAlong final : public PTZMoveBase {
 public:
  PTZMoveAlong() : PTZMoveBase(Direction) {}
};
using PTZup = PTZMoveAlong<PTZ_ACTION_UP>;
using PTZdown = PTZMoveAlong<PTZ_ACTION_DOWN>;
using PTZleft = PTZMoveAlong<PTZ_ACTION_LEFT>;
using PTZright = PTZMoveAlong<PTZ_ACTION_RIGHT>;
using PTZdownleft = PTZMoveAlong<PTZ_ACTION_DOWN_LEFT>;
using PTZdownright = PTZMoveAlong<PTZ_ACTION_DOWN_RIGHT>;
using PTZupleft = PTZMoveAlong<PTZ_ACTION_UP_LEFT>;
using PTZupright = PTZMoveAlong<PTZ_ACTION_UP_RIGHT>;
