// libFuzzer target: a camera's codec data and access unit as GStreamer buffers through the turn to
// Annex B. The first two bytes give the codec data's length and the unit's flags; the codec data
// follows, the unit is the rest.
#include <gst/gst.h>

#include <cstddef>
#include <cstdint>

#include "rtspclient/AvcBuffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = (gst_init(nullptr, nullptr), true);
  (void)initialised;
  if (size < 2) return 0;
  const std::size_t codecLength = data[0] < size - 2 ? data[0] : size - 2;
  const bool delta = (data[1] & 1) != 0;
  const bool shared = (data[1] & 2) != 0;  // another holder keeps a reference: the turn must copy
  const std::uint8_t* codec = data + 2;
  const std::uint8_t* unitBytes = codec + codecLength;
  const std::size_t unitLength = size - 2 - codecLength;

  rtspclient::AvcUnits avc;
  avc.SetCodecData(codec, codecLength);
  GstAllocationParams params;
  gst_allocation_params_init(&params);
  params.prefix = (data[1] & 4) != 0 ? rtspclient::kParameterSetRoom : 0;
  GstBuffer* unit = gst_buffer_new_allocate(nullptr, unitLength, &params);
  gst_buffer_fill(unit, 0, unitBytes, unitLength);
  if (delta) GST_BUFFER_FLAG_SET(unit, GST_BUFFER_FLAG_DELTA_UNIT);
  GstBuffer* other = shared ? gst_buffer_ref(unit) : nullptr;
  GstBuffer* turned = rtspclient::AnnexBUnit(unit, avc);
  if (turned != nullptr) {
    // A key frame carries the parameter sets in front of the unit.
    const gsize expected = unitLength + (delta ? 0 : avc.Prefix().size());
    if (gst_buffer_get_size(turned) != expected) __builtin_trap();
    gst_buffer_unref(turned);
  }
  if (other != nullptr) {
    // What the other holder has stays as it came.
    if (gst_buffer_get_size(other) != unitLength || gst_buffer_memcmp(other, 0, unitBytes, unitLength) != 0)
      __builtin_trap();
    gst_buffer_unref(other);
  }
  return 0;
}
