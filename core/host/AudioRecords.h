// Host records of the audio interface: the talk-back packet and its codec record, and the audio
// command ids. Binary layouts, 64-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// IVistrelAudio::Extend: the argument points to an int32, non-zero opens the back channel for host
// audio and zero closes it.
constexpr int32_t CMD_VS_ENABLE_AUDIO_BACKCHANNEL = 164;

// AudioDataInfo::extraKind of a packet whose extra data is an AudioExtraData; others are ignored.
constexpr int32_t AUD_EXTRA_DATA1 = 1;

// AudioExtraData::codec values the plug-in handles.
constexpr int32_t kTalkBackCodecPcm16 = 0;  // 16-bit linear PCM, mono, 8,000 samples per second
constexpr int32_t kTalkBackCodecG711U = 7;  // G.711 mu-law, passed to the camera unchanged

// The host's codec record of a talk-back packet. The host's record goes on; only codec is read.
struct AudioExtraData {
  int32_t codec;  // 0: kTalkBackCodec*
};
static_assert(offsetof(AudioExtraData, codec) == 0);

// One talk-back packet of the host (SendAudioData). Only the named fields are read.
struct AudioDataInfo {
  uint8_t reserved0[8];         // 0
  const uint8_t* data;          // 8: the audio bytes
  uint32_t length;              // 16: bytes at data
  uint8_t reserved20[48];       // 20
  int32_t extraKind;            // 68: AUD_EXTRA_DATA1 when extra is an AudioExtraData
  const AudioExtraData* extra;  // 72
};
static_assert(sizeof(AudioDataInfo) == 80);
static_assert(offsetof(AudioDataInfo, data) == 8);
static_assert(offsetof(AudioDataInfo, length) == 16);
static_assert(offsetof(AudioDataInfo, extraKind) == 68);
static_assert(offsetof(AudioDataInfo, extra) == 72);
