#include "ptz/IIPCamPTZ_API.h"

bool IIPCamPTZ_API::Execute(const PTZActionInfo& action) {
  if (action.deviceRecord == nullptr) return false;
  action_ = action;
  bool result = false;
  if (const std::optional<bool> ended = Prepare()) {
    result = *ended;
  } else {
    Setting();
    result = Finish();
  }
  // The action and its data belong to the host's call; only the request carries over.
  action_ = PTZActionInfo{};
  return result;
}
