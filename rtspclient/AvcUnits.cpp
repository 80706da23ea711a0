#include "rtspclient/AvcUnits.h"

#include <algorithm>
#include <array>

namespace rtspclient {

namespace {

// NAL unit types (ITU-T H.264, table 7-1).
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kSpsType = 7;
constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};
// The avcC record (ISO/IEC 14496-15, 5.2.4.1): version, profile, compatibility, level, length
// size, then the counted SPS and PPS lists, each unit behind a 16-bit length.
constexpr size_t kAvcHeaderBytes = 5;
constexpr uint8_t kLengthSizeMask = 0x03;
constexpr uint8_t kSpsCountMask = 0x1F;
// The length before every unit of an access unit as the depayloader writes it: four bytes, which
// a start code of four bytes replaces in place.
constexpr uint8_t kInPlaceLengthBytes = 4;

// Profiles whose SPS carries the chroma format, bit depths and scaling lists (7.3.2.1.1).
constexpr std::array<uint32_t, 13> kHighProfiles = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
constexpr uint32_t kMacroblockSize = 16;
// Sanity bounds: an exp-Golomb value of more bits than this, or a picture larger, is a broken SPS.
constexpr int kMaxGolombBits = 31;
constexpr uint32_t kMaxMacroblocks = 1024;  // per row or column: 16,384 pixels

// Reads the bits of an SPS, dropping the emulation prevention bytes (00 00 03).
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  bool Bit(uint32_t& bit) {
    if (bitsLeft_ == 0 && !NextByte()) return false;
    --bitsLeft_;
    bit = (current_ >> bitsLeft_) & 1;
    return true;
  }
  bool Bits(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      uint32_t bit = 0;
      if (!Bit(bit)) return false;
      value = value << 1 | bit;
    }
    return true;
  }
  bool Unsigned(uint32_t& value) {  // ue(v)
    int zeros = 0;
    uint32_t bit = 0;
    while (true) {
      if (!Bit(bit)) return false;
      if (bit != 0) break;
      if (++zeros > kMaxGolombBits) return false;
    }
    uint32_t rest = 0;
    if (!Bits(zeros, rest)) return false;
    value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + rest);
    return true;
  }
  bool Signed(int32_t& value) {  // se(v)
    uint32_t code = 0;
    if (!Unsigned(code)) return false;
    value = (code & 1) != 0 ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
    return true;
  }
  bool Skip(int count) {
    uint32_t ignored = 0;
    for (int i = 0; i < count; ++i) {
      if (!Bit(ignored)) return false;
    }
    return true;
  }

 private:
  bool NextByte() {
    if (position_ >= length_) return false;
    if (zeros_ >= 2 && data_[position_] == 3) {
      zeros_ = 0;
      if (++position_ >= length_) return false;
    }
    current_ = data_[position_++];
    zeros_ = current_ == 0 ? zeros_ + 1 : 0;
    bitsLeft_ = 8;
    return true;
  }

  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
  int zeros_ = 0;
  uint32_t current_ = 0;
  int bitsLeft_ = 0;
};

bool SkipScalingList(BitReader& bits, int size) {
  int32_t last = 8;
  int32_t next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      int32_t delta = 0;
      if (!bits.Signed(delta)) return false;
      next = (last + delta + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
  return true;
}

}  // namespace

bool ParseH264SpsSize(const uint8_t* nal, size_t length, uint32_t& width, uint32_t& height) {
  if (nal == nullptr || length < 2 || (nal[0] & kNalTypeMask) != kSpsType) return false;
  BitReader bits(nal + 1, length - 1);
  uint32_t profile = 0;
  uint32_t value = 0;
  if (!bits.Bits(8, profile) || !bits.Skip(16) || !bits.Unsigned(value)) return false;  // constraints, level, id
  uint32_t chromaFormat = 1;  // 4:2:0 unless the profile says otherwise
  uint32_t separatePlanes = 0;
  if (std::find(kHighProfiles.begin(), kHighProfiles.end(), profile) != kHighProfiles.end()) {
    if (!bits.Unsigned(chromaFormat) || chromaFormat > 3) return false;
    if (chromaFormat == 3 && !bits.Bit(separatePlanes)) return false;
    uint32_t scalingPresent = 0;
    if (!bits.Unsigned(value) || !bits.Unsigned(value) || !bits.Skip(1) || !bits.Bit(scalingPresent)) return false;
    if (scalingPresent != 0) {
      const int lists = chromaFormat == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        uint32_t listPresent = 0;
        if (!bits.Bit(listPresent)) return false;
        if (listPresent != 0 && !SkipScalingList(bits, i < 6 ? 16 : 64)) return false;
      }
    }
  }
  uint32_t pocType = 0;
  if (!bits.Unsigned(value) || !bits.Unsigned(pocType)) return false;  // log2_max_frame_num_minus4
  if (pocType == 0) {
    if (!bits.Unsigned(value)) return false;
  } else if (pocType == 1) {
    int32_t offset = 0;
    uint32_t cycle = 0;
    if (!bits.Skip(1) || !bits.Signed(offset) || !bits.Signed(offset) || !bits.Unsigned(cycle) || cycle > 255)
      return false;
    for (uint32_t i = 0; i < cycle; ++i) {
      if (!bits.Signed(offset)) return false;
    }
  } else if (pocType != 2) {
    return false;
  }
  uint32_t widthMbs = 0;
  uint32_t heightUnits = 0;
  uint32_t frameMbsOnly = 0;
  if (!bits.Unsigned(value) || !bits.Skip(1) || !bits.Unsigned(widthMbs) || !bits.Unsigned(heightUnits) ||
      !bits.Bit(frameMbsOnly))
    return false;
  if (widthMbs >= kMaxMacroblocks || heightUnits >= kMaxMacroblocks) return false;
  if (frameMbsOnly == 0 && !bits.Skip(1)) return false;  // mb_adaptive_frame_field_flag
  uint32_t cropping = 0;
  if (!bits.Skip(1) || !bits.Bit(cropping)) return false;  // direct_8x8_inference_flag
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
  if (cropping != 0 && (!bits.Unsigned(left) || !bits.Unsigned(right) || !bits.Unsigned(top) || !bits.Unsigned(bottom)))
    return false;
  // Crop units (7.4.2.1.1): one sample without chroma or with separate planes, else the chroma
  // subsampling; vertically doubled for field pictures.
  const uint32_t fieldFactor = 2 - frameMbsOnly;
  const bool monochromeLike = chromaFormat == 0 || separatePlanes != 0;
  const uint32_t cropX = monochromeLike ? 1 : (chromaFormat == 3 ? 1 : 2);
  const uint32_t cropY = (monochromeLike ? 1 : (chromaFormat == 1 ? 2 : 1)) * fieldFactor;
  const uint64_t fullWidth = uint64_t{widthMbs + 1} * kMacroblockSize;
  const uint64_t fullHeight = uint64_t{heightUnits + 1} * kMacroblockSize * fieldFactor;
  const uint64_t cropWidth = uint64_t{cropX} * (uint64_t{left} + right);
  const uint64_t cropHeight = uint64_t{cropY} * (uint64_t{top} + bottom);
  if (cropWidth >= fullWidth || cropHeight >= fullHeight) return false;
  width = static_cast<uint32_t>(fullWidth - cropWidth);
  height = static_cast<uint32_t>(fullHeight - cropHeight);
  return true;
}

bool AvcUnits::SetCodecData(const uint8_t* data, size_t length) {
  // Read whole before anything is kept: broken codec data leaves nothing behind.
  prefix_.clear();
  width_ = 0;
  height_ = 0;
  inPlace_ = false;
  if (data == nullptr || length < kAvcHeaderBytes + 1) return false;
  std::vector<uint8_t> prefix;
  uint32_t width = 0;
  uint32_t height = 0;
  bool sizeRead = false;
  size_t position = kAvcHeaderBytes;
  // First the SPS list (count in the low five bits), then the PPS list (count in a whole byte).
  for (int list = 0; list < 2; ++list) {
    if (position >= length) return false;
    const unsigned count = list == 0 ? data[position] & kSpsCountMask : data[position];
    ++position;
    for (unsigned i = 0; i < count; ++i) {
      if (position + 2 > length) return false;
      const size_t unitLength = static_cast<size_t>(data[position]) << 8 | data[position + 1];
      position += 2;
      if (unitLength == 0 || unitLength > length - position) return false;
      prefix.insert(prefix.end(), kStartCode.begin(), kStartCode.end());
      prefix.insert(prefix.end(), data + position, data + position + unitLength);
      if (list == 0 && !sizeRead) sizeRead = ParseH264SpsSize(data + position, unitLength, width, height);
      position += unitLength;
    }
  }
  prefix_ = std::move(prefix);
  width_ = width;
  height_ = height;
  inPlace_ = (data[4] & kLengthSizeMask) + 1 == kInPlaceLengthBytes;
  return true;
}

bool AvcUnits::ToAnnexB(uint8_t* data, size_t length) const {
  if (!inPlace_ || (data == nullptr && length > 0)) return false;
  const auto unitLength = [&](size_t position) {
    return static_cast<size_t>(data[position]) << 24 | static_cast<size_t>(data[position + 1]) << 16 |
           static_cast<size_t>(data[position + 2]) << 8 | data[position + 3];
  };
  // Checked whole before anything is written: a broken unit stays as it came.
  for (size_t position = 0; position < length; position += kInPlaceLengthBytes + unitLength(position)) {
    if (length - position < kInPlaceLengthBytes || unitLength(position) > length - position - kInPlaceLengthBytes)
      return false;
  }
  for (size_t position = 0; position < length;) {
    const size_t next = position + kInPlaceLengthBytes + unitLength(position);
    std::copy(kStartCode.begin(), kStartCode.end(), data + position);
    position = next;
  }
  return true;
}

}  // namespace rtspclient
