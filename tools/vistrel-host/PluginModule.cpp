/*
 * Opens the shared object and fills the public function pointers from its exports, all or nothing:
 * one missing name undoes the whole load. Load begins with Unload, so an instance holds at most
 * one handle and can be loaded again.
 */
#include "tools/vistrel-host/PluginModule.h"

#include <dlfcn.h>

namespace {

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& out, std::string& error) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (out == nullptr) error = std::string("missing export ") + name;
  return out != nullptr;
}

}  // namespace

PluginModule::~PluginModule() { Unload(); }

bool PluginModule::Load(const std::string& path) {
  Unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "dlopen failed";
    return false;
  }
  // The chain stops at the first missing name, so error_ names that export. Unload leaves error_
  // alone, so it can still be read after the failure.
  bool ok = Resolve(handle_, "VistrelConnect", connect, error_) &&
            Resolve(handle_, "VistrelDisconnect", disconnect, error_) &&
            Resolve(handle_, "VistrelSetInfo", setInfo, error_) &&
            Resolve(handle_, "ONVIFSetInfo", onvifSetInfo, error_) &&
            Resolve(handle_, "CreateOnvifPtr", createOnvifPtr, error_) &&
            Resolve(handle_, "DeleteOnvifPtr", deleteOnvifPtr, error_) &&
            Resolve(handle_, "ProfileEditDlg", profileEditDlg, error_) &&
            Resolve(handle_, "ReleaseDlgRes", releaseDlgRes, error_);
  if (!ok) Unload();
  return ok;
}

// The pointers lead into the library's code, so they are cleared along with the handle.
void PluginModule::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  connect = nullptr;
  disconnect = nullptr;
  setInfo = nullptr;
  onvifSetInfo = nullptr;
  createOnvifPtr = nullptr;
  deleteOnvifPtr = nullptr;
  profileEditDlg = nullptr;
  releaseDlgRes = nullptr;
}
