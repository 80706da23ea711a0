// What a receiving RTSP session hands over, one unit at a time, on its streaming threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtspclient {

// One compressed video access unit (Annex B for H.264/H.265); memory valid during the call.
struct VideoUnit {
  uint32_t codec;   // kVideoCodec*
  bool keyFrame;    // starts a GOP
  uint32_t width;   // 0 when the caps do not say
  uint32_t height;  // 0 when the caps do not say
  const uint8_t* data;
  size_t length;
  int64_t timestampUs;  // presentation time, -1 when unknown
};

// One depayloaded audio frame; memory valid during the call.
struct AudioUnit {
  uint32_t codec;  // kAudioCodec*
  uint32_t sampleRate;
  uint32_t channels;
  const uint8_t* data;
  size_t length;
  int64_t timestampUs;
};

class IStreamSink {
 public:
  // one video access unit arrived
  virtual void OnVideoUnit(const VideoUnit& unit) = 0;
  // one audio frame arrived
  virtual void OnAudioUnit(const AudioUnit& unit) = 0;
  // one whole ONVIF metadata document arrived
  virtual void OnMetadataDocument(std::string_view document) = 0;
  // whether audio frames are wanted now; while not, audio packets are dropped before depayloading
  virtual bool WantsAudio() const = 0;
  // whether metadata documents are wanted now; while not, their packets are dropped unassembled
  virtual bool WantsMetadata() const = 0;

 protected:
  ~IStreamSink() = default;
};

}  // namespace rtspclient
