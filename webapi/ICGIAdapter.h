// The interface through which the video subsystem uses a camera maker's web-API adapter.
// It declares no destructor: an adapter's owner destroys it as its concrete CGIAdapter<T>.
#pragma once

#include <string>

#include "core/host/VideoRecords.h"
#include "webapi/VendorVideoSettings.h"

class ICGIAdapter {
 public:
  // stores the target of the following requests
  virtual void SetConnection(const std::string& host, int port, const std::string& user,
                             const std::string& password) = 0;
  // writes the stream capability text into the record's buffer and its needed size
  virtual bool GetProfileInfo(ProfileInfoBuffer* info) = 0;
  // sets the first password of a factory-new camera
  virtual bool ActivateDevice(const std::string& newPassword) = 0;
  // reads the camera's per-stream encoder settings; the channel selector is given in the block
  virtual bool GetVideoSetting(VendorVideoSettings* settings) = 0;
  // writes the block's settings to the camera
  virtual bool SetVideoSetting(VendorVideoSettings* settings) = 0;
};
