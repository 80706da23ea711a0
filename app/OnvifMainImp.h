// The process-wide application object: owns the start and stop of the ONVIF client library and
// forwards the exported functions to the registry and the one-off queries.
#pragma once

#include "app/OnvifMainInterface.h"

class OnvifMainImp final : public OnvifMainInterface {
 public:
  OnvifMainImp();   // starts the ONVIF client library for the process
  ~OnvifMainImp();  // releases the cameras still listed, then stops the library

  int32_t VistrelConnect(ConnectInfo* info, ConnectStatusCallback* callback, IVistrelObject** out) override;
  void VistrelDisconnect(int32_t index) override;
  int32_t VistrelSetInfo(int32_t command, void* record) override;
  int32_t ONVIFSetInfo(int32_t command, int32_t a, int32_t b, void* output, OneOffInfo* camera) override;
  int32_t ProfileEditDlg(OneOffInfo* camera, ProfileEditResult* result) override;
};

OnvifMainImp& GetMainApp();
