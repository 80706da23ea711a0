// Continuous zoom in and out; speed 0 stops the zoom of the steered profile.
#pragma once

#include "ptz/PTZMoveBase.h"

class PTZzoomBase : public PTZMoveBase {
 public:
  using PTZMoveBase::PTZMoveBase;

 protected:
  std::optional<bool> Stop() override;
};

template <int32_t Direction>
class PTZzoomAlong final : public PTZzoomBase {
 public:
  PTZzoomAlong() : PTZzoomBase(Direction) {}
};
using PTZzoomIn = PTZzoomAlong<PTZ_ACTION_ZOOM_IN>;
using PTZzoomOut = PTZzoomAlong<PTZ_ACTION_ZOOM_OUT>;
