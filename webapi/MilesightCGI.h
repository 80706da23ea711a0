#pragma once
// Milesight cameras through their own HTTP interface: CGI requests with Basic authorization over
// plain HTTP, JSON replies.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host/VideoRecords.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/VendorVideoSettings.h"

class MilesightCGI {
 public:
  // stores the target of the following requests
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // the first password of a factory-new camera (at most 32 characters), sent AES-256 encrypted
  bool ActivateDevice(const std::string& newPassword);
  // the image rotation for the maker's orientation code 0 to 5
  bool SetImageOrientation(std::int32_t code);
  // the stream capability text from the camera's frame-rate table
  bool GetProfileInfo(ProfileInfoBuffer* info);
  // the main and sub stream's encoder settings
  bool GetVideoSetting(VendorVideoSettings* settings);
  // writes the block's streams in one request
  bool SetVideoSetting(VendorVideoSettings* settings);

  // The capability text of a frame-rate reply; false when the reply is no JSON text.
  static bool CapabilityTextOf(std::string_view reply, std::string& text);
  // Fills the block from a configuration reply; false (block unchanged) without a configuration.
  static bool ConfigurationOf(std::string_view reply, VendorVideoSettings& settings);

 private:
  webapi::AdapterConnection connection_;
  webapi::AdapterHttpClient client_{webapi::AdapterKind::Milesight};
};
