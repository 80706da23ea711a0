// The web-interface side of reading and changing a camera's stream settings, through the camera
// maker's adapter.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/VideoRecords.h"
#include "webapi/CGIAdapter.h"
#include "webapi/VendorVideoSettings.h"

class VideoSettingsCGIStrategy {
 public:
  virtual ~VideoSettingsCGIStrategy() = default;
  virtual bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) = 0;
  virtual bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) = 0;
};

// Cameras without a maker's web interface: both operations answer true.
class VideoSettingsNoCGI final : public VideoSettingsCGIStrategy {
 public:
  bool SetVSSettings(ONVIF_DEVICE_INDEX&, VSSettingsSet&) override { return true; }
  bool GetVSSettings(ONVIF_DEVICE_INDEX&, VSSettingsGet&) override { return true; }
};

// Settings through an adapter's VendorVideoSettings block.
class VideoSettingsIPCamCGICmd : public VideoSettingsCGIStrategy {
 public:
  // An empty adapter (the maker's adapter is not built) answers false to both operations.
  explicit VideoSettingsIPCamCGICmd(CGIAdapterPtr adapter, const char* makerName);
  bool SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) override;
  bool GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) override;

 protected:
  virtual void BeforeSet(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
    (void)record;
    (void)settings;
  }
  virtual void BeforeGet(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) {
    (void)record;
    (void)settings;
  }

 private:
  // Connection and the adapter's current block for the host's selector; false when unreadable.
  bool ReadBlock(ONVIF_DEVICE_INDEX& record, int32_t selector);

  VendorVideoSettings block_{};
  CGIAdapterPtr adapter_;
  const char* makerName_;
};

// One strategy per maker, each with the maker's adapter.
class VideoSettingsUniviewCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsUniviewCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::Uniview), "Uniview") {}

 protected:
  // Models of the tms8800 family number their channels from 1.
  void BeforeSet(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) override;
};
class VideoSettingsTVTCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsTVTCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::TVT), "TVT") {}
};
class VideoSettingsMileSightCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsMileSightCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::Milesight), "Milesight") {}
};
class VideoSettingsAbilityCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsAbilityCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::Ability), "Ability") {}
};
class VideoSettingsRaySharpCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsRaySharpCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::RaySharp), "RaySharp") {}
};
class VideoSettingsLilinCGICmd final : public VideoSettingsIPCamCGICmd {
 public:
  VideoSettingsLilinCGICmd() : VideoSettingsIPCamCGICmd(CreateCGIAdapter(CGIMaker::Lilin), "Lilin") {}
};
