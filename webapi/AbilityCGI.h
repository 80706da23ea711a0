#pragma once
// The Ability adapter: the camera's CGI programs under "/cgi-bin/" over HTTPS with the camera's
// certificate checked, falling back to plain HTTP when the secure login fails. Every operation logs
// in afresh and sends its session id in a "Sessionid" header. Plain object, one per use.

#include <cstdint>
#include <memory>
#include <string>

#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/HttpSettings.h"
#include "webapi/ICGIAdapter.h"

// Values the camera's login expects; configuration of the plug-in, never logged.
struct AbilitySettings {
  // Sent as the login's Salt and, hex-decoded, the AES-256 key of the password encryption.
  std::string loginKey = "5e0a7d2c9b14f63e8a0d5c7b2e91f4a6d38c0b5e7a12f9d46c8e0b3a5f72d19c";
  // Hex-decoded, the CBC initialisation vector of the password encryption.
  std::string loginIv = "b7e4c19a2f5d830e6a1c4b97d2f08e53";
  // The account of a factory-new camera, used only to give it its first password.
  std::string factoryUser = "admin";
  std::string factoryPassword = "qorvt";
};

class AbilityCGI {
 public:
  explicit AbilityCGI(AbilitySettings settings = {}, webapi::HttpSettings http = {});

  // Stores the four values; a port of 0 is stored as 443.
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  // The stream capability text; needed size always, the text when it fits.
  bool GetProfileInfo(ProfileInfoBuffer* info);
  // A first account of level "Administrator" (adapter's user name, new password) on a factory-new camera.
  bool ActivateDevice(const std::string& newPassword);
  // Reads both streams' settings.
  bool GetVideoSetting(VendorVideoSettings* settings);
  // Writes the settings when they differ from the camera's.
  bool SetVideoSetting(VendorVideoSettings* settings);
  // Flip and rotation by code 0..5.
  bool SetImageOrientation(int code);
  // One sensor value (codes 0..4: brightness, contrast, colour desaturation, sharpness, gamma).
  bool GetSensorSetting(int code, int* value, int* minimum, int* maximum);
  // One sensor value, or all of them for code -1.
  bool SetSensorSetting(int code, int value);
  // Sets the camera clock to the PC's UTC time.
  bool SetDateTime();

  // The session id of a fresh login and whether it went over HTTPS.
  bool Login(std::string& sessionId, bool& https, bool factoryCredentials);
  // Base64 of the AES-256-CBC encryption of plain with the hex key and the configured IV, PKCS#7 padded.
  std::string EncryptPassword(const std::string& keyText, const std::string& plain) const;
  // The characters after the first occurrence of key up to the next line feed; empty without either.
  static std::string GetValueAfterKey(const std::string& text, const std::string& key);
  // The stream capability text of a capability-list reply.
  static std::string CapabilityText(const std::string& reply);
  // Fills the block (selector 0, one or two streams) from a settings-list reply.
  static void VideoSettingsOf(const std::string& reply, VendorVideoSettings& settings);

  const webapi::AdapterConnection& Connection() const { return connection_; }

 private:
  struct Session {
    std::string id;
    bool https = true;
  };
  // One request of an operation: "scheme://host:port/" + path, the session line when there is one.
  bool Request(const Session& session, const std::string& path, const char* verb, std::uint32_t capacity,
               std::string& reply);
  bool UpdateAccepted(const Session& session, const std::string& path, std::uint32_t capacity);
  // Logs in afresh (with the factory credentials when asked) and runs step(session); false when
  // the login fails or the step throws.
  template <typename Step>
  bool InSession(bool factoryCredentials, Step step);

  AbilitySettings settings_;
  webapi::AdapterConnection connection_;
  webapi::AdapterHttpClient client_;
};
