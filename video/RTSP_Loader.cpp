#include "video/RTSP_Loader.h"

#include <climits>

#include "platform/DebugOutput.h"
#include "platform/Paths.h"

namespace {
// Longest library path we try to load (the system's own limit).
constexpr size_t kMaxLibraryPath = PATH_MAX;
}  // namespace

RTSP_Loader::RTSP_Loader(std::string moduleFolder) : moduleFolder_(std::move(moduleFolder)) {}

std::string RTSP_Loader::LibraryPath(std::string_view moduleFolder) {
  // A plug-in folder that is not absolute would make a path relative to the working folder.
  if (moduleFolder.empty() || moduleFolder.front() != '/') return {};
  while (moduleFolder.size() > 1 && (moduleFolder.back() == '/' || moduleFolder.back() == '\\')) {
    moduleFolder.remove_suffix(1);
  }
  const size_t cut = moduleFolder.find_last_of("/\\");
  const std::string_view parent = moduleFolder.substr(0, cut == std::string_view::npos ? 0 : cut);
  std::string path(parent);
  path.append("/").append(kLibraryFolder).append("/").append(kLibraryName);
  return path;
}

bool RTSP_Loader::Load() {
  platform::OutputDebugString("[ONVIF_64] RTSP_Loader is loading\n");
  const std::string folder = moduleFolder_.empty() ? platform::GetModuleDirectory() : moduleFolder_;
  const std::string path = LibraryPath(folder);
  platform::DebugPrintf("[ONVIF_64] OnvifMainInterface load rtsp dir: %s\n", path.c_str());
  std::lock_guard lock(mutex_);
  bool loaded = library_.IsOpen();
  if (!loaded && !path.empty() && path.size() <= kMaxLibraryPath && library_.Open(path)) {
    // Looked up once: a camera object may be released on a connect thread while the plug-in
    // itself is being unloaded, when the dynamic loader's lock is held by the unloading thread.
    create_ = reinterpret_cast<CreateKWBFn>(library_.Symbol(kCreateKWBName));
    release_ = reinterpret_cast<ReleaseKWBFn>(library_.Symbol(kReleaseKWBName));
    loaded = true;
  }
  if (!loaded) {
    platform::OutputDebugString("[ONVIF_64] OnvifMainInterface load rtsp dll failed\n");
    return false;
  }
  ++loads_;
  platform::OutputDebugString("[ONVIF_64] OnvifMainInterface load rtsp dll sucess\n");
  return true;
}

// The library is linked to stay resident, so the handle stays open for the loader's life: closing
// it from a camera's thread during the plug-in's own unload would wait on the dynamic loader.
// A client is made or released only while loads are held.
void RTSP_Loader::Unload() {
  std::lock_guard lock(mutex_);
  if (loads_ > 0) --loads_;
}

IRTSPClient* RTSP_Loader::CreateClient() {
  std::lock_guard lock(mutex_);
  if (loads_ == 0 || create_ == nullptr) return nullptr;
  return create_();
}

void RTSP_Loader::ReleaseClient(IRTSPClient* client) {
  if (client == nullptr) return;
  std::lock_guard lock(mutex_);
  if (loads_ == 0 || release_ == nullptr) return;
  release_(client);
}

int RTSP_Loader::LoadCount() {
  std::lock_guard lock(mutex_);
  return loads_;
}

IRTSP_Loader& GetRTSPLoader() {
  static RTSP_Loader loader;
  return loader;
}
