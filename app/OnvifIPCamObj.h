// The camera object the host drives: publishes the six interfaces and owns the relay.
#pragma once

#include <memory>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;
class IPCamConnection;
class IPCamVideo;
class IPCamAudio;
class IPCamPTZ;
class IPCamIOCtrl;
class IPCamMotion;

class OnvifIPCamObj final : public IVistrelObject {
 public:
  // Loads the RTSP client library, makes the camera's client and the interface objects.
  explicit OnvifIPCamObj(ONVIF_DEVICE_INDEX* record);
  ~OnvifIPCamObj() override;
  OnvifIPCamObj(const OnvifIPCamObj&) = delete;
  OnvifIPCamObj& operator=(const OnvifIPCamObj&) = delete;

  bool RegCallback(CVistrelObjectCallback* callback) override;

  IPCamCallback* Relay() const { return relay_.get(); }
  IPCamConnection* Connection() const { return connection_.get(); }
  IRTSPClient* RtspClient() const { return client_; }

 private:
  std::unique_ptr<IPCamCallback> relay_;
  std::unique_ptr<IPCamConnection> connection_;
  std::unique_ptr<IPCamVideo> video_;
  std::unique_ptr<IPCamAudio> audio_;
  std::unique_ptr<IPCamPTZ> ptz_;
  std::unique_ptr<IPCamIOCtrl> io_;
  std::unique_ptr<IPCamMotion> motion_;
  ONVIF_DEVICE_INDEX* record_;  // the record owns this object
  IRTSPClient* client_ = nullptr;
};
