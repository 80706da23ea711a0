// The eight functions the host resolves; each forwards to the application object or only logs.
#include "core/host/Exports.h"

#include <cstdlib>

#include "app/OnvifMainImp.h"
#include "platform/DebugOutput.h"

VISTREL_EXPORT int32_t VistrelConnect(ConnectInfo* info, ConnectStatusCallback* callback, IVistrelObject** out) {
  return GetMainApp().VistrelConnect(info, callback, out);
}

VISTREL_EXPORT void VistrelDisconnect(int32_t index) { GetMainApp().VistrelDisconnect(index); }

VISTREL_EXPORT int32_t VistrelSetInfo(int32_t command, void* record) {
  return GetMainApp().VistrelSetInfo(command, record);
}

VISTREL_EXPORT int32_t ONVIFSetInfo(int32_t command, int32_t a, int32_t b, void* output, OneOffInfo* camera) {
  return GetMainApp().ONVIFSetInfo(command, a, b, output, camera);
}

VISTREL_EXPORT int32_t CreateOnvifPtr() {
  platform::OutputDebugString("[ONVIF_64] CreateOnvifPtr\n");
  return 0;
}

VISTREL_EXPORT bool DeleteOnvifPtr(void*) {
  platform::OutputDebugString("[ONVIF_64] DeleteOnvifPtr\n");
  return false;
}

VISTREL_EXPORT int32_t ProfileEditDlg(OneOffInfo* camera, ProfileEditResult* result) {
  platform::OutputDebugString("[ONVIF_64] ProfileEditDlg\n");
  return GetMainApp().ProfileEditDlg(camera, result);
}

// Frees the two tokens of a dialog result. Safe on a null result, on null tokens and when
// called twice: the pointers are cleared after freeing.
VISTREL_EXPORT void ReleaseDlgRes(ProfileEditResult* result) {
  platform::OutputDebugString("[ONVIF_64] ReleaseDlgRes\n");
  if (result == nullptr) return;
  std::free(result->mainToken);
  std::free(result->subToken);
  result->mainToken = nullptr;
  result->subToken = nullptr;
}
