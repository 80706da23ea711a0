// The connection interface of a camera: host commands through Extend.
#pragma once

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamConnection final : public IVistrelConnection {
 public:
  IPCamConnection(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamConnection() override;

  bool Extend(int32_t command, void* argument, int64_t extra) override;

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
};
