// Moves the steered profile's head to an absolute position: the host's values from 0 to 1000 per
// axis mapped into the absolute position spaces of the current PTZ configuration's options.
#pragma once

#include <cstdint>

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"

class PTZAbsoluteMove final : public IIPCamPTZ_API {
 public:
  static constexpr float kHostPositionSpan = 1000.0F;  // host positions run from 0 (min) to 1000 (max)

  // value (0 to 1000) mapped into [min, max] and clamped; 0 when the range is empty
  static float MapPosition(uint32_t value, float min, float max);

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;

 private:
  onvif::AbsoluteMoveRequest request_;
  onvif::FloatRange panRange_, tiltRange_, zoomRange_;
  bool rangesLoaded_ = false;
};
