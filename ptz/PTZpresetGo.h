// Moves the steered profile's head to a preset whose token the host gives as text.
#pragma once

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"

class PTZpresetGo final : public IIPCamPTZ_API {
 public:
  static constexpr size_t kPresetTokenSize = 100;  // the request's token field, NUL included

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;

 private:
  onvif::GotoPresetRequest request_;
};
