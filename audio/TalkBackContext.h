// What host PCM talk-back needs while the back channel is open: its encoder, the FIFO in which
// packets wait for whole blocks, and the buffers of one encoding pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/CBlockFIFO.h"
#include "audio/G72XEncoder.h"

struct TalkBackContext {
  // Bytes of PCM the FIFO holds: 3 seconds of 8 kHz 16-bit mono.
  static constexpr int kFifoBytes = 48000;
  // Bytes of each pass buffer; a pass takes at most 8,192 bytes of PCM and makes half as many.
  static constexpr int kBufferBytes = 16000;

  // a context with a µ-law encoder and an empty FIFO; null when memory cannot be had
  static std::unique_ptr<TalkBackContext> Create();

  std::unique_ptr<G72XEncoder> encoder;
  std::unique_ptr<CBlockFIFO> fifo;
  std::vector<int16_t> input;   // PCM taken from the FIFO (kBufferBytes)
  std::vector<uint8_t> output;  // encoded audio (kBufferBytes)
};
