#include "video/IPCamVideo.h"

#include "rtspclient/IRTSPClient.h"
#include "video/RTSP_Loader.h"

IPCamVideo::IPCamVideo(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

// The video object owns the camera's RTSP client: it stops a running stream, frees the client
// and balances the loader's load.
IPCamVideo::~IPCamVideo() {
  if (client_ == nullptr) return;
  if (record_->metadataGate.load() != 0) {
    client_->RTSP_Stop();
    record_->metadataGate = 0;
  }
  IRTSP_Loader& loader = GetRTSPLoader();
  loader.ReleaseClient(client_);
  loader.Unload();
}
