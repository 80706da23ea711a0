// The camera's PTZ interface as the host sees it.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamPTZ final : public IVistrelPTZ {
 public:
  IPCamPTZ(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamPTZ() override;

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
};
