/*
 * Copies single facts out of the camera's ONVIF lists while its context is locked, so callers hold
 * strings and numbers rather than pointers into vectors that may change. The profile choice sits
 * in one helper that locks nothing itself; its callers take the lock first and keep it for as long
 * as they use the pointer. Empty lists give neutral answers: an empty string, default bounds,
 * false or nullopt.
 */
#include "ptz/PtzContextReads.h"

namespace {

const onvif::MediaProfile* ProfileOfToken(const std::vector<onvif::MediaProfile>& profiles, const std::string& token) {
  for (const auto& profile : profiles)
    if (!token.empty() && profile.token == token) return &profile;
  // An empty or unknown token falls back to the first profile: with profiles A and B, token C
  // yields A.
  return profiles.empty() ? nullptr : &profiles.front();
}

}  // namespace

std::string FindProfileByToken(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  const onvif::MediaProfile* profile = ProfileOfToken(record.context.profiles, record.profileToken);
  return profile != nullptr ? profile->token : std::string();
}

std::string FirstProfileToken(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return record.context.profiles.empty() ? std::string() : record.context.profiles.front().token;
}

std::string CurrentPtzConfigurationToken(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  const onvif::MediaProfile* chosen = ProfileOfToken(record.context.profiles, record.profileToken);
  if (chosen != nullptr && chosen->ptz) return chosen->ptz->token;
  for (const auto& profile : record.context.profiles)
    if (profile.ptz) return profile.ptz->token;
  return {};
}

VelocityBounds FirstNodeVelocityBounds(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  VelocityBounds bounds;
  if (record.context.ptzNodes.empty()) return bounds;
  // A reference is enough here, as the lock outlives the six copies below.
  const onvif::PtzNode& node = record.context.ptzNodes.front();
  bounds.panMin = node.continuousPanX.min;
  bounds.panMax = node.continuousPanX.max;
  bounds.tiltMin = node.continuousTiltY.min;
  bounds.tiltMax = node.continuousTiltY.max;
  bounds.zoomMin = node.continuousZoomX.min;
  bounds.zoomMax = node.continuousZoomX.max;
  return bounds;
}

bool HasPtzNode(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return !record.context.ptzNodes.empty();
}

bool HasProfile(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return !record.context.profiles.empty();
}

bool HasVideoSource(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return !record.context.videoSources.empty();
}

std::optional<std::string> ChannelVideoSourceToken(ONVIF_DEVICE_INDEX& record, int32_t channel) {
  auto lock = onvif::LockContext(record.context);
  // With two sources, channel 0 gives the first, 1 the second and 5 again the second; the pointer
  // is good only under the lock, so the token is copied.
  const onvif::VideoSource* source = GetNthNode(record.context.videoSources, channel);
  if (source == nullptr) return std::nullopt;
  return source->token;
}

std::string ModelText(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return record.context.deviceInfo.model;
}

std::string ManufacturerText(ONVIF_DEVICE_INDEX& record) {
  auto lock = onvif::LockContext(record.context);
  return record.context.deviceInfo.manufacturer;
}
