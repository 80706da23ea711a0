// Moves the steered profile's PTZ head to its home position.
#pragma once

#include <string>

#include "ptz/IIPCamPTZ_API.h"

class PTZhome final : public IIPCamPTZ_API {
 protected:
  std::optional<bool> Prepare() override;
  void Setting() override {}
  bool Finish() override;

 private:
  std::string profileToken_;
};
