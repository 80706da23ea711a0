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
#include "platform/Event.h"

class IRTSPClient;
class IPCamCallback;
struct PullThreadState;

// Bounds of the pull thread's life, each with its reason.
struct PullThreadSettings {
  // One pull-loop call every 10 s while no subscription can be made.
  std::chrono::milliseconds callInterval{10000};
  // A new thread waits this long for the previous one to end.
  std::chrono::milliseconds previousThreadWait{10000};
  // A stop cancels the request in flight; the thread ends well within this (several requests of
  // the library end within ~100 ms of a cancel). Past it the thread is left to end on its own: it
  // holds its own reference to the camera's record, so nothing it uses goes before it ends.
  std::chrono::milliseconds endWait{5000};
  // How often a stop repeats its cancel while waiting, for a request that began after the last one.
  std::chrono::milliseconds cancelRepeat{100};
};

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
  // The thread body. It touches only the shared state and the record that keep holds alive.
  static void ThreadPullEvent(const std::shared_ptr<PullThreadState>& state, DeviceRecordPtr keep);
  // True once the host has removed the camera (its connect reports nothing any more).
  bool CameraRemoved() const;

  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
  PullThreadSettings settings_;
  // The pull controller and the thread's two events, shared with the running thread.
  std::shared_ptr<PullThreadState> pull_;
  std::mutex threadMutex_;  // serialises starting and ending the thread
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
