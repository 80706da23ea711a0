// Stops the focus of the channel's video source.
#pragma once

#include <string>

#include "ptz/IIPCamPTZ_API.h"

class PTZfocusStop final : public IIPCamPTZ_API {
 protected:
  std::optional<bool> Prepare() override;
  void Setting() override {}
  bool Finish() override;

 private:
  std::string videoSourceToken_;
};
