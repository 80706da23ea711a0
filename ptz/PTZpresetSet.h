// Stores the head's position as a preset of the steered profile; the action's speed is the preset
// number, which becomes the preset token or name as the camera's maker and protocol want it.
#pragma once

#include <string>

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"

class PTZpresetSet final : public IIPCamPTZ_API {
 public:
  // The token the camera returned for the last preset it stored.
  const std::string& ReturnedToken() const { return returnedToken_; }

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;

 private:
  onvif::SetPresetRequest request_;
  std::string returnedToken_;
};
