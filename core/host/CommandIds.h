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
constexpr int32_t CMD_VS_ENABLE_ONVIF_EVENT2 = 376;  // event pull thread on (enable word != 0) or off

// Relay Extend codes sent by the plug-in itself
constexpr uint32_t EXTEND_SET_HOST_CALLBACK = 9999;  // data: the host callback, or null to remove it
constexpr uint32_t EXTEND_STREAM_RESET = 9998;       // next frame is a first frame again
// The codes the RTSP client sends through Extend are declared with the client (core/host/IRTSPClient.h).

// Video interface (IVistrelVideo::Extend); the clock and factory-default ids are in ConnectionRecords.h
constexpr int32_t CMD_VS_REGET_KEYFRAME = 22;
constexpr int32_t CMD_VS_REBOOT_DEVICE = 64;
constexpr int32_t CMD_VS_REBOOT_DEVICE2 = 109;  // a second id of the same command
constexpr int32_t CMD_VS_GET_CAM_EXTRA_ATTRIBUTE = 91;
constexpr int32_t CMD_VS_SET_CAM_EXTRA_ATTRIBUTE = 92;
constexpr int32_t CMD_VS_SET_CAM_RES = 111;
constexpr int32_t CMD_VS_GET_CAM_RES = 112;
constexpr int32_t CMD_VS_GET_FISH_EYES_SETTING = 169;
constexpr int32_t CMD_VS_GET_CAM_RES2 = 174;
constexpr int32_t CMD_VS_GET_CODEC_DETAIL3 = 191;
constexpr int32_t CMD_VS_GET_ONVIF_PROFILE = 317;
constexpr int32_t CMD_VS_SET_ONVIF_PROFILE = 318;
constexpr int32_t CMD_VS_SET_VS_SETTING3 = 327;
constexpr int32_t CMD_VS_GET_VS_SETTING3 = 328;
constexpr int32_t IPCAM_GET_PROFILE_INFO2 = 335;
constexpr int32_t CMD_VS_REGET_KEYFRAME2 = 336;
constexpr int32_t CMD_VS_GET_ONVIF_PROFILE_LIST = 338;
constexpr int32_t IPCAM_CMD_GET_SNAPHOT_URL = 355;
constexpr int32_t CMD_VS_GET_ONVIF_PROFILE2 = 381;
constexpr int32_t ONVIF_GET_ROTATE = 7709;
constexpr int32_t ONVIF_SET_ROTATE = 7710;  // logged under the name of 7709
