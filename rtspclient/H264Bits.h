// Reading H.264 syntax from the bytes of a NAL unit: the bit reader (Exp-Golomb codes, emulation
// prevention bytes dropped) and the head of a sequence parameter set, up to the frame-number size.
// Pure code without GStreamer: the RTSP client reads picture sizes with it, the host harness the
// frame numbers of the pictures it receives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace h264 {

// Reads the bits of a NAL unit's payload, dropping the emulation prevention byte (the 3 of 00 00 03).
// Every read answers false once the unit ends or a code is longer than 32 bits can hold.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  bool Bit(uint32_t& bit);
  bool Bits(int count, uint32_t& value);
  bool Unsigned(uint32_t& value);  // ue(v)
  bool Signed(int32_t& value);     // se(v)
  bool Skip(int count);

 private:
  bool NextByte();

  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
  int zeros_ = 0;  // zero bytes just read
  uint32_t current_ = 0;
  int bitsLeft_ = 0;
};

// What a sequence parameter set says before its picture-order fields.
struct SpsHead {
  uint32_t profile = 0;
  uint32_t chromaFormat = 1;  // 4:2:0 unless the profile says otherwise
  bool separateColourPlanes = false;
  uint32_t log2MaxFrameNumMinus4 = 0;  // as coded; 0 to 12 in a valid set
};

// Reads the head of an SPS from its payload (after the NAL header byte), leaving bits at the
// picture-order fields; false when it cannot be read or names no chroma format.
bool ReadSpsHead(BitReader& bits, SpsHead& head);

}  // namespace h264
