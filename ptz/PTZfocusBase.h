// Continuous focus near (in) and far (out) through the imaging service of the channel's video source.
#pragma once

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"

class PTZfocusBase : public IIPCamPTZ_API {
 public:
  static constexpr float kFocusSpeed = 0.5F;  // continuous focus speed of both directions

  explicit PTZfocusBase(int32_t direction);

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;

  int32_t focusDirection_;
  onvif::FocusMoveRequest request_;
};

template <int32_t Direction>
class PTZfocusAlong final : public PTZfocusBase {
 public:
  PTZfocusAlong() : PTZfocusBase(Direction) {}
};
using PTZfocusIn = PTZfocusAlong<PTZ_ACTION_FOCUS_IN>;
using PTZfocusOut = PTZfocusAlong<PTZ_ACTION_FOCUS_OUT>;

// The channel's video source token, fetching the sources when the context has none; nothing when
// the camera has no video source.
std::optional<std::string> FocusVideoSourceToken(ONVIF_DEVICE_INDEX& record, int32_t channel);
