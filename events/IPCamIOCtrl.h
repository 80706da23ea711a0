// The camera's I/O interface: relay status words, switching a relay, and the relays' settings.
#pragma once

#include <cstdint>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamIOCtrl final : public IVistrelIOCtrl {
 public:
  IPCamIOCtrl(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamIOCtrl() override;

  bool Extend(int32_t command, void* argument, int64_t extra) override;
  bool GetIOStatus(int32_t channel, uint32_t* first, uint32_t* second) override;
  bool SetOutput(int32_t relay, bool on, int64_t extra) override;
  bool GetIODetailSetting(void* setting, int32_t, int64_t) override;
  bool SetIODetailSetting(void* setting, int32_t index, int64_t) override;

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
  int32_t inputCount_ = 0;  // counts last reported by GetIODetailSetting
  int32_t relayCount_ = 0;
};
