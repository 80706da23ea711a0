// Decodes the access units of one video stream with the avdec decoders into BGR or YUY2 pictures.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace rtspclient {

// One decoded picture; memory valid during the call.
struct DecodedPicture {
  bool yuy2;  // else 24-bit BGR
  uint32_t width;
  uint32_t height;
  uint32_t stride;  // bytes per row
  const uint8_t* data;
  size_t length;
  int64_t timestampUs;
};

class FrameDecoder {
 public:
  // a decoder for the codec (kVideoCodec*) whose access units carry these caps
  FrameDecoder(uint32_t codec, GstCaps* inputCaps, bool yuy2);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // true when the decoding pipeline runs
  bool Ready() const { return pipeline_ != nullptr; }
  // true when this decoder makes pictures in that format
  bool Makes(bool yuy2) const { return yuy2_ == yuy2; }
  // queues one access unit (a reference is taken; no copy)
  void Push(GstBuffer* unit);
  // waits up to the bound for a picture newer than the last one handed out and shows it to the visitor
  bool Next(std::chrono::milliseconds bound, const std::function<void(const DecodedPicture&)>& visitor);

 private:
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  GstElement* sink_ = nullptr;
  bool yuy2_;
};

}  // namespace rtspclient
