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
  bool loaded = loads_ > 0;
  if (!loaded && !path.empty() && path.size() <= kMaxLibraryPath) loaded = library_.Open(path);
  if (!loaded) {
    platform::OutputDebugString("[ONVIF_64] OnvifMainInterface load rtsp dll failed\n");
    return false;
  }
  ++loads_;
  platform::OutputDebugString("[ONVIF_64] OnvifMainInterface load rtsp dll sucess\n");
  return true;
}

void RTSP_Loader::Unload() {
  std::lock_guard lock(mutex_);
  if (loads_ == 0) return;
  // The library is linked to stay resident; closing only ends our use of the handle.
  if (--loads_ == 0) library_.Close();
}

IRTSPClient* RTSP_Loader::CreateClient() {
  std::lock_guard lock(mutex_);
  if (loads_ == 0) return nullptr;
  auto create = reinterpret_cast<CreateKWBFn>(library_.Symbol(kCreateKWBName));
  return create != nullptr ? create() : nullptr;
}

void RTSP_Loader::ReleaseClient(IRTSPClient* client) {
  if (client == nullptr) return;
  std::lock_guard lock(mutex_);
  if (loads_ == 0) return;
  auto release = reinterpret_cast<ReleaseKWBFn>(library_.Symbol(kReleaseKWBName));
  if (release != nullptr) release(client);
}

int RTSP_Loader::LoadCount() {
  std::lock_guard lock(mutex_);
  return loads_;
}

IRTSP_Loader& GetRTSPLoader() {
  static RTSP_Loader loader;
  return loader;
}
