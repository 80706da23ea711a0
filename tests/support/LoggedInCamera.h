#pragma once
// A fake camera and a device record logged in to it the way the connect worker leaves it: the connect
// record's host, port and account, the device service address, the capabilities and the device
// information. For in-process tests of the camera object's interfaces.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/DeviceRecord.h"
#include "onvifclient/OnvifClient.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace test_support {

// Starts the camera with options and fills record; a failed step fails the calling test.
inline void StartLoggedInCamera(const fakecam::Options& options, std::unique_ptr<fakecam::FakeCamera>& camera,
                                std::unique_ptr<ONVIF_DEVICE_INDEX>& record) {
  camera = std::make_unique<fakecam::FakeCamera>(options);
  ASSERT_TRUE(camera->Start());
  record = std::make_unique<ONVIF_DEVICE_INDEX>();
  std::strncpy(record->connectInfo.host, "127.0.0.1", sizeof record->connectInfo.host - 1);
  record->connectInfo.onvifPort = camera->OnvifPort();
  std::strncpy(record->connectInfo.user, options.user.c_str(), sizeof record->connectInfo.user - 1);
  std::strncpy(record->connectInfo.password, options.password.c_str(), sizeof record->connectInfo.password - 1);
  onvif::SetDeviceServiceAddress(record->context, "127.0.0.1", camera->OnvifPort(), options.user, options.password);
  ASSERT_TRUE(onvif::GetCapabilities(record->context));
  ASSERT_TRUE(onvif::GetDeviceInformation(record->context));
}

}  // namespace test_support
