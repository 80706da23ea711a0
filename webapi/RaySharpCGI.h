#pragma once
// RaySharp cameras through their JSON web interface. Every operation opens a web session: a login
// answered with HTTP Digest issues a CSRF token and a cookie, which the following requests carry;
// the operation closes the session again when it is done, on every path.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host/VideoRecords.h"
#include "platform/Clock.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/VendorVideoSettings.h"

class RaySharpCGI {
 public:
  // stores the target of the following requests
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // logs in and reads the device information; keeps the issued token and cookie (a session whose
  // device information cannot be read is closed again: false)
  bool Login();
  // closes the web session and forgets token and cookie
  bool Logout();
  // not offered by this maker: always false, nothing is sent
  bool ActivateDevice(const std::string& newPassword);
  // 0 normal, 2 rotate 180, 4 toggle horizontal mirroring, 5 toggle vertical mirroring of a channel (from 0)
  bool SetImageOrientation(std::int32_t code, std::int32_t channel);
  // the camera's date, time and zone (offset from UTC in minutes, east positive), and its daylight switch
  bool SetDateTime(const platform::SystemTime& localTime, std::int32_t offsetMinutes);
  // the main and sub stream's encoder settings of the block's channel
  bool GetVideoSetting(VendorVideoSettings* settings);
  // writes the main and the sub stream of the block; true when the camera took both
  bool SetVideoSetting(VendorVideoSettings* settings);
  // the stream capability text from the stream ranges
  bool GetProfileInfo(ProfileInfoBuffer* info);

  // The capability text of a main and a sub stream-range reply for a channel (from 0); false when
  // the main reply is no JSON text or lacks the channel.
  static bool CapabilityTextOf(std::string_view mainReply, std::string_view subReply, std::int32_t channel,
                               std::string& text);
  // The zone text of an offset: "GMT+5:30", "GMT-5:00", "GMT0:00".
  static std::string ZoneText(std::int32_t offsetMinutes);
  // The token and cookie of the last login (empty after Logout).
  const std::string& Token() const { return token_; }
  const std::string& Cookie() const { return cookie_; }

 private:
  // Logs in, runs step and logs out; false when the login fails, the step fails or it throws.
  template <typename Step>
  bool InSession(Step step);
  bool ReadSettings(VendorVideoSettings* settings);
  bool WriteSettings(VendorVideoSettings* settings);
  // Reads one stream (0 main, 1 sub), changes it from the entry and writes it back; true when the
  // camera took it.
  bool WriteStream(int index, const std::string& key, const VendorStreamEntry& entry);
  bool BuildProfileInfo(ProfileInfoBuffer* info);
  bool ChangeOrientation(std::int32_t code, std::int32_t channel);
  bool WriteDateTime(const platform::SystemTime& localTime, std::int32_t offsetMinutes);
  std::string JsonHeaders() const;
  std::string PlainHeaders() const;

  webapi::AdapterConnection connection_;
  std::string cookie_;
  std::string token_;
  webapi::AdapterHttpClient client_{webapi::AdapterKind::RaySharp};
};
