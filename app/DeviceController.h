// The process-wide registry of connected cameras and the connect sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/DeviceRecord.h"

struct IODetailSetting;

class IDeviceController {
 public:
  virtual ~IDeviceController() = default;
  // probes, lists and returns a new camera record; empty when the probe failed
  virtual DeviceRecordPtr addDevice(const ConnectInfo* info, ConnectStatusCallback* callback) = 0;
  // the record listed under the index, or empty
  virtual DeviceRecordPtr GetDevice(int32_t index) = 0;
  // removes the camera listed under the index; nothing happens for an unknown index
  virtual void RemoveDevice(int32_t index) = 0;
  // fills a fresh, unlisted record and logs in once; 1 or 0
  virtual int32_t GetOneOffDevice(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info) = 0;
  // plain TCP connect to the device service; 0 with the socket error in the ability record
  virtual int32_t ConnectTest(ONVIF_DEVICE_INDEX* record, CameraAbility& ability) = 0;
  // writes the device service address, credentials and subscription time into a context
  virtual void SetDeviceAddress(onvif::OnvifDeviceContext& context, const ConnectInfo& info) = 0;
  // fills the capability record after a successful login; 0 only on an exception
  virtual int32_t FillCameraAbility(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) = 0;
  // the sixteen capability words; always 1
  virtual int32_t FillCameraAbilityExtra(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) = 0;
};

class DeviceController final : public IDeviceController {
 public:
  DeviceController();
  ~DeviceController() override;

  DeviceRecordPtr addDevice(const ConnectInfo* info, ConnectStatusCallback* callback) override;
  DeviceRecordPtr GetDevice(int32_t index) override;
  void RemoveDevice(int32_t index) override;
  int32_t GetOneOffDevice(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info) override;
  int32_t ConnectTest(ONVIF_DEVICE_INDEX* record, CameraAbility& ability) override;
  void SetDeviceAddress(onvif::OnvifDeviceContext& context, const ConnectInfo& info) override;
  int32_t FillCameraAbility(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) override;
  int32_t FillCameraAbilityExtra(ONVIF_DEVICE_INDEX& record, CameraAbility& ability) override;

  // Releases every listed camera, side by side, and waits (bounded) for the cameras' threads:
  // runs at unload, before the ONVIF client library stops.
  void ReleaseAll();

  // Relay outputs and inputs into the host's I/O detail record; true when the outputs were listed.
  static bool GetIOAbility(ONVIF_DEVICE_INDEX& record, IODetailSetting& detail);
  // True when a fish-eye camera dewarps in hardware (asked over its HTTP interface).
  static bool IsFishEyeHWDewarp(ONVIF_DEVICE_INDEX& record);
  // True when the model is listed as thermal in "TnvVistrelList.ini".
  static bool IsThermalModel(const std::string& model);

 private:
  int32_t NextDeviceIndex() const;  // the list lock is held by the caller
  void LockDeviceList(bool lock);
  void ThreadAddToDeviceList(DeviceRecordPtr record);
  void ThreadGetDeviceInfo(DeviceRecordPtr record);
  void RemoveFromDeviceList(int32_t index);
  void ReportStatus(ONVIF_DEVICE_INDEX& record, int32_t status, const char* label);
  // Runs work on a connect thread (one of the cameras' threads, joined at unload); false when
  // no thread could be made.
  bool StartWorker(std::function<void()> work);

  std::unordered_map<int32_t, DeviceRecordPtr> devices_;
  std::mutex DeviceListMutex;
};

DeviceController& GetDeviceController();
