// H.264 access units as GStreamer buffers, turned for the host (Annex B, the parameter sets before
// each key frame) with as few copies as the buffers allow: none when the unit is ours alone and
// its memory has room in front, which the depayloader leaves when its allocation query is answered
// with AddParameterSetRoom.
#pragma once

#include <gst/gst.h>

#include "rtspclient/AvcUnits.h"

namespace rtspclient {

// Room left in front of each unit: a camera's SPS and PPS take 20 to 100 bytes.
constexpr gsize kParameterSetRoom = 256;

// answers an allocation query: memory with kParameterSetRoom bytes in front of the data
void AddParameterSetRoom(GstQuery* allocationQuery);

// Takes the unit over and gives it back in Annex B: in place when it is ours alone, else in a
// copy (what others hold of it stays as it was); a key frame gets avc's parameter sets in front,
// in the room before its data where there is enough, else in a copy of the frame. Null when its
// lengths do not add up.
GstBuffer* AnnexBUnit(GstBuffer* unit, const AvcUnits& avc);

}  // namespace rtspclient
