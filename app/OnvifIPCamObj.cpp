/*
 * Builds one camera's set of interface objects and tears it down again. All parts share the RTSP
 * client, the relay and the camera record, so the relay is made first and destroyed last. The raw
 * pointers published to the host only borrow the objects and are valid no longer than this object.
 */
#include "app/OnvifIPCamObj.h"

#include "app/IPCamConnection.h"
#include "audio/IPCamAudio.h"
#include "core/IPCamCallback.h"
#include "core/host/CommandIds.h"
#include "events/IPCamIOCtrl.h"
#include "events/IPCamMotion.h"
#include "platform/DebugOutput.h"
#include "ptz/IPCamPTZ.h"
#include "video/IPCamVideo.h"
#include "video/RTSP_Loader.h"

OnvifIPCamObj::OnvifIPCamObj(ONVIF_DEVICE_INDEX* record) : record_(record) {
  IRTSP_Loader& loader = GetRTSPLoader();
  // If the library can't be loaded the client stays null, and the parts are still created with it.
  if (loader.Load()) client_ = loader.CreateClient();
  // Members are unique pointers: when a creation throws, the ones already made are destroyed.
  relay_ = std::make_unique<IPCamCallback>(client_, record_);
  connection_ = std::make_unique<IPCamConnection>(client_, relay_.get(), record_);
  video_ = std::make_unique<IPCamVideo>(client_, relay_.get(), record_);
  audio_ = std::make_unique<IPCamAudio>(client_, relay_.get(), record_);
  motion_ = std::make_unique<IPCamMotion>(client_, relay_.get(), record_);
  ptz_ = std::make_unique<IPCamPTZ>(client_, relay_.get(), record_);
  io_ = std::make_unique<IPCamIOCtrl>(client_, relay_.get(), record_);
  relay = relay_.get();
  connection = connection_.get();
  video = video_.get();
  audio = audio_.get();
  io = io_.get();
  motion = motion_.get();
  ptz = ptz_.get();
}

OnvifIPCamObj::~OnvifIPCamObj() {
  motion_.reset();
  io_.reset();
  ptz_.reset();
  audio_.reset();
  video_.reset();       // stops a running stream and releases the RTSP client
  connection_.reset();  // ends the event pull thread
  relay_.reset();
}

bool OnvifIPCamObj::RegCallback(CVistrelObjectCallback* callback) {
  platform::OutputDebugString("[ONVIF_64] OnvifIPCamObj: RegCallback\n");
  if (callback == nullptr) return false;
  // The callback goes to the relay, which the parts already hold, so they needn't be told about
  // it.
  relay_->Extend(EXTEND_SET_HOST_CALLBACK, callback, 0);
  return true;
}
