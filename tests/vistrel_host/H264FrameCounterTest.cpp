// The host harness's count of pictures lost from an H.264 stream: access units written here bit by
// bit (parameter sets before every IDR picture, as cameras send them), read back by the counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vistrel-host/H264FrameCounter.h"

namespace {

// Writes a NAL unit's payload bit by bit, then escapes it as a stream carries it (00 00 0x -> 00 00 03 0x).
class NalWriter {
 public:
  void Bit(bool value) {
    current_ = static_cast<uint8_t>((current_ << 1) | (value ? 1 : 0));
    if (++used_ == 8) {
      payload_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(((value >> i) & 1) != 0);
  }
  void Ue(uint32_t value) {
    const uint64_t code = uint64_t{value} + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    Bits(0, length);
    for (int i = length; i >= 0; --i) Bit(((code >> i) & 1) != 0);
  }
  void Se(int32_t value) { Ue(value > 0 ? static_cast<uint32_t>(2 * value - 1) : static_cast<uint32_t>(-2 * value)); }
  // the NAL unit behind a four-byte start code: header byte, escaped payload, stop bit
  void AppendTo(std::vector<uint8_t>& unit, uint8_t header) {
    Bit(true);
    while (used_ != 0) Bit(false);
    unit.insert(unit.end(), {0, 0, 0, 1, header});
    int zeros = 0;
    for (const uint8_t byte : payload_) {
      if (zeros >= 2 && byte <= 3) {
        unit.push_back(3);
        zeros = 0;
      }
      unit.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
  }

 private:
  std::vector<uint8_t> payload_;
  uint8_t current_ = 0;
  int used_ = 0;
};

constexpr uint8_t kProfileBaseline = 66;
constexpr uint8_t kProfileHigh = 100;

struct Stream {
  uint32_t frameNumBits = 4;
  bool highProfileWithScalingLists = false;
  uint32_t firstMb = 0;  // first_mb_in_slice of every slice: large values put long zero runs in the header
};

void AppendParameterSet(std::vector<uint8_t>& unit, const Stream& stream) {
  NalWriter w;
  w.Bits(stream.highProfileWithScalingLists ? kProfileHigh : kProfileBaseline, 8);
  w.Bits(0, 8);   // constraint flags
  w.Bits(40, 8);  // level 4.0
  w.Ue(0);        // seq_parameter_set_id
  if (stream.highProfileWithScalingLists) {
    w.Ue(1);       // chroma_format_idc 4:2:0
    w.Ue(0);       // bit_depth_luma_minus8
    w.Ue(0);       // bit_depth_chroma_minus8
    w.Bit(false);  // qpprime_y_zero_transform_bypass_flag
    w.Bit(true);   // seq_scaling_matrix_present_flag
    for (int list = 0; list < 8; ++list) {
      const bool present = list == 0 || list == 6;
      w.Bit(present);
      if (!present) continue;
      const int size = list < 6 ? 16 : 64;
      for (int j = 0; j < size; ++j) w.Se(j % 2 == 0 ? 3 : -2);  // never back to 0: every delta is read
    }
  }
  w.Ue(stream.frameNumBits - 4);  // log2_max_frame_num_minus4
  w.Ue(2);                        // pic_order_cnt_type (the rest of the set is not read)
  w.AppendTo(unit, 0x67);
}

void AppendSlice(std::vector<uint8_t>& unit, const Stream& stream, bool idr, bool reference, uint32_t frameNum) {
  NalWriter w;
  w.Ue(stream.firstMb);
  w.Ue(idr ? 7 : 5);  // slice_type: I or P
  w.Ue(0);            // pic_parameter_set_id
  w.Bits(frameNum, static_cast<int>(stream.frameNumBits));
  w.Bits(0x5a, 8);  // the rest of the header and the slice data, not read
  const uint8_t refIdc = reference ? (idr ? 3 : 2) : 0;
  w.AppendTo(unit, static_cast<uint8_t>((refIdc << 5) | (idr ? 5 : 1)));
}

// Reads a stream told in tokens: "I0" an IDR picture (with the parameter set before it), "P3" a
// reference picture with frame_num 3, "p3" a picture that is no reference, "S" a parameter set alone,
// "x" a slice cut after its header byte. Returns the counter after all units.
H264FrameCounter Read(const std::string& tokens, uint32_t gop, const Stream& stream) {
  H264FrameCounter counter(gop);
  std::istringstream in(tokens);
  std::string token;
  while (in >> token) {
    std::vector<uint8_t> unit;
    if (token == "x") {
      unit = {0, 0, 0, 1, 0x41};
    } else if (token == "S") {
      AppendParameterSet(unit, stream);
    } else {
      const uint32_t frameNum = static_cast<uint32_t>(std::stoul(token.substr(1)));
      if (token[0] == 'I') AppendParameterSet(unit, stream);
      AppendSlice(unit, stream, token[0] == 'I', token[0] != 'p', frameNum);
    }
    counter.Push(unit.data(), unit.size());
  }
  return counter;
}

struct LossCase {
  const char* name;
  const char* tokens;
  uint32_t gop;
  uint64_t lost;
  uint64_t pictures;
  uint64_t unreadable;
  Stream stream;
};

class LossTable : public testing::TestWithParam<LossCase> {};

TEST_P(LossTable, CountsThePicturesMissing) {
  const LossCase& c = GetParam();
  const H264FrameCounter counter = Read(c.tokens, c.gop, c.stream);
  EXPECT_EQ(counter.Lost(), c.lost);
  EXPECT_EQ(counter.Pictures(), c.pictures);
  EXPECT_EQ(counter.Unreadable(), c.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LossTable,
    testing::Values(LossCase{"WholeGroups", "I0 P1 P2 P3 I0 P1 P2 P3 I0", 4, 0, 9, 0, {}},
                    LossCase{"GapInsideAGroup", "I0 P1 P4 P5", 8, 2, 4, 0, {}},
                    LossCase{"TailOfAGroupBeforeTheNextIdr", "I0 P1 I0", 4, 2, 3, 0, {}},
                    LossCase{"LostIdrPicture", "I0 P1 P2 P3 P1 P2", 4, 1, 6, 0, {}},
                    LossCase{"LostIdrPictureAndTheTailBeforeIt", "I0 P1 P2 P1", 4, 2, 4, 0, {}},
                    LossCase{"PicturesBeforeTheFirstIdrAreNotJudged", "S P2 P3 I0 P1 P2 P3 I0", 4, 0, 7, 0, {}},
                    LossCase{"NumbersWrapInAGroupLongerThanThey",
                             "I0 P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 P11 P12 P13 P14 P15 P0 P1 I0",
                             18,
                             0,
                             19,
                             0,
                             {}},
                    LossCase{
                        "GapAcrossTheWrap", "I0 P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 P11 P12 P13 P14 P1", 0, 2, 16, 0, {}},
                    LossCase{"NonReferencePicturesTakeTheNextNumber", "I0 p1 P1 p2 I0", 4, 0, 5, 0, {}},
                    LossCase{"LostReferenceSeenFromANonReference", "I0 P1 p3 P3", 8, 1, 4, 0, {}},
                    LossCase{"NoGroupLengthNoCheckAtIdr", "I0 P1 I0", 0, 0, 3, 0, {}},
                    LossCase{"HighProfileScalingListsSkipped", "I0 P1 P3 I0", 4, 1, 4, 0, {5, true, 0}},
                    LossCase{"EscapedZerosInTheHeader", "I0 P1 P2 P4", 8, 1, 4, 0, {16, false, (1u << 22) - 1}},
                    LossCase{"CutSliceIsUnreadable", "I0 P1 x P2", 4, 0, 3, 1, {}},
                    LossCase{"SliceBeforeAnyParameterSetIsUnreadable", "P1 P2 I0 P1", 4, 0, 2, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H264FrameCounterUnits, TellsIdrPicturesFromOthers) {
  H264FrameCounter counter(4);
  std::vector<uint8_t> idr;
  AppendParameterSet(idr, {});
  AppendSlice(idr, {}, true, true, 0);
  std::vector<uint8_t> other;
  AppendParameterSet(other, {});  // parameter sets before a picture do not make it an IDR picture
  AppendSlice(other, {}, false, true, 1);
  const std::vector<uint8_t> parameterSetOnly = [] {
    std::vector<uint8_t> unit;
    AppendParameterSet(unit, {});
    return unit;
  }();
  EXPECT_EQ(counter.Push(idr.data(), idr.size()), H264FrameCounter::Unit::kIdrPicture);
  EXPECT_EQ(counter.Push(other.data(), other.size()), H264FrameCounter::Unit::kOtherPicture);
  EXPECT_EQ(counter.Push(parameterSetOnly.data(), parameterSetOnly.size()), H264FrameCounter::Unit::kNoPicture);
  EXPECT_EQ(counter.Push(nullptr, 0), H264FrameCounter::Unit::kNoPicture);
}

}  // namespace
