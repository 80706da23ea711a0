// What the PTZ commands read from a camera's device context: the profile to steer, the first PTZ
// node's velocity bounds, the channel's video source. Each read holds the context's field lock only
// while it copies, never across a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"

// Velocity bounds of the first PTZ node's continuous spaces.
struct VelocityBounds {
  float panMin = -1.0F;   // ContinuousPanTiltVelocitySpace XRange Min
  float panMax = 1.0F;    // its XRange Max
  float tiltMin = -1.0F;  // its YRange Min
  float tiltMax = 1.0F;   // its YRange Max
  float zoomMin = -1.0F;  // ContinuousZoomVelocitySpace XRange Min
  float zoomMax = 1.0F;   // its XRange Max
};

// The n-th element of a list, or the last when the list is shorter (a negative n counts as 0).
template <typename T>
const T* GetNthNode(const std::vector<T>& list, int32_t n) {
  if (list.empty()) return nullptr;
  const size_t index = n < 0 ? 0 : static_cast<size_t>(n);
  return &list[index < list.size() ? index : list.size() - 1];
}

// Token of the profile whose token is the record's profile token (the one the host streams), else
// of the first profile; empty without profiles.
std::string FindProfileByToken(ONVIF_DEVICE_INDEX& record);
// Token of the first profile; empty without profiles.
std::string FirstProfileToken(ONVIF_DEVICE_INDEX& record);
// PTZ configuration token of the FindProfileByToken profile, else of the first profile that has one.
std::string CurrentPtzConfigurationToken(ONVIF_DEVICE_INDEX& record);
// Bounds of the first PTZ node; without a node the generic velocity space (-1 to 1 on every axis).
VelocityBounds FirstNodeVelocityBounds(ONVIF_DEVICE_INDEX& record);
bool HasPtzNode(ONVIF_DEVICE_INDEX& record);
bool HasProfile(ONVIF_DEVICE_INDEX& record);
bool HasVideoSource(ONVIF_DEVICE_INDEX& record);
// Token of video source number channel (GetNthNode); nothing without video sources.
std::optional<std::string> ChannelVideoSourceToken(ONVIF_DEVICE_INDEX& record, int32_t channel);
// DeviceInformation Model and Manufacturer texts (copies).
std::string ModelText(ONVIF_DEVICE_INDEX& record);
std::string ManufacturerText(ONVIF_DEVICE_INDEX& record);
