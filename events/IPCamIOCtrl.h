// The camera's IOCtrl interface as the host sees it.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamIOCtrl final : public IVistrelIOCtrl {
 public:
  IPCamIOCtrl(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamIOCtrl() override;

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
};
