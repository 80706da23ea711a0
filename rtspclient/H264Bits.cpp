#include "rtspclient/H264Bits.h"

#include <algorithm>
#include <array>

namespace h264 {

namespace {

// Profiles whose SPS carries the chroma format, bit depths and scaling lists (7.3.2.1.1).
constexpr std::array<uint32_t, 13> kHighProfiles = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
constexpr uint32_t kChroma444 = 3;  // chroma_format_idc of 4:4:4, which has six more scaling lists
constexpr int kMaxGolombBits = 31;  // longer codes do not fit 32 bits: a malformed unit
// A scaling list's delta_scale lies in this range (7.4.2.1.1.1); one outside it is a malformed unit.
constexpr int32_t kMinScaleDelta = -128;
constexpr int32_t kMaxScaleDelta = 127;
constexpr int32_t kScaleModulus = 256;  // scale values wrap within one byte

bool SkipScalingList(BitReader& bits, int size) {
  int32_t last = 8;
  int32_t next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      int32_t delta = 0;
      if (!bits.Signed(delta) || delta < kMinScaleDelta || delta > kMaxScaleDelta) return false;
      next = (last + delta + kScaleModulus) % kScaleModulus;
    }
    last = next == 0 ? last : next;
  }
  return true;
}

}  // namespace

bool BitReader::Bit(uint32_t& bit) {
  if (bitsLeft_ == 0 && !NextByte()) return false;
  --bitsLeft_;
  bit = (current_ >> bitsLeft_) & 1;
  return true;
}

bool BitReader::Bits(int count, uint32_t& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t bit = 0;
    if (!Bit(bit)) return false;
    value = value << 1 | bit;
  }
  return true;
}

bool BitReader::Unsigned(uint32_t& value) {
  int zeros = 0;
  uint32_t bit = 0;
  while (true) {
    if (!Bit(bit)) return false;
    if (bit != 0) break;
    if (++zeros > kMaxGolombBits) return false;
  }
  uint32_t rest = 0;
  if (!Bits(zeros, rest)) return false;
  // For the bits 00101, two zeros and a rest of 01 give 4 - 1 + 1 = 4; a lone 1 bit gives 0.
  value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + rest);
  return true;
}

bool BitReader::Signed(int32_t& value) {
  uint32_t code = 0;
  if (!Unsigned(code)) return false;
  // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
  value = (code & 1) != 0 ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
  return true;
}

bool BitReader::Skip(int count) {
  uint32_t ignored = 0;
  for (int i = 0; i < count; ++i) {
    if (!Bit(ignored)) return false;
  }
  return true;
}

bool BitReader::NextByte() {
  if (position_ >= length_) return false;
  // The bytes 00 00 03 01 are read as 00 00 01. The count restarts after the dropped 3, and a unit
  // that ends on it has no more bits.
  if (zeros_ >= 2 && data_[position_] == 3) {
    zeros_ = 0;
    if (++position_ >= length_) return false;
  }
  current_ = data_[position_++];
  zeros_ = current_ == 0 ? zeros_ + 1 : 0;
  bitsLeft_ = 8;
  return true;
}

bool ReadSpsHead(BitReader& bits, SpsHead& head) {
  // Clears values from an earlier read; after a false return the head may be partly filled.
  head = SpsHead{};
  uint32_t value = 0;
  if (!bits.Bits(8, head.profile) || !bits.Skip(16) || !bits.Unsigned(value)) return false;  // constraints, level, id
  if (std::find(kHighProfiles.begin(), kHighProfiles.end(), head.profile) != kHighProfiles.end()) {
    if (!bits.Unsigned(head.chromaFormat) || head.chromaFormat > kChroma444) return false;
    uint32_t separate = 0;
    if (head.chromaFormat == kChroma444 && !bits.Bit(separate)) return false;
    head.separateColourPlanes = separate != 0;
    uint32_t scalingPresent = 0;
    // bit depths of luma and chroma, qpprime_y_zero_transform_bypass_flag, the scaling matrix flag
    if (!bits.Unsigned(value) || !bits.Unsigned(value) || !bits.Skip(1) || !bits.Bit(scalingPresent)) return false;
    if (scalingPresent != 0) {
      const int lists = head.chromaFormat == kChroma444 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        uint32_t listPresent = 0;
        if (!bits.Bit(listPresent)) return false;
        // The first six lists have 16 entries and the rest 64; an absent list has no bits beyond
        // its flag.
        if (listPresent != 0 && !SkipScalingList(bits, i < 6 ? 16 : 64)) return false;
      }
    }
  }
  return bits.Unsigned(head.log2MaxFrameNumMinus4);
}

}  // namespace h264
