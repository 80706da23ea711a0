// Auto-focus on (AUTO) and off (MANUAL) through the imaging settings of the channel's video source.
#pragma once

#include "onvifclient/OnvifRecords.h"
#include "ptz/IIPCamPTZ_API.h"

class PTZAutoFocusBase : public IIPCamPTZ_API {
 public:
  explicit PTZAutoFocusBase(const char* mode);

 protected:
  std::optional<bool> Prepare() override;
  void Setting() override;
  bool Finish() override;

  const char* mode_;
  onvif::SetImagingSettingsRequest request_;
};

inline constexpr const char kAutoFocusModeAuto[] = "AUTO";
inline constexpr const char kAutoFocusModeManual[] = "MANUAL";

template <const char* Mode>
class PTZAutoFocusTo final : public PTZAutoFocusBase {
 public:
  PTZAutoFocusTo() : PTZAutoFocusBase(Mode) {}
};
using PTZAutoFocusOn = PTZAutoFocusTo<kAutoFocusModeAuto>;
using PTZAutoFocusOff = PTZAutoFocusTo<kAutoFocusModeManual>;
