#include "rtspclient/AvcBuffers.h"

#include <cstdint>
#include <vector>

namespace rtspclient {

namespace {

// Writes the parameter sets into the room the unit's memory has in front of it; false, with the
// unit unchanged, when there is not room enough or the memory is not the unit's alone.
bool PrefixInPlace(GstBuffer* unit, const std::vector<uint8_t>& prefix) {
  if (gst_buffer_n_memory(unit) != 1) return false;
  GstMemory* memory = gst_buffer_peek_memory(unit, 0);
  gsize room = 0;
  gst_memory_get_sizes(memory, &room, nullptr);
  if (room < prefix.size() || !gst_memory_is_writable(memory)) return false;
  const auto length = static_cast<gssize>(prefix.size());
  gst_buffer_resize(unit, -length, static_cast<gssize>(gst_buffer_get_size(unit)) + length);
  gst_buffer_fill(unit, 0, prefix.data(), prefix.size());
  return true;
}

}  // namespace

void AddParameterSetRoom(GstQuery* allocationQuery) {
  GstAllocationParams params;
  gst_allocation_params_init(&params);
  params.prefix = kParameterSetRoom;
  gst_query_add_allocation_param(allocationQuery, nullptr, &params);
}

GstBuffer* AnnexBUnit(GstBuffer* unit, const AvcUnits& avc) {
  const bool keyFrame = !GST_BUFFER_FLAG_IS_SET(unit, GST_BUFFER_FLAG_DELTA_UNIT);
  GstBuffer* turned = gst_buffer_make_writable(unit);
  GstMapInfo map;
  if (!gst_buffer_map(turned, &map, GST_MAP_READWRITE)) {
    gst_buffer_unref(turned);
    return nullptr;
  }
  const bool ok = avc.ToAnnexB(map.data, map.size);
  gst_buffer_unmap(turned, &map);
  if (!ok) {
    gst_buffer_unref(turned);
    return nullptr;
  }
  if (!keyFrame || avc.Prefix().empty() || PrefixInPlace(turned, avc.Prefix())) return turned;
  GstBuffer* sets = gst_buffer_new_allocate(nullptr, avc.Prefix().size(), nullptr);
  gst_buffer_fill(sets, 0, avc.Prefix().data(), avc.Prefix().size());
  gst_buffer_copy_into(sets, turned,
                       static_cast<GstBufferCopyFlags>(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0,
                       static_cast<gsize>(-1));
  return gst_buffer_append(sets, turned);
}

}  // namespace rtspclient
