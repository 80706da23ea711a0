// The application object's face towards the exported functions.
#pragma once

#include <cstdint>

#include "core/host/HostCallbacks.h"
#include "core/host/HostInterfaces.h"
#include "core/host/HostRecords.h"

class OnvifMainInterface {
 public:
  // registry index of the new camera and its object in *out, or -1 when the probe failed
  virtual int32_t VistrelConnect(ConnectInfo* info, ConnectStatusCallback* callback, IVistrelObject** out) = 0;
  // removes the camera listed under the index; an unknown index changes nothing
  virtual void VistrelDisconnect(int32_t index) = 0;
  // one-off commands 365 and 366; -1 for a null record, 0 for unknown commands
  virtual int32_t VistrelSetInfo(int32_t command, void* record) = 0;
  // one-off queries by command id about the camera the OneOffInfo names
  virtual int32_t ONVIFSetInfo(int32_t command, int32_t a, int32_t b, void* output, OneOffInfo* camera) = 0;
  // profile selection dialog; 1 when shown, 0 when the login failed
  virtual int32_t ProfileEditDlg(OneOffInfo* camera, ProfileEditResult* result) = 0;

 protected:
  ~OnvifMainInterface() = default;
};
