// Runs a camera's PTZ actions, one at a time.
#pragma once

#include "core/host/PtzRecords.h"

class IIPCamPTZController {
 public:
  virtual ~IIPCamPTZController() = default;
  // runs the command registered for the action's code; false for a code without a command
  virtual bool Execute(const PTZActionInfo* action) = 0;
};
