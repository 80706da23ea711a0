#pragma once
// The dialogs live in a module of their own, "ONVIF_64_dialogs.so" beside the plug-in, which the
// plug-in loads the first time a dialog is to be shown: the toolkit and the many libraries under it
// are neither loaded nor started with the plug-in.

#include <cstdint>

struct ONVIF_DEVICE_INDEX;
struct OneOffInfo;
struct ProfileEditResult;

inline constexpr const char* kDialogModuleFile = "ONVIF_64_dialogs.so";
inline constexpr const char* kDialogModuleEntry = "GetProfileDialogs";  // returns the table below
inline constexpr int32_t kProfileDialogsVersion = 2;                    // raised whenever the table changes

struct ProfileDialogsApi {
  int32_t version;  // kProfileDialogsVersion of the module
  // Starts the toolkit (on a thread of its own, once); false without a display or when it cannot start.
  bool (*startToolkit)();
  // The two calls below run their dialog on the toolkit's thread and return when it has closed.
  // The login-failure message box ("IDS_CONNECT_FAIL").
  void (*showConnectFail)();
  // Runs the profile selection dialog on the logged-in one-off record and fills the result's OK flag,
  // dual field and both tokens (allocated with malloc, never null); false, with the result untouched,
  // when the toolkit stopped before the dialog could be shown.
  bool (*runProfileSelection)(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info, ProfileEditResult& result);
};

using GetProfileDialogsFunction = const ProfileDialogsApi* (*)();
