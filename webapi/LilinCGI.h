#pragma once
// Lilin cameras through their CGI interface: GET requests with Basic authorization, XML replies
// for the reads and the values of a write in the URL query.

#include <string>
#include <string_view>

#include "core/host/VideoRecords.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/CGIAdapter.h"
#include "webapi/VendorVideoSettings.h"

class LilinCGI {
 public:
  // stores the target of the following requests
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // the stream capability text from the camera's resolution list
  bool GetProfileInfo(ProfileInfoBuffer* info);
  // the encoder settings of every stream
  bool GetVideoSetting(VendorVideoSettings* settings);
  // writes the block's streams in one request
  bool SetVideoSetting(VendorVideoSettings* settings);

  // The capability text of a resolution-list reply; false when the reply is no XML document.
  static bool CapabilityTextOf(std::string_view reply, std::string& text);
  // Fills the block from an encoder-information reply; false (block unchanged) when it is no XML.
  static bool EncodeInfoOf(std::string_view reply, VendorVideoSettings& settings);

 private:
  webapi::AdapterConnection connection_;
  webapi::AdapterHttpClient client_{webapi::AdapterKind::Lilin};
};

// The adapter class as the interface wrapper takes it.
using LilinCGI_ForTemplate = LilinCGI;

// The camera has no first-password activation: the wrapper answers true without a request.
template <>
struct CGIAdapterTraits<LilinCGI> {
  static constexpr bool kActivateDoesNothing = true;
  static constexpr int kPortForZero = 0;
};
