// The plug-in as the host sees it: a shared object opened with dlopen and its eight entry points.
#pragma once

#include <string>

#include "core/host/Exports.h"

class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  bool Load(const std::string& path);  // dlopen and resolve every export; false with Error() set
  void Unload();                       // dlclose; a no-op when not loaded
  const std::string& Error() const { return error_; }

  VistrelConnectFn connect = nullptr;
  VistrelDisconnectFn disconnect = nullptr;
  VistrelSetInfoFn setInfo = nullptr;
  ONVIFSetInfoFn onvifSetInfo = nullptr;
  CreateOnvifPtrFn createOnvifPtr = nullptr;
  DeleteOnvifPtrFn deleteOnvifPtr = nullptr;
  ProfileEditDlgFn profileEditDlg = nullptr;
  ReleaseDlgResFn releaseDlgRes = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};
