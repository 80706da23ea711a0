/*
 * Turns the three positions of a host packet into an absolute move. Prepare clears what the
 * previous action left, Setting reads the packet and scales each value into the camera's own
 * range, and Finish sends the request built that way.
 */
#include "ptz/PTZAbsoluteMove.h"

#include "onvifclient/OnvifClient.h"
#include "platform/DebugOutput.h"
#include "ptz/PtzContextReads.h"

namespace {

// Packet bytes of the three 16-bit little-endian positions.
constexpr size_t kPanLow = 3, kTiltLow = 5, kZoomLow = 7;

// Low byte first: bytes 244 and 1 give 244 + 256 = 500.
uint32_t Word(const uint8_t* packet, size_t low) {
  return static_cast<uint32_t>(packet[low]) + 256U * static_cast<uint32_t>(packet[low + 1]);
}

}  // namespace

// For the range -1 to 1, value 500 gives -1 + 500 * 2 / 1000 = 0, and value 1200 gives 1.4, which
// is clamped to 1.
float PTZAbsoluteMove::MapPosition(uint32_t value, float min, float max) {
  float position = 0.0F;
  if (max - min > 0.0F) position = min + static_cast<float>(value) * (max - min) / kHostPositionSpan;
  if (position <= min) return min;
  if (position >= max) return max;
  return position;
}

std::optional<bool> PTZAbsoluteMove::Prepare() {
  platform::OutputDebugString("[ONVIF_64] PTZAbsoluteMove Prepare\n");
  request_ = onvif::AbsoluteMoveRequest{};
  rangesLoaded_ = false;
  return std::nullopt;
}

void PTZAbsoluteMove::Setting() {
  platform::OutputDebugString("[ONVIF_64] PTZAbsoluteMove Setting\n");
  ONVIF_DEVICE_INDEX& record = Record();
  // The streamed profile: the record's own token is empty when the host streams by index.
  request_.profileToken = FindProfileByToken(record);
  const auto* data = static_cast<const PTZCommandData*>(action_.data);
  if (data == nullptr || data->kind < kPtzCommandKindAbsolute || data->packet == nullptr) return;
  // The reads cover bytes 3 to 8, so the packet must hold at least nine bytes.
  const uint32_t pan = Word(data->packet, kPanLow);
  const uint32_t tilt = Word(data->packet, kTiltLow);
  const uint32_t zoom = Word(data->packet, kZoomLow);

  onvif::PtzConfigurationOptions options;
  // Ranges are cleared before the request so that a failed one cannot leave those of an earlier
  // action in use.
  panRange_ = tiltRange_ = zoomRange_ = onvif::FloatRange{};
  if (onvif::GetConfigurationOptions(record.context, CurrentPtzConfigurationToken(record), options)) {
    panRange_ = options.absolutePanX;
    tiltRange_ = options.absoluteTiltY;
    zoomRange_ = options.absoluteZoomX;
    rangesLoaded_ = true;
  }
  onvif::PtzVector& position = request_.position;
  position.hasPanTilt = true;
  position.hasZoom = true;
  position.pan = MapPosition(pan, panRange_.min, panRange_.max);
  position.tilt = MapPosition(tilt, tiltRange_.min, tiltRange_.max);
  position.zoom = MapPosition(zoom, zoomRange_.min, zoomRange_.max);
}

bool PTZAbsoluteMove::Finish() {
  platform::OutputDebugString("[ONVIF_64] PTZAbsoluteMove Finish\n");
  return onvif::AbsoluteMove(Record().context, request_);
}
