// The connection interface of a camera: host commands through Extend, and the camera's event
// pull thread (started by command 376, stopped by 376 with 0 or by destruction).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"
#include "events/EventPullThread.h"
#include "platform/Event.h"

class IRTSPClient;
class IPCamCallback;

class IPCamConnection final : public IVistrelConnection {
 public:
  IPCamConnection(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamConnection() override;
  IPCamConnection(const IPCamConnection&) = delete;
  IPCamConnection& operator=(const IPCamConnection&) = delete;

  bool Extend(int32_t command, void* argument, int64_t extra) override;

  // Starts the pull thread; false when an earlier one is still running after the wait.
  bool CreatePullThread();
  // Asks the pull thread to end (and ends its request in flight); true.
  bool DeletePullThread();
  // Stops the pull thread and waits until it has ended, at most until endWait after since
  // (when the stop was first asked for); false when it still runs (it then ends on its own).
  bool EndPullThread(std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
  // True while a pull thread runs.
  bool PullThreadRunning() const;

  // The command bodies; each answers the command's result.
  bool EnableOnvifEvent2(void* argument);
  bool SetAccountInfo(void* argument);
  bool GetOnvifIPAddress(void* argument);
  bool SetOnvifIPAddress(void* argument);
  bool SetOnvifDeviceName(void* argument);
  bool GetUserList(void* argument);
  bool CreateUser(void* argument);
  bool DeleteUser(void* argument);
  bool OnvifSetUser(void* argument);
  bool PresetOperation(void* argument);
  bool GetPLXRCamInfo(void* argument);
  bool FirmwareUpgrade(void* argument, bool upload);
  bool StoreMetaStreamOnly(void* argument);
  bool StoreRtspBufferTime(void* argument);

 private:
  // True once the host has removed the camera (its connect reports nothing any more).
  bool CameraRemoved() const { return record_ == nullptr || record_->removed.load(); }

  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
  EventPullThread pull_;
  std::mutex presetMutex_;
  int32_t metaStreamOnlySet_ = 0;
  int32_t metaStreamOnlyValue_ = 0;
  int32_t rtspBufferTimeSet_ = 0;
  int32_t rtspBufferTimeValue_ = 0;
};

// The dotted IPv4 mask of a prefix length from 1 to 32; empty otherwise.
std::string PrefixToNetmask(int prefixLength);
// The number of leading one bits of a dotted mask text.
int NetmaskToPrefix(const std::string& netmask);
