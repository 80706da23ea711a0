// The camera's Audio interface as the host sees it.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamAudio final : public IVistrelAudio {
 public:
  IPCamAudio(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamAudio() override;

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
};
