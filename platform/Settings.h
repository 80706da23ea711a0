#pragma once
// The one place that reads the environment: folders that Windows would have given the plug-in.

#include <string>

namespace platform {

struct PlatformSettings {
  // VISTREL_WINDOWS_DIR, default $HOME/.vistrel/windows: INI files named without a folder live here,
  // as they would in the Windows folder.
  std::string windowsDirectory;
  // VISTREL_TEMP_DIR, default $TMPDIR or /tmp: where temporary files such as snapshots go.
  std::string tempDirectory;
  // VISTREL_VERIFY_CAMERA_CERTIFICATES=1 makes ONVIF over HTTPS (port 443) verify the camera's
  // certificate against the system's trust store. Default off: cameras serve self-signed
  // certificates and the host's records carry no trust anchor for them.
  bool verifyCameraCertificates = false;
  // LC_ALL, else LC_MESSAGES, else LANG ("fr_FR.UTF-8"): the user-interface language that Windows
  // would report as the system default language ("" reads as US English).
  std::string localeName{};
};

const PlatformSettings& Settings();                // read from the environment on first use
void OverrideSettings(PlatformSettings settings);  // tests point the folders elsewhere

}  // namespace platform
