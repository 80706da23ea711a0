// Runs a camera's two stream-settings strategies: ONVIF first, then, only when it succeeded, the
// maker's web interface. The pair is chosen by brand tag for one call.
#pragma once

#include <memory>

#include "video/VideoSettingsCGIStrategy.h"
#include "video/VideoSettingsOnvifStrategy.h"

class VideoSettingsHandlerBase {
 public:
  VideoSettingsHandlerBase(std::unique_ptr<VideoSettingsCGIStrategy> cgi,
                           std::unique_ptr<VideoSettingsOnvifStrategy> onvif);
  virtual ~VideoSettingsHandlerBase() = default;
  // True only when both strategies answered true.
  virtual bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings);
  virtual bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings);

 private:
  std::unique_ptr<VideoSettingsCGIStrategy> cgi_;
  std::unique_ptr<VideoSettingsOnvifStrategy> onvif_;
};

// The strategies for the camera's brand tag and media version, for setting or for reading.
std::unique_ptr<VideoSettingsHandlerBase> MakeVideoSettingsHandler(const ONVIF_DEVICE_INDEX& record, bool forSet);
