#include "tools/vistrel-host/H264FrameCounter.h"

#include "rtspclient/H264Bits.h"

namespace {

constexpr uint8_t kNalSlice = 1;     // a picture's slice, not IDR
constexpr uint8_t kNalIdrSlice = 5;  // a slice of an IDR picture
constexpr uint8_t kNalSequenceParameters = 7;
constexpr uint32_t kMinFrameNumBits = 4;   // log2_max_frame_num is the coded value plus 4
constexpr uint32_t kMaxFrameNumBits = 16;  // and at most 16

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
  h264::BitReader bits(nal + 1, length - 1);
  h264::SpsHead head;
  if (!h264::ReadSpsHead(bits, head) || head.log2MaxFrameNumMinus4 > kMaxFrameNumBits - kMinFrameNumBits) return;
  frameNumBits_ = head.log2MaxFrameNumMinus4 + kMinFrameNumBits;
  separateColourPlanes_ = head.separateColourPlanes;
}

H264FrameCounter::Unit H264FrameCounter::ReadSlice(const uint8_t* nal, size_t length) {
  const bool reference = (nal[0] & 0x60) != 0;  // nal_ref_idc
  const bool idr = (nal[0] & 0x1f) == kNalIdrSlice;
  h264::BitReader bits(nal + 1, length - 1);
  uint32_t value = 0;
  uint32_t frameNum = 0;
  // first_mb_in_slice, slice_type, pic_parameter_set_id, colour_plane_id, frame_num
  const bool read = bits.Unsigned(value) && bits.Unsigned(value) && bits.Unsigned(value) &&
                    (!separateColourPlanes_ || bits.Skip(2)) && bits.Bits(static_cast<int>(frameNumBits_), frameNum);
  if (frameNumBits_ == 0 || !read) {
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
