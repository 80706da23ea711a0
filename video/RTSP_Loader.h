// The plug-in's loader of TnvRTSP_Client.so: "<parent of the plug-in's folder>/TnvCodecLib/TnvRTSP_Client.so".
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "core/host/IRTSPClient.h"
#include "platform/DynamicLibrary.h"
#include "video/IRTSP_Loader.h"

class RTSP_Loader final : public IRTSP_Loader {
 public:
  static constexpr std::string_view kLibraryFolder = "TnvCodecLib";
  static constexpr std::string_view kLibraryName = "TnvRTSP_Client.so";

  // moduleFolder: the folder taken as the plug-in's own; empty means the folder of the module
  // that holds this code
  explicit RTSP_Loader(std::string moduleFolder = {});
  ~RTSP_Loader() = default;

  IRTSPClient* CreateClient() override;
  void ReleaseClient(IRTSPClient* client) override;
  bool Load() override;
  void Unload() override;

  // the library's full path for a plug-in folder; "" when the folder is not an absolute path
  static std::string LibraryPath(std::string_view moduleFolder);
  // loads not yet balanced by Unload
  int LoadCount();

 private:
  std::string moduleFolder_;
  std::mutex mutex_;  // camera objects are made and destroyed on several threads
  platform::DynamicLibrary library_;
  CreateKWBFn create_ = nullptr;
  ReleaseKWBFn release_ = nullptr;
  int loads_ = 0;
};

// The process-wide loader.
IRTSP_Loader& GetRTSPLoader();
