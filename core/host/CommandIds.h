// Command ids of the host's vocabulary.
#pragma once

#include <cstdint>

// VistrelSetInfo
constexpr int32_t CMD_VS_ENABLE_SUB_STREAM = 365;
constexpr int32_t IPCAM_ONVIF_GET_PROFILE_IMAGE_INFO = 366;

// ONVIFSetInfo
constexpr int32_t ONVIF_GET_MODEL_NAME = 1;
constexpr int32_t ONVIF_GET_IMAGE_SETTING = 2;
constexpr int32_t ONVIF_GET_PROFILE_NAME = 4;
constexpr int32_t ONVIF_GET_VIDEO_SOURCE_NUM = 5;
constexpr int32_t ONVIF_GET_PROFILE_IMAGE_INFO = 7;
constexpr int32_t ONVIF_GET_PROFILE_SPECIFIC_NAME = 8;

// Connection interface
constexpr int32_t CMD_VS_ENABLE_ONVIF_EVENT2 = 376;   // event pull thread on (enable word != 0) or off

// Relay Extend codes sent by the plug-in itself
constexpr uint32_t EXTEND_SET_HOST_CALLBACK = 9999;   // data: the host callback, or null to remove it
constexpr uint32_t EXTEND_STREAM_RESET = 9998;        // next frame is a first frame again
// The codes the RTSP client sends through Extend are declared with the client (rtspclient/IRTSPClient.h).
