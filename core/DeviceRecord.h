// The plug-in's per-camera device record. Shared (std::shared_ptr) between the registry and the
// threads that work on the camera; destroyed when the last holder lets go.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FishEyeSlot.h"
#include "core/host/EventRecords.h"
#include "core/host/HostCallbacks.h"
#include "core/host/HostRecords.h"
#include "onvifclient/OnvifClient.h"

class IVistrelObject;

constexpr int kMaxHardwareAddresses = 4;  // network interfaces whose addresses are kept
constexpr size_t kHardwareAddressTextSize = 100;
constexpr int kMaxEventChannels = 100;       // input and relay state slots by number
constexpr int kMaxRelayOutputs = 16;         // relay outputs the host records have room for
constexpr size_t kImagingOptionsSize = 184;  // imaging GetOptions block of the first video source

// Listed records are owned through shared pointers; a thread that may outlive its camera's
// removal (the event pull thread) takes its own reference from the record.
struct ONVIF_DEVICE_INDEX : std::enable_shared_from_this<ONVIF_DEVICE_INDEX> {
  ONVIF_DEVICE_INDEX();
  ~ONVIF_DEVICE_INDEX();
  ONVIF_DEVICE_INDEX(const ONVIF_DEVICE_INDEX&) = delete;
  ONVIF_DEVICE_INDEX& operator=(const ONVIF_DEVICE_INDEX&) = delete;

  std::atomic<int32_t> index{-1};                // registry index; -1 until listed
  std::string profileToken;                      // profile to stream, from the connect record
  onvif::OnvifDeviceContext context;             // the ONVIF client library's per-camera context
  ConnectInfo connectInfo{};                     // copy of the host's record (zero in one-off records)
  uint8_t media2InUse = 0;                       // 1 when the media refresh found media2 profiles
  uint8_t audio = 0;                             // 1 when CameraAbility reported audio
  onvif::ImagingOptions imagingOptions;          // last imaging GetOptions of the first video source
  std::vector<onvif::RelayOutput> relayOutputs;  // GetRelayOutputs
  std::atomic<int> probeSocket{-1};              // reachability probe socket; -1 when none
  std::atomic<ConnectStatusCallback*> connectStatusCallback{nullptr};  // null for one-off and removed records
  std::atomic<bool> removed{false};                                    // the host has disconnected the camera
  std::unique_ptr<IVistrelObject> cameraObject;                        // the camera object, made after registration
  OneOffInfo oneOffInfo{};                                             // copy of the host's record in one-off queries
  uint8_t hardwareAddresses[kMaxHardwareAddresses][6] = {};
  char hardwareAddressTexts[kMaxHardwareAddresses][kHardwareAddressTextSize] = {};
  std::string hostName;  // GetHostname
  int32_t inputStates[kMaxEventChannels] = {};
  int32_t relayOutputStates[kMaxEventChannels] = {};
  // 1 once an event carried the entry's state to the host: a fresh subscription's "Initialized"
  // state that equals it is not sent again.
  uint8_t inputStateSent[kMaxEventChannels] = {};
  uint8_t relayOutputStateSent[kMaxEventChannels] = {};
  int32_t inputCount = 0;
  int32_t relayOutputCount = 0;          // at most kMaxRelayOutputs
  uint8_t hardwareDewarp = 0;            // fish-eye camera dewarps in hardware
  FishEyeSlot fishEye;                   // the lens record of the stream's fish-eye information
  std::atomic<uint8_t> metadataGate{0};  // 1 while a live stream runs
  int32_t strictModeSet = 0;
  int32_t strictModeValue = 0;

  // The brand tag: the Manufacturer text of the device information.
  const std::string& BrandTag() const { return context.deviceInfo.manufacturer; }
  // The connect record's host camera number.
  uint32_t CameraNumber() const { return connectInfo.cameraNumber; }
};

using DeviceRecordPtr = std::shared_ptr<ONVIF_DEVICE_INDEX>;
