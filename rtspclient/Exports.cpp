// The two exports of TnvRTSP_Client.so.
#include <new>

#include "core/host/IRTSPClient.h"
#include "rtspclient/RtspClient.h"
#include "rtspclient/RtspLog.h"

// Catches everything because the caller gets a plain C symbol: a failed allocation or constructor
// reaches it as null.
extern "C" __attribute__((visibility("default"))) IRTSPClient* CreateKWB() {
  try {
    return new rtspclient::RtspClient();
  } catch (...) {
    rtspclient::RtspLog("CreateKWB failed");
    return nullptr;
  }
}

// The cast names the concrete class, so only pointers from CreateKWB belong here.
extern "C" __attribute__((visibility("default"))) void ReleaseKWB(IRTSPClient* client) {
  try {
    delete static_cast<rtspclient::RtspClient*>(client);
  } catch (...) {
    rtspclient::RtspLog("ReleaseKWB failed");
  }
}
