#include "app/OnvifMainImp.h"

#include <dlfcn.h>

#include <exception>
#include <mutex>

#include "app/DeviceController.h"
#include "app/OnvifIPCamObj.h"
#include "app/OnvifSetInfoMain.h"
#include "core/BrandTags.h"
#include "core/Logger.h"
#include "core/host/CommandIds.h"
#include "events/TopicRegistry.h"
#include "onvifclient/OnvifClient.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ptz/IPTZInfoParser.h"
#include "ui/ProfileDialogsApi.h"
#include "video/RTSP_Loader.h"

namespace {

// Built when the module is loaded, after the registry it forwards to (the constructor reaches
// the registry first), destroyed at unload before it.
OnvifMainImp g_mainApp;

}  // namespace

OnvifMainImp& GetMainApp() { return g_mainApp; }

OnvifMainImp::OnvifMainImp() {
  // Every process-wide object that the cameras' threads use is built before the application
  // object is complete, so that at unload it is destroyed only after this object's destructor
  // has ended those threads.
  platform::GetDebugSink();
  platform::Settings();
  GetDeviceController();
  GetTopicRegistry();
  GetPTZInfoParser();
  GetLogger();
  GetBrandVendorTable();
  GetRTSPLoader();
  GetOnvifSetInfoMain();
  // A failed start shows only later, as failing requests.
  onvif::Startup();
}

OnvifMainImp::~OnvifMainImp() {
  // The library is never used after it has stopped: cameras still listed go first.
  GetDeviceController().ReleaseAll();
  onvif::Shutdown();
}

int32_t OnvifMainImp::VistrelConnect(ConnectInfo* info, ConnectStatusCallback* callback, IVistrelObject** out) {
  if (info == nullptr) return -1;
  GetLogger().Logf(1, "[ONVIF_64] Connect to IP=%.*s:%d Timout=%d\n", static_cast<int>(sizeof info->host), info->host,
                   info->onvifPort, info->timeoutSeconds);
  auto record = GetDeviceController().addDevice(info, callback);
  if (!record) return -1;
  if (out != nullptr) *out = record->cameraObject.get();
  return record->index;
}

void OnvifMainImp::VistrelDisconnect(int32_t index) {
  try {
    GetDeviceController().RemoveDevice(index);
    platform::DebugPrintf("[ONVIF_64] VistrelDisconnect sucess in thread: %u\n", platform::CurrentThreadId());
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] VistrelDisconnect error\n");
  }
}

int32_t OnvifMainImp::VistrelSetInfo(int32_t command, void* record) {
  platform::DebugPrintf("[ONVIF_64] VistrelSetInfo nIndex = %d\n", command);
  if (record == nullptr) return -1;
  switch (command) {
    case CMD_VS_ENABLE_SUB_STREAM: {
      platform::OutputDebugString("[ONVIF_64] IPCamSetInfo: CMD_VS_ENABLE_SUB_STREAM\n");
      const auto* request = static_cast<const EnableSubStreamInfo*>(record);
      if (request->camera == nullptr) return -1;
      return GetOnvifSetInfoMain().EnableSubStream(*request->camera, request->value);
    }
    case IPCAM_ONVIF_GET_PROFILE_IMAGE_INFO:
      platform::OutputDebugString("[ONVIF_64] IPCamSetInfo: IPCAM_ONVIF_GET_PROFILE_IMAGE_INFO\n");
      return GetOnvifSetInfoMain().GetProfileAndImage(*static_cast<ProfileImageQuery*>(record));
    default: platform::DebugPrintf("[ONVIF_64] IPCamSetInfo:%d Command incomplete\n", command); return 0;
  }
}

int32_t OnvifMainImp::ONVIFSetInfo(int32_t command, int32_t a, int32_t b, void* output, OneOffInfo* camera) {
  platform::DebugPrintf("[ONVIF_64] ONVIFSetInfo cmdID = %d\n", command);
  OnvifSetInfoMain& queries = GetOnvifSetInfoMain();
  switch (command) {
    case ONVIF_GET_MODEL_NAME:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_MODEL_NAME\n");
      queries.GetModelName(a, b, output, camera);
      return 0;
    case ONVIF_GET_IMAGE_SETTING:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_IMAGE_SETTING\n");
      return 0;
    case ONVIF_GET_PROFILE_NAME:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_PROFILE_NAME\n");
      return queries.OnvifGetProfileName(a, b, output, camera) > 0 ? 0 : -1;
    case ONVIF_GET_VIDEO_SOURCE_NUM:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_VIDEO_SOURCE_NUM\n");
      return queries.GetVideoSourceNum(camera);
    case ONVIF_GET_PROFILE_IMAGE_INFO:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_PROFILE_IMAGE_INFO");
      if (a == 0) return -1;
      return queries.GetProfileImageInfo(a, b, output, camera);
    case ONVIF_GET_PROFILE_SPECIFIC_NAME:
      platform::OutputDebugString("[ONVIF_64] ONVIFSetInfo: ONVIF_GET_PROFILE_SPECIFIC_NAME\n");
      queries.GetProfileSpecificName(a, b, output, camera);
      return 0;
    default: platform::DebugPrintf("[ONVIF_64] ONVIFSetInfo: Default %d, function incomplete.\n", command); return 0;
  }
}

namespace {

// The dialog module, loaded beside the plug-in on the first dialog and kept for the process (the
// toolkit it starts keeps callbacks into it); null when it cannot be loaded.
const ProfileDialogsApi* ProfileDialogs() {
  static std::once_flag once;
  static const ProfileDialogsApi* api = nullptr;
  std::call_once(once, [] {
    const std::string path = platform::JoinPath(platform::GetModuleDirectory(), kDialogModuleFile);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
      platform::DebugPrintf("[ONVIF_64] Dialog module %s not loaded: %s\n", path.c_str(), dlerror());
      return;
    }
    const auto entry = reinterpret_cast<GetProfileDialogsFunction>(dlsym(module, kDialogModuleEntry));
    const ProfileDialogsApi* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != kProfileDialogsVersion) {
      platform::DebugPrintf("[ONVIF_64] Dialog module %s does not fit this plug-in\n", path.c_str());
      return;
    }
    api = table;
  });
  return api;
}

}  // namespace

int32_t OnvifMainImp::ProfileEditDlg(OneOffInfo* camera, ProfileEditResult* result) {
  platform::OutputDebugString("[ONVIF_64] OnvifMain: ProfileEditDlg\n");
  if (result == nullptr) return 0;
  // The token fields are outputs only.
  result->ok = 0;
  result->dual = 1;
  result->mainToken = nullptr;
  result->subToken = nullptr;
  if (camera == nullptr) return 0;
  try {
    // Without the dialogs or a display nothing can be shown: the call answers like a failed login,
    // before any request.
    const ProfileDialogsApi* dialogs = ProfileDialogs();
    if (dialogs == nullptr || !dialogs->startToolkit()) return 0;
    ONVIF_DEVICE_INDEX record;
    if (GetDeviceController().GetOneOffDevice(record, *camera) == 0) {
      dialogs->showConnectFail();
      return 0;
    }
    return dialogs->runProfileSelection(record, *camera, *result) ? 1 : 0;
  } catch (const std::exception& e) {
    platform::DebugPrintf("[ONVIF_64] ProfileEditDlg exception: %s\n", e.what());
    return 0;
  }
}
