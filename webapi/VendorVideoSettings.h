// The per-stream settings block that the video-settings strategies exchange with the camera
// makers' adapters. Rate control 1 is the variable-bitrate mode, 2 the constant-bitrate mode and 3
// the smart-stream mode; each adapter maps its camera's words onto them.
#pragma once

#include <cstdint>

constexpr int kVendorMaxStreams = 8;  // streams one block carries

// Codec values of an entry.
constexpr int32_t kVendorCodecH264 = 0;
constexpr int32_t kVendorCodecH265 = 1;
constexpr int32_t kVendorCodecMjpeg = 2;

struct VendorStreamEntry {
  int32_t width;
  int32_t height;
  int32_t codec;  // kVendorCodec*
  int32_t gop;
  int32_t rateControl;  // 0 none, 1 variable, 2 constant, 3 smart stream
  int32_t quality;
  int32_t rc1Bitrate;
  int32_t rc1FrameRate;
  int32_t rc2Bitrate;
  int32_t rc2FrameRate;
  int32_t rc3Bitrate;
  int32_t rc3FrameRate;
};
static_assert(sizeof(VendorStreamEntry) == 48);

struct VendorVideoSettings {
  int32_t selector;     // channel selector
  int32_t streamCount;  // at most kVendorMaxStreams
  VendorStreamEntry streams[kVendorMaxStreams];
};
static_assert(sizeof(VendorVideoSettings) == 8 + 8 * 48);
