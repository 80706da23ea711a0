// The ONVIF side of reading and changing a camera's stream settings: media1 or media2 video
// encoder configurations, or nothing for makers served by their web interface alone.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/VideoRecords.h"

class VideoSettingsOnvifStrategy {
 public:
  virtual ~VideoSettingsOnvifStrategy() = default;
  virtual bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) = 0;  // writes the host's streams
  virtual bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) = 0;  // fills the whole record
};

// Over the media1 encoder configurations.
class VideoSettingsMedia1Strategy final : public VideoSettingsOnvifStrategy {
 public:
  bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) override;
  bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) override;
};

// Over the media2 encoder configurations.
class VideoSettingsMedia2Strategy final : public VideoSettingsOnvifStrategy {
 public:
  bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) override;
  bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) override;
};

// Both operations answer true and do nothing.
class VideoSettingsNoOnvifStrategy final : public VideoSettingsOnvifStrategy {
 public:
  bool SetVSSettings(ONVIF_DEVICE_INDEX&, VSSettingsSet&) override { return true; }
  bool GetVSSettings(ONVIF_DEVICE_INDEX&, VSSettingsGet&) override { return true; }
};

// One stream's host settings applied to a copy of the camera's configuration (pure; media2 spells
// the encodings its own way). A field of 0, or one the host hands back as the configuration reads,
// keeps the camera's value, so settings read and written back change nothing. Exposed for the tests
// of the mapping.
void ApplyStreamSettings(const VSStreamBlock& stream, bool media2, onvif::VideoEncoderConfig& config);
// One configuration read into a stream block; the quality as a host level (ToHostQuality).
void ReadStreamSettings(const onvif::VideoEncoderConfig& config, bool media2, VSStreamBlock& stream);
