// The encoder: G.711 mu-law codes pinned by value, group counting and held samples per type, and
// G.726 packing and stream continuity checked against the coder's own bit packing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// spandsp's headers need the fixed-width integer types (and telephony.h) declared first.
#include <spandsp/telephony.h>

#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>

#include "audio/G72XEncoder.h"
#include "tests/audio/MemoryCaptureSource.h"

namespace {

// Checks G72XEncoder from three sides: fixed mu-law codes, the number of bytes each StreamEncode
// call returns, and G.726 output compared with spandsp. Init selects the type and has to come
// before StreamEncode, which codes whole groups of samples and holds the remainder for the next
// call. The parameterised suites therefore feed one encoder across several calls, advancing an
// offset through a single signal. The G.726 suite runs its cases at four bit rates, first against
// spandsp's encoder and then through its decoder.
struct MuLawCase {
  const char* name;
  int16_t sample;
  uint8_t code;
};

class MuLawTable : public testing::TestWithParam<MuLawCase> {};

TEST_P(MuLawTable, EncodesTheSampleToTheStandardCode) {
  const MuLawCase& c = GetParam();
  EXPECT_EQ(G72XEncoder::MuLaw(c.sample), c.code);
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG711MuLaw));
  uint8_t out[2] = {};
  // The streaming path must give the same code as the static function, and one sample already
  // makes a full group for mu-law.
  ASSERT_EQ(encoder.StreamEncode(&c.sample, 1, out), 1);
  EXPECT_EQ(out[0], c.code);
}

// For 1000, the bias of 132 gives 1132, which lies in segment 3 with step 1; 0x31 inverted is
// 0xCE. The same magnitude below zero differs in the top bit alone, 0x4E. 123 plus the bias is
// 255, the last value of segment 0.
INSTANTIATE_TEST_SUITE_P(Codes, MuLawTable,
                         testing::Values(MuLawCase{"Zero", 0, 0xFF}, MuLawCase{"MinusOne", -1, 0x7F},
                                         MuLawCase{"Thousand", 1000, 0xCE}, MuLawCase{"MinusThousand", -1000, 0x4E},
                                         MuLawCase{"Largest", 32767, 0x80}, MuLawCase{"Smallest", -32768, 0x00},
                                         MuLawCase{"FirstSegmentEnd", 123, 0xF0}, MuLawCase{"ClipStart", 32635, 0x80}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every code decodes to within half a quantisation step of the sample it came from, up to where
// the largest code takes over.
TEST(MuLaw, EverySampleDecodesWithinHalfAStep) {
  // Beyond 32635 the samples are clipped, so the half-step bound would no longer hold there.
  for (int x = -32635; x <= 32635; ++x) {
    const uint8_t code = G72XEncoder::MuLaw(static_cast<int16_t>(x));
    // The code is stored inverted, and bits 4 to 6 hold the segment. A step is 8 << segment wide,
    // hence the bound of 4 << segment: for 1000 the code 0xCE gives segment 3 and a bound of 32,
    // and it decodes to 988, which is 12 away.
    const int segment = ((~code) & 0x70) >> 4;
    ASSERT_LE(std::abs(ulaw_to_linear(code) - x), 4 << segment) << "sample " << x;
  }
}

// A group is the smallest number of samples whose codes fill whole bytes: 4 samples of 2 bits make
// 1 byte, 8 of 3 bits make 3, 2 of 4 bits make 1, and 8 of 5 bits make 5.
struct GroupCase {
  const char* name;
  int type;
  std::vector<int> counts;  // samples per call
  std::vector<int> bytes;   // bytes each call writes
};

class GroupTable : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupTable, CodesWholeGroupsAndKeepsTheRest) {
  const GroupCase& c = GetParam();
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(c.type));
  const std::vector<int16_t> samples = TestSignal(8192);
  std::vector<uint8_t> out(8192 + 8);
  size_t offset = 0;
  for (size_t i = 0; i < c.counts.size(); ++i) {
    // Each call writes from the start of out again, as this test looks at the byte counts and not
    // at the codes.
    EXPECT_EQ(encoder.StreamEncode(samples.data() + offset, c.counts[i], out.data()), c.bytes[i]) << "call " << i;
    offset += static_cast<size_t>(c.counts[i]);
  }
}

// At 24k, 10 samples give one group of 8 (3 bytes) and hold 2, which the next 6 complete for 3
// more. At 40k, 15 samples give 5 bytes and hold 7, so a single further sample releases another 5.
INSTANTIATE_TEST_SUITE_P(Types, GroupTable,
                         testing::Values(GroupCase{"MuLawBlockGivesOneBytePerSample", 8, {1024, 0}, {1024, 0}},
                                         GroupCase{"G726At24kTenThenSix", 3, {10, 6}, {3, 3}},
                                         GroupCase{"G726At32kOddCountHoldsOne", 4, {5, 1}, {2, 1}},
                                         GroupCase{"G726At16kFourPerByte", 2, {7, 1}, {1, 1}},
                                         GroupCase{"G726At40kEightInFive", 5, {8, 15, 1}, {5, 5, 5}},
                                         GroupCase{"NothingHeldAndNothingGiven", 4, {0}, {0}},
                                         GroupCase{"LongerThanTheFirstBuffer", 8, {5000}, {5000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(G72XEncoder, InitRefusesUnknownTypesAndAnUninitialisedEncoderCodesNothing) {
  G72XEncoder encoder;
  const int16_t sample = 100;
  uint8_t out[8] = {};
  EXPECT_EQ(encoder.StreamEncode(&sample, 1, out), 0);
  for (int type : {0, 1, 6, 7, 9, -1}) EXPECT_FALSE(encoder.Init(type)) << type;
  EXPECT_TRUE(encoder.Init(G72XEncoder::kG711MuLaw));
  // The encoder is initialised by now, so these zeros come from the bad arguments and not from a
  // missing Init.
  EXPECT_EQ(encoder.StreamEncode(nullptr, 1, out), 0);
  EXPECT_EQ(encoder.StreamEncode(&sample, -1, out), 0);
  EXPECT_EQ(encoder.StreamEncode(&sample, 1, nullptr), 0);
}

struct G726Case {
  const char* name;
  int type;
  int bitRate;
};

class G726Table : public testing::TestWithParam<G726Case> {};

// The codes, packed least significant bits first, are the coder's own right-packed bit stream,
// however the samples are split across calls.
TEST_P(G726Table, PacksLikeTheCoderAcrossAnySplit) {
  const G726Case& c = GetParam();
  const std::vector<int16_t> samples = TestSignal(4000);
  // Right packing is spandsp's name for filling each byte from its low bits, the layout the
  // encoder is compared with.
  g726_state_t* reference = g726_init(nullptr, c.bitRate, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
  ASSERT_NE(reference, nullptr);
  std::vector<uint8_t> expected(samples.size());
  const int expectedBytes = g726_encode(reference, expected.data(), samples.data(), static_cast<int>(samples.size()));
  g726_free(reference);

  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(c.type));
  std::vector<uint8_t> got;
  std::vector<uint8_t> out(samples.size());
  size_t offset = 0;
  for (size_t call = 0; offset < samples.size(); ++call) {
    // The call sizes run 1, 38, 75 and so on, between 1 and 301. They are never zero, so the loop
    // advances, and they often end inside a group, which exercises the held samples.
    const int count = static_cast<int>(std::min<size_t>(1 + (call * 37) % 301, samples.size() - offset));
    const int n = encoder.StreamEncode(samples.data() + offset, count, out.data());
    got.insert(got.end(), out.begin(), out.begin() + n);
    offset += static_cast<size_t>(count);
  }
  // This has to stop the test on failure, since the comparison below reads got.size() bytes from
  // expected.
  ASSERT_LE(static_cast<int>(got.size()), expectedBytes);
  // Leaves room for one unfinished group, at most 5 bytes, the size of a group at 40k.
  EXPECT_GE(static_cast<int>(got.size()), expectedBytes - 5);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
}

// Decoded again, the coded tone comes back the closer the higher the rate.
TEST_P(G726Table, DecodesBackToTheTone) {
  const G726Case& c = GetParam();
  const std::vector<int16_t> samples = TestSignal(8000);
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(c.type));
  std::vector<uint8_t> coded(samples.size());
  const int bytes = encoder.StreamEncode(samples.data(), static_cast<int>(samples.size()), coded.data());
  g726_state_t* decoder = g726_init(nullptr, c.bitRate, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
  ASSERT_NE(decoder, nullptr);
  std::vector<int16_t> decoded(samples.size());
  const int count = g726_decode(decoder, decoded.data(), coded.data(), bytes);
  g726_free(decoder);
  // 8000 is a multiple of each group size, so no sample stays held in the encoder and the decoder
  // returns all of them.
  ASSERT_EQ(count, static_cast<int>(samples.size()));
  double signal = 0;
  double noise = 0;
  // The adaptive predictor needs a moment to settle.
  for (size_t i = 400; i < samples.size(); ++i) {
    signal += double(samples[i]) * samples[i];
    noise += (double(samples[i]) - decoded[i]) * (double(samples[i]) - decoded[i]);
  }
  // The floor of 1.0 keeps the division defined if the decoded signal matches exactly.
  const double snrDb = 10.0 * std::log10(signal / std::max(noise, 1.0));
  // Indexed by the type number: type 2 (16k) needs more than 5 dB and type 5 (40k) more than 20.
  // The first two entries just fill the unused types 0 and 1.
  const double wantedDb[] = {0, 0, 5, 10, 15, 20};
  EXPECT_GT(snrDb, wantedDb[c.type]) << "rate " << c.bitRate;
}

INSTANTIATE_TEST_SUITE_P(Rates, G726Table,
                         testing::Values(G726Case{"At16k", 2, 16000}, G726Case{"At24k", 3, 24000},
                                         G726Case{"At32k", 4, 32000}, G726Case{"At40k", 5, 40000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second Init restarts the stream: the same samples code to the same bytes again.
TEST(G72XEncoder, SecondInitRestartsTheStream) {
  // 801 samples are 100 groups of 8 and one left over, giving 300 bytes at 24k. The sample still
  // held must be dropped by the second Init, or it would shift the second run.
  const std::vector<int16_t> samples = TestSignal(801);
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG726At24k));
  std::vector<uint8_t> first(1000), second(1000);
  const int n1 = encoder.StreamEncode(samples.data(), 801, first.data());
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG726At24k));
  const int n2 = encoder.StreamEncode(samples.data(), 801, second.data());
  ASSERT_EQ(n1, 300);
  ASSERT_EQ(n1, n2);
  EXPECT_EQ(first, second);
}

}  // namespace
