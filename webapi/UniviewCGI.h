#pragma once
// The Uniview adapter: stream capability text, per-stream encoder settings and the time
// synchronisation mode over the camera's LAPI (JSON over HTTP with Digest), through the adapters'
// common HTTP request. Plain object, one per use; the video subsystem wraps it behind ICGIAdapter.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/ICGIAdapter.h"

class UniviewCGI {
 public:
  UniviewCGI() : client_(webapi::AdapterKind::Uniview) {}

  // Stores the four values unchanged (a port of 0 stays 0).
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // The stream capability text for the buffer's channel; needed size always, the text when it fits.
  bool GetProfileInfo(ProfileInfoBuffer* info);
  // Fills stream count and entries from the camera.
  bool GetVideoSetting(VendorVideoSettings* settings);
  // Edits the camera's stream settings to match the block; may change the sensor video mode.
  bool SetVideoSetting(VendorVideoSettings* settings);
  // Puts the time synchronisation mode 5 (the clock is set by hand).
  bool SetTimeSyncMode();
  // True when the camera answers the channel detail query with "Succeed".
  bool CheckChannelDetailInfos();

  // The stream capability text of a capabilities reply; false when the reply carries no data.
  static bool CapabilityTextOf(std::string_view reply, std::string& text);
  // Fills the block's switched-on streams from a stream details reply; false (block unchanged) when
  // the reply lists no streams.
  static bool StreamSettingsOf(std::string_view reply, VendorVideoSettings& settings);

  // One LAPI exchange through the adapters' common request (see AdapterHttpClient).
  bool SendHttpRequest(const std::string& url, const std::string& verb, const std::string& user,
                       const std::string& password, const void* body, std::uint32_t bodyLength,
                       std::unique_ptr<char[]>& reply, std::uint32_t& replySize, const std::string& extra,
                       std::string& replyHeaders, const std::string& extra2);

  const webapi::AdapterConnection& Connection() const { return connection_; }

 private:
  // A request on this object's camera: url built from format with the channel; reply text out.
  bool Request(const char* format, int channel, const char* verb, const std::string& body, std::uint32_t capacity,
               std::string& reply);
  // The channel of the block's selector (1 falls back to 0 on cameras without channel details).
  int ChannelOf(const VendorVideoSettings& settings);

  webapi::AdapterConnection connection_;
  webapi::AdapterHttpClient client_;
};

// The name the video subsystem's adapter wrapper uses for this adapter.
using UniviewCGI_ForTemplate = UniviewCGI;
