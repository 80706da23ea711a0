// The dialog module's one entry point: the table of what the plug-in asks of its dialogs.
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/host/HostRecords.h"
#include "platform/DebugOutput.h"
#include "ui/ProfileDialogs.h"
#include "ui/ProfileDialogsApi.h"
#include "ui/WxToolkit.h"

namespace {

// A token the host owns until ReleaseDlgRes (which frees it with free).
char* HostCopy(const std::string& text) {
  // The extra byte holds the terminating NUL, so an empty token still becomes an allocated "" and
  // the result is null only when malloc fails.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// A std::exception thrown by the toolkit is turned into false here, because one leaving a noexcept
// function would terminate the host's process.
bool StartToolkit() noexcept {
  try {
    return StartDialogToolkit();
  } catch (const std::exception& e) {
    platform::DebugPrintf("[ONVIF_64] dialog toolkit: %s\n", e.what());
    return false;
  }
}

void ShowConnectFail() noexcept {
  RunOnDialogThread([] {
    try {
      ShowConnectFailMessage();
    } catch (const std::exception& e) {
      platform::DebugPrintf("[ONVIF_64] ProfileEditDlg message: %s\n", e.what());
    }
  });
}

bool RunProfileSelection(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info, ProfileEditResult& result) noexcept {
  ProfileTokens tokens;
  const bool shown = RunOnDialogThread([&] {
    try {
      const ProfileSelection selection = RunPreviewDialog(record, info);
      result.ok = selection.modalResult == 1 ? 1 : 0;
      result.dual = selection.dual;
      tokens = TokensOfProfileNames(record, selection.mainProfileName, selection.subProfileName);
    } catch (const std::exception& e) {
      platform::DebugPrintf("[ONVIF_64] ProfileEditDlg dialog: %s\n", e.what());
    }
  });
  if (!shown) return false;
  result.mainToken = HostCopy(tokens.main);
  result.subToken = HostCopy(tokens.sub);
  return true;
}

constexpr ProfileDialogsApi kApi{kProfileDialogsVersion, StartToolkit, ShowConnectFail, RunProfileSelection};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ProfileDialogsApi* GetProfileDialogs() { return &kApi; }
