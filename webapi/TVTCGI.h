#pragma once
// TVT cameras through their own XML web interface: every request a POST, every answer an XML document.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host/VideoRecords.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/VendorVideoSettings.h"

class TVTCGI {
 public:
  // Illumination setting kinds (the only one the camera has).
  static constexpr std::int32_t kIlluminationKind = 5;

  // stores the target of the following requests
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // the stream capability text from the camera's stream capabilities
  bool GetProfileInfo(ProfileInfoBuffer* info);
  // the first password of a factory-new camera (at most 16 characters)
  bool ActivateDevice(const std::string& newPassword);
  // the per-stream encoder settings of the block's channel
  bool GetVideoSetting(VendorVideoSettings* settings);
  // reads the channel's settings, changes them from the block and writes them back
  bool SetVideoSetting(VendorVideoSettings* settings);
  // 0 normal, 1/2/3 rotate 90/180/270, 4 toggle mirror, 5 toggle flip
  bool SetImageOrientation(std::int32_t code);
  // starts or stops the cruise of that index (from 0)
  bool RunCruise(std::uint32_t index, bool start);
  // reads the illumination mode (0 smart, 1 white light, 2 infrared) of a channel (from 0)
  bool GetIllumination(std::int32_t kind, std::int32_t* mode, std::int32_t channel);
  // writes the illumination mode of a channel (from 0)
  bool SetIllumination(std::int32_t kind, const std::int32_t* mode, std::int32_t channel);

  // The capability text of a stream-capabilities reply; false when the reply is no XML document.
  static bool CapabilityTextOf(std::string_view reply, std::string& text);
  // Fills the block from a stream-configuration reply; false (block unchanged) when it is no XML.
  static bool StreamConfigOf(std::string_view reply, VendorVideoSettings& settings);

 private:
  bool WriteVideoSetting(VendorVideoSettings* settings);
  bool PostImageSetting(const std::string& element);

  webapi::AdapterConnection connection_;
  webapi::AdapterHttpClient client_{webapi::AdapterKind::TVT};
};
