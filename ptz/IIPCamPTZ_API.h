// One PTZ command: the action under way and the three steps that carry it out.
#pragma once

#include <cstdint>
#include <optional>

#include "core/DeviceRecord.h"
#include "core/host/PtzRecords.h"

class IIPCamPTZ_API {
 public:
  virtual ~IIPCamPTZ_API() = default;
  // Prepare; when it ends the action, its answer; else Setting, then Finish's answer.
  bool Execute(const PTZActionInfo& action);

 protected:
  // gathers what the request needs; a value ends the action with that answer, nothing sent after it
  virtual std::optional<bool> Prepare() = 0;
  // fills the request from the action
  virtual void Setting() = 0;
  // sends the request; the camera's answer
  virtual bool Finish() = 0;

  ONVIF_DEVICE_INDEX& Record() const { return *action_.deviceRecord; }

  int32_t direction_ = 0;   // direction code set by the move commands
  PTZActionInfo action_{};  // the action under way
};
