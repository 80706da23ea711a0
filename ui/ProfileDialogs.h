#pragma once
// What the profile dialog export needs of the dialogs: the toolkit, the login-failure message, the
// modal profile selection, and the mapping of the chosen profile names to tokens.

#include <cstdint>
#include <string>

#include "core/DeviceRecord.h"

// The outcome of the profile selection dialog.
struct ProfileSelection {
  int modalResult = 0;  // 1 OK, 2 Cancel
  int32_t dual = 1;
  std::string mainProfileName;
  std::string subProfileName;
};

// Shows the language table's "IDS_CONNECT_FAIL" text in a modal message box with an OK button.
void ShowConnectFailMessage();
// Runs the profile selection dialog on the logged-in one-off record.
ProfileSelection RunPreviewDialog(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info);

struct ProfileTokens {
  std::string main, sub;  // empty when no profile of the list has the name
};
// The tokens of the chosen names in the list the dialog showed (media2 when the record uses it):
// the last profile of a name wins, and a profile of the main name never sets the sub token.
ProfileTokens TokensOfProfileNames(const ONVIF_DEVICE_INDEX& record, const std::string& mainName,
                                   const std::string& subName);
