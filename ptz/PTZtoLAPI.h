// Switches a camera's auto-tracking on (47) or off (48) through the LAPI, whatever its brand.
#pragma once

#include "ptz/IIPCamPTZ_API.h"

class PTZtoLAPI final : public IIPCamPTZ_API {
 protected:
  std::optional<bool> Prepare() override { return std::nullopt; }
  void Setting() override {}
  bool Finish() override;
};
