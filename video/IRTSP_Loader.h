// Finds, loads and unloads the RTSP client library and makes and frees its client objects.
#pragma once

class IRTSPClient;

class IRTSP_Loader {
 public:
  // a new client from the loaded library's CreateKWB; null when none can be made
  virtual IRTSPClient* CreateClient() = 0;
  // hands the client to the library's ReleaseKWB
  virtual void ReleaseClient(IRTSPClient* client) = 0;
  // loads the library from TnvCodecLib beside the plug-in's folder (one more load each call)
  virtual bool Load() = 0;
  // balances one Load
  virtual void Unload() = 0;

 protected:
  ~IRTSP_Loader() = default;
};
