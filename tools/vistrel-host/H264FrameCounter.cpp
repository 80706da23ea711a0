#include "tools/vistrel-host/H264FrameCounter.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t kNalSlice = 1;     // a picture's slice, not IDR
constexpr uint8_t kNalIdrSlice = 5;  // a slice of an IDR picture
constexpr uint8_t kNalSequenceParameters = 7;
constexpr uint32_t kMinFrameNumBits = 4;   // log2_max_frame_num is the coded value plus 4
constexpr uint32_t kMaxFrameNumBits = 16;  // and at most 16
constexpr int kMaxExpGolombZeros = 31;     // longer codes do not fit 32 bits: a malformed header
// Profiles whose sequence parameter set carries chroma format, bit depths and scaling lists.
constexpr uint8_t kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
constexpr uint32_t kChroma444 = 3;  // chroma_format_idc of 4:4:4, which has six more scaling lists

// Reads bits of a NAL unit's payload, skipping the emulation-prevention byte (the 3 of 00 00 03).
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  bool Ok() const { return ok_; }
  bool Bit() {
    if (bit_ == 0 && !EnterByte()) return false;
    const bool value = ((data_[index_] >> (7 - bit_)) & 1) != 0;
    if (++bit_ == 8) {
      bit_ = 0;
      ++index_;
    }
    return value;
  }
  uint32_t Bits(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value = (value << 1) | (Bit() ? 1 : 0);
    return value;
  }
  // ue(v): unsigned Exp-Golomb
  uint32_t Ue() {
    int zeros = 0;
    while (ok_ && !Bit()) {
      if (++zeros > kMaxExpGolombZeros) ok_ = false;
    }
    if (!ok_) return 0;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(static_cast<uint32_t>(zeros)));
  }
  // se(v): signed Exp-Golomb
  int32_t Se() {
    const uint32_t code = Ue();
    return (code & 1) != 0 ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
  }

 private:
  bool EnterByte() {
    if (index_ < length_ && zeros_ >= 2 && data_[index_] == 3) {
      zeros_ = 0;
      ++index_;
    }
    if (index_ >= length_) {
      ok_ = false;
      return false;
    }
    zeros_ = data_[index_] == 0 ? zeros_ + 1 : 0;
    return true;
  }

  const uint8_t* data_;
  size_t length_;
  size_t index_ = 0;
  uint32_t bit_ = 0;  // bits of data_[index_] already read
  int zeros_ = 0;     // zero bytes just before data_[index_]
  bool ok_ = true;
};

void SkipScalingList(BitReader& bits, int size) {
  int last = 8;
  int next = 8;
  for (int j = 0; j < size && bits.Ok(); ++j) {
    if (next != 0) next = (last + bits.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// The NAL unit after the start code at begin: where its payload ends (the next start code or the end).
size_t NalEnd(const uint8_t* data, size_t begin, size_t length) {
  for (size_t i = begin; i + 2 < length; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return length;
}

}  // namespace

H264FrameCounter::Unit H264FrameCounter::Push(const uint8_t* data, size_t length) {
  if (data == nullptr) return Unit::kNoPicture;
  size_t i = 0;
  while (i + 3 <= length) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
      ++i;
      continue;
    }
    const size_t begin = i + 3;
    if (begin >= length) break;
    const uint8_t type = data[begin] & 0x1f;
    // One picture per access unit: its first slice's header says all that is needed, and only
    // the header is read (the slice data is never scanned).
    if (type == kNalSlice || type == kNalIdrSlice) return ReadSlice(data + begin, length - begin);
    const size_t end = NalEnd(data, begin, length);
    if (type == kNalSequenceParameters) ReadParameterSet(data + begin, end - begin);
    i = end;
  }
  return Unit::kNoPicture;
}

void H264FrameCounter::ReadParameterSet(const uint8_t* nal, size_t length) {
  BitReader bits(nal + 1, length - 1);
  const uint32_t profile = bits.Bits(8);
  bits.Bits(16);  // constraint flags and level
  bits.Ue();      // seq_parameter_set_id
  bool separate = false;
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) != std::end(kHighProfiles)) {
    const uint32_t chroma = bits.Ue();
    if (chroma == kChroma444) separate = bits.Bit();
    bits.Ue();   // bit_depth_luma_minus8
    bits.Ue();   // bit_depth_chroma_minus8
    bits.Bit();  // qpprime_y_zero_transform_bypass_flag
    if (bits.Bit()) {
      const int lists = chroma == kChroma444 ? 12 : 8;
      for (int list = 0; list < lists && bits.Ok(); ++list) {
        if (bits.Bit()) SkipScalingList(bits, list < 6 ? 16 : 64);
      }
    }
  }
  const uint32_t frameNumBits = bits.Ue() + kMinFrameNumBits;
  if (bits.Ok() && frameNumBits <= kMaxFrameNumBits) {
    frameNumBits_ = frameNumBits;
    separateColourPlanes_ = separate;
  }
}

H264FrameCounter::Unit H264FrameCounter::ReadSlice(const uint8_t* nal, size_t length) {
  const bool reference = (nal[0] & 0x60) != 0;  // nal_ref_idc
  const bool idr = (nal[0] & 0x1f) == kNalIdrSlice;
  BitReader bits(nal + 1, length - 1);
  bits.Ue();  // first_mb_in_slice
  bits.Ue();  // slice_type
  bits.Ue();  // pic_parameter_set_id
  if (separateColourPlanes_) bits.Bits(2);
  const uint32_t frameNum = bits.Bits(frameNumBits_);
  if (frameNumBits_ == 0 || !bits.Ok()) {
    ++unreadable_;
    return Unit::kNoPicture;
  }
  ++pictures_;
  if (idr) {
    // The group that ends here should have had gop pictures, seen or counted lost.
    if (started_ && gop_ > 0 && inGroup_ < gop_) lost_ += gop_ - inGroup_;
    started_ = true;
    lastReference_ = frameNum;
    inGroup_ = 1;
    return Unit::kIdrPicture;
  }
  if (!started_) return Unit::kOtherPicture;
  const uint32_t modulo = 1u << frameNumBits_;
  const uint32_t expected = (lastReference_ + 1) % modulo;
  if (gop_ > 0 && gop_ <= modulo && frameNum < expected) {
    // Within a group that fits the numbers frame_num never wraps: a step back is a new group whose
    // IDR picture was lost, with the rest of the old group and the start of the new one.
    lost_ += (inGroup_ < gop_ ? gop_ - inGroup_ : 0) + frameNum;
    inGroup_ = frameNum + 1;
  } else {
    const uint32_t gap = (frameNum + modulo - expected) % modulo;
    lost_ += gap;
    inGroup_ += 1 + gap;
  }
  // A picture that is no reference has the frame_num of the reference picture to come.
  lastReference_ = reference ? frameNum : (frameNum + modulo - 1) % modulo;
  return Unit::kOtherPicture;
}
