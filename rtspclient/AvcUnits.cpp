#include "rtspclient/AvcUnits.h"

#include <algorithm>
#include <array>

#include "rtspclient/H264Bits.h"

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

constexpr uint32_t kMacroblockSize = 16;
// Sanity bound: a picture larger than this is a broken SPS.
constexpr uint32_t kMaxMacroblocks = 1024;  // per row or column: 16,384 pixels

}  // namespace

bool ParseH264SpsSize(const uint8_t* nal, size_t length, uint32_t& width, uint32_t& height) {
  if (nal == nullptr || length < 2 || (nal[0] & kNalTypeMask) != kSpsType) return false;
  h264::BitReader bits(nal + 1, length - 1);
  h264::SpsHead head;
  if (!h264::ReadSpsHead(bits, head)) return false;
  const uint32_t chromaFormat = head.chromaFormat;
  uint32_t value = 0;
  uint32_t pocType = 0;
  if (!bits.Unsigned(pocType)) return false;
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
  const bool monochromeLike = chromaFormat == 0 || head.separateColourPlanes;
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
