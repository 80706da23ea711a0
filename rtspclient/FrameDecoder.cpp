/*
 * Turns compressed access units into raw pictures through a private GStreamer pipeline: appsrc,
 * parser, decoder, converter, appsink. The constructor builds and starts it, Push feeds one end
 * and Next takes pictures from the other, while the decoding runs on the pipeline's own threads. A
 * null pipeline_ marks a decoder that never started, and Push and Next then do nothing.
 */
#include "rtspclient/FrameDecoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <array>
#include <string>

#include "core/host/EventRecords.h"
#include "rtspclient/RtspLog.h"

namespace rtspclient {

namespace {

// Parser and decoder per codec.
struct DecoderRecipe {
  uint32_t codec;
  const char* elements;
};
constexpr std::array kDecoders = {
    DecoderRecipe{kVideoCodecH264, "h264parse ! avdec_h264"},
    DecoderRecipe{kVideoCodecH265, "h265parse ! avdec_h265"},
    DecoderRecipe{kVideoCodecMJPEG, "jpegparse ! avdec_mjpeg"},
    DecoderRecipe{kVideoCodecMPEG4, "mpeg4videoparse ! avdec_mpeg4"},
};

// Access units waiting for the decoder; beyond this the oldest are dropped (a slow host).
constexpr guint64 kMaxQueuedBytes = 16ull * 1024 * 1024;
// Decoder threads: one is enough for pictures the host asks for one at a time.
constexpr int kDecoderThreads = 1;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;

}  // namespace

FrameDecoder::FrameDecoder(uint32_t codec, GstCaps* inputCaps, bool yuy2) : yuy2_(yuy2) {
  const DecoderRecipe* recipe = nullptr;
  for (const auto& entry : kDecoders) {
    if (entry.codec == codec) recipe = &entry;
  }
  if (recipe == nullptr || inputCaps == nullptr) return;
  // max-threads lands on the last element of the recipe, so each recipe must end with its decoder.
  // The sink holds one picture and replaces it when a newer one comes; sync=false hands it out
  // without waiting for its presentation time.
  const std::string description = std::string("appsrc name=units is-live=true format=time ! ") + recipe->elements +
                                  " max-threads=" + std::to_string(kDecoderThreads) +
                                  " ! videoconvert ! video/x-raw,format=" + (yuy2 ? "YUY2" : "BGR") +
                                  " ! appsink name=pictures sync=false max-buffers=1 drop=true";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error != nullptr) {
    RtspLog(std::string("decoder cannot be built: ") + error->message);
    g_error_free(error);
    // gst_parse_launch can return a partly built pipeline together with an error, so both are
    // released.
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return;
  }
  source_ = gst_bin_get_by_name(GST_BIN(pipeline), "units");
  sink_ = gst_bin_get_by_name(GST_BIN(pipeline), "pictures");
  gst_app_src_set_caps(GST_APP_SRC(source_), inputCaps);
  gst_app_src_set_max_bytes(GST_APP_SRC(source_), kMaxQueuedBytes);
  // The byte limit alone does not discard anything; this makes appsrc drop its oldest units once
  // the limit is reached.
  gst_util_set_object_arg(G_OBJECT(source_), "leaky-type", "downstream");
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    RtspLog("decoder cannot start");
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(source_);
    gst_object_unref(sink_);
    gst_object_unref(pipeline);
    source_ = sink_ = nullptr;
    return;
  }
  // Set last, so that Ready holds only for a started pipeline and the destructor does not release
  // again what a failed start released.
  pipeline_ = pipeline;
}

FrameDecoder::~FrameDecoder() {
  if (pipeline_ == nullptr) return;
  // The NULL state stops the streaming threads, which must happen before the last references go.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(source_);
  gst_object_unref(sink_);
  gst_object_unref(pipeline_);
}

void FrameDecoder::Push(GstBuffer* unit) {
  if (pipeline_ == nullptr) return;
  // appsrc takes over the reference it is given, so an extra one is made and the caller keeps its
  // own.
  gst_app_src_push_buffer(GST_APP_SRC(source_), gst_buffer_ref(unit));
}

bool FrameDecoder::Next(std::chrono::milliseconds bound, const std::function<void(const DecodedPicture&)>& visitor) {
  if (pipeline_ == nullptr) return false;
  // 40 ms becomes 40000000 ns. The type is unsigned, so the bound must not be negative.
  const GstClockTime wait = static_cast<GstClockTime>(std::chrono::nanoseconds(bound).count());
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), wait);
  if (sample == nullptr) return false;
  bool shown = false;
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    DecodedPicture picture{};
    picture.yuy2 = yuy2_;
    picture.width = static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(&info));
    picture.height = static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
    // Rows may be padded: a BGR picture 322 pixels wide has 966 bytes of pixels but a stride of
    // 968.
    picture.stride = static_cast<uint32_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    picture.data = map.data;
    picture.length = map.size;
    picture.timestampUs = GST_BUFFER_PTS_IS_VALID(buffer)
                              ? static_cast<int64_t>(GST_BUFFER_PTS(buffer)) / kNanosecondsPerMicrosecond
                              : -1;
    visitor(picture);
    gst_buffer_unmap(buffer, &map);
    shown = true;
  }
  gst_sample_unref(sample);
  return shown;
}

}  // namespace rtspclient
