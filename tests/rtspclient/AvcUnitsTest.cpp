// H.264 units from the depayloader turned into Annex B: the picture size from the sequence
// parameter set, the parameter sets from the codec data, the lengths turned into start codes, and
// the GStreamer buffers that carry them (in place where the buffer allows, never into what others
// hold).
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rtspclient/AvcBuffers.h"
#include "rtspclient/AvcUnits.h"

namespace {

using rtspclient::AnnexBUnit;
using rtspclient::AvcUnits;
using rtspclient::ParseH264SpsSize;
using Bytes = std::vector<uint8_t>;

struct SpsCase {
  const char* name;
  Bytes sps;  // without start code
  // When false, the sizes in the row are not looked at and stay 0.
  bool readable;
  uint32_t width;
  uint32_t height;
};

// Sequence parameter sets as an encoder writes them (each names its profile and layout).
const SpsCase kSpsCases[] = {
    {"High1080pCroppedWithEmulationPrevention",
     {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78, 0x02, 0x27, 0xE5, 0xC0, 0x5A, 0x80, 0x80,
      0x80, 0xA0, 0x00, 0x00, 0x03, 0x00, 0x20, 0x00, 0x00, 0x07, 0x91, 0xE3, 0x06, 0x32, 0xC0},
     true,
     1920,
     1080},
    {"Main720p",
     {0x67, 0x4D, 0x40, 0x1F, 0xEC, 0xA0, 0x28, 0x02, 0xDD, 0x80, 0xB5, 0x01, 0x01, 0x01,
      0x40, 0x00, 0x00, 0x03, 0x00, 0x40, 0x00, 0x00, 0x0F, 0x23, 0xC6, 0x0C, 0x65, 0x80},
     true,
     1280,
     720},
    {"Baseline320x240",
     {0x67, 0x42, 0xC0, 0x15, 0xD9, 0x01, 0x41, 0xFB, 0x01, 0x6A, 0x0C, 0x0C, 0x0D, 0x4A,
      0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x79, 0x1E, 0x2C, 0x5C, 0x90},
     true,
     320,
     240},
    {"Baseline176x144",
     {0x67, 0x42, 0xC0, 0x15, 0xD9, 0x02, 0xC4, 0xEC, 0x05, 0xA8, 0x30, 0x30, 0x35, 0x28,
      0x00, 0x00, 0x03, 0x00, 0x08, 0x00, 0x00, 0x03, 0x01, 0xE4, 0x78, 0xB1, 0x72, 0x40},
     true,
     176,
     144},
    // High 4:4:4 with field pictures: crop units of one sample across, two down.
    {"High444Interlaced720x576",
     {0x67, 0xF4, 0x00, 0x1F, 0x90, 0xD9, 0xB2, 0x81, 0x68, 0x49, 0xB0, 0x16, 0xA0, 0xC0, 0xC0,
      0xC8, 0x00, 0x00, 0x03, 0x00, 0x08, 0x00, 0x00, 0x03, 0x01, 0xE4, 0xF8, 0xB1, 0x6C, 0xB0},
     true,
     720,
     576},
    {"CutShort", {0x67, 0x64, 0x00, 0x28, 0xAC}, false, 0, 0},
    {"NotAnSps", {0x68, 0xEB, 0xEC, 0xB2, 0x2C}, false, 0, 0},
    {"HeaderOnly", {0x67}, false, 0, 0},
    // Width of 4,096 macroblocks: no camera's picture.
    {"ImplausibleSize", {0x67, 0x42, 0xC0, 0x15, 0xD9, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF}, false, 0, 0},
};

class H264SpsSizeTest : public testing::TestWithParam<SpsCase> {};

TEST_P(H264SpsSizeTest, ReadsThePictureSize) {
  const SpsCase& c = GetParam();
  uint32_t width = 0;
  uint32_t height = 0;
  // An ASSERT, as the sizes mean nothing when the parser's verdict is already wrong. For
  // unreadable sets the test makes no demand on the two outputs.
  ASSERT_EQ(ParseH264SpsSize(c.sps.data(), c.sps.size(), width, height), c.readable);
  if (!c.readable) return;
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only. The same holds for the other two tables.
INSTANTIATE_TEST_SUITE_P(Sets, H264SpsSizeTest, testing::ValuesIn(kSpsCases),
                         [](const testing::TestParamInfo<SpsCase>& info) { return std::string(info.param.name); });

// Picked by position: a row inserted before the third would change the picture size the tests
// below expect. Returns a reference, so callers can pass its address.
const Bytes& Sps() { return kSpsCases[2].sps; }  // 320x240
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
// Differs from kPps in one byte, so a lost, repeated or swapped set shows up in the comparison.
const Bytes kOtherPps = {0x68, 0xCE, 0x38, 0x80};

// An avcC record with four-byte lengths (or the length size given) and these sets.
Bytes CodecData(std::initializer_list<const Bytes*> sps, std::initializer_list<const Bytes*> pps,
                uint8_t lengthSize = 4) {
  // Bytes 1 to 3 repeat the profile, compatibility and level bytes of Sps(). The next two have
  // their reserved bits set: a length size of 4 gives 0xFC | 3 = 0xFF, and one sequence set gives
  // 0xE0 | 1 = 0xE1.
  Bytes record = {
      1, 0x42, 0xC0, 0x15, static_cast<uint8_t>(0xFC | (lengthSize - 1)), static_cast<uint8_t>(0xE0 | sps.size())};
  // Each set follows its 16-bit length, high byte first: the 28 bytes of Sps() are announced as 00
  // 1C.
  const auto add = [&](const Bytes* set) {
    record.push_back(static_cast<uint8_t>(set->size() >> 8));
    record.push_back(static_cast<uint8_t>(set->size()));
    record.insert(record.end(), set->begin(), set->end());
  };
  for (const Bytes* set : sps) add(set);
  // Unlike the count of sequence sets, this one fills its byte with no reserved bits.
  record.push_back(static_cast<uint8_t>(pps.size()));
  for (const Bytes* set : pps) add(set);
  return record;
}

Bytes AnnexB(std::initializer_list<const Bytes*> units) {
  Bytes out;
  for (const Bytes* unit : units) {
    // Four bytes, the same as the usual length field, which is what lets a unit be turned without
    // moving its data.
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), unit->begin(), unit->end());
  }
  return out;
}

TEST(AvcUnitsTest, CodecDataGivesTheParameterSetsAndThePictureSize) {
  AvcUnits avc;
  const Bytes record = CodecData({&Sps()}, {&kPps, &kOtherPps});
  ASSERT_TRUE(avc.SetCodecData(record.data(), record.size()));
  // Sets come out in the order of the record, sequence set first, each behind its own start code:
  // 32 + 8 + 8 = 48 bytes.
  EXPECT_EQ(avc.Prefix(), AnnexB({&Sps(), &kPps, &kOtherPps}));
  EXPECT_EQ(avc.Width(), 320u);
  EXPECT_EQ(avc.Height(), 240u);
}

TEST(AvcUnitsTest, BrokenCodecDataKeepsNothing) {
  const Bytes good = CodecData({&Sps()}, {&kPps});
  // The good record is 6 + 2 + 28 + 1 + 2 + 4 = 43 bytes. Cut to 8, it announces 28 bytes of SPS
  // and holds none of them.
  const Bytes cases[] = {
      {},
      {1, 0x42, 0xC0, 0x15},
      Bytes(good.begin(), good.end() - 1),                  // the PPS cut short
      Bytes(good.begin(), good.begin() + 8),                // the SPS cut short
      {1, 0x42, 0xC0, 0x15, 0xFF, 0xE1, 0x00, 0x00, 0x00},  // a unit of no bytes
  };
  for (const Bytes& record : cases) {
    AvcUnits avc;
    // A good record goes in first, so the test also shows that a failed call clears what an
    // earlier one had stored, rather than leaving old sets in use.
    const Bytes first = CodecData({&Sps()}, {&kPps});
    avc.SetCodecData(first.data(), first.size());
    EXPECT_FALSE(avc.SetCodecData(record.data(), record.size())) << testing::PrintToString(record);
    EXPECT_TRUE(avc.Prefix().empty());
    EXPECT_EQ(avc.Width(), 0u);
  }
}

struct TurnCase {
  const char* name;
  Bytes unit;
  bool turns;
  Bytes expected;  // when it turns
};

// An empty unit becomes a bare start code and no input at all counts as success. HugeLength guards
// the bounds check: added in 32 bits, 4 + 0xFFFFFFFF wraps to 3 and would seem to fit.
const TurnCase kTurnCases[] = {
    {"OneUnit", {0, 0, 0, 3, 0x65, 0x88, 0x84}, true, {0, 0, 0, 1, 0x65, 0x88, 0x84}},
    {"SeveralUnits",
     {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 3, 0x65, 0x88, 0x84, 0, 0, 0, 1, 0x65},
     true,
     {0, 0, 0, 1, 0x06, 0x05, 0, 0, 0, 1, 0x65, 0x88, 0x84, 0, 0, 0, 1, 0x65}},
    {"EmptyUnitInside", {0, 0, 0, 0, 0, 0, 0, 1, 0x41}, true, {0, 0, 0, 1, 0, 0, 0, 1, 0x41}},
    {"NothingAtAll", {}, true, {}},
    {"LengthPastTheEnd", {0, 0, 0, 9, 0x65, 0x88}, false, {}},
    {"LastLengthPastTheEnd", {0, 0, 0, 1, 0x65, 0, 0, 0, 5, 0x41}, false, {}},
    {"LengthCutShort", {0, 0, 0, 1, 0x65, 0, 0}, false, {}},
    {"HugeLength", {0xFF, 0xFF, 0xFF, 0xFF, 0x65}, false, {}},
};

class AvcTurnTest : public testing::TestWithParam<TurnCase> {};

TEST_P(AvcTurnTest, TurnsLengthsIntoStartCodesInPlaceOrLeavesTheUnit) {
  const TurnCase& c = GetParam();
  AvcUnits avc;
  const Bytes record = CodecData({&Sps()}, {&kPps});
  // Needed before any turning: the length size comes from this record, and without it ToAnnexB
  // refuses.
  ASSERT_TRUE(avc.SetCodecData(record.data(), record.size()));
  // A copy, because the table is const and ToAnnexB writes into the bytes it is given.
  Bytes unit = c.unit;
  ASSERT_EQ(avc.ToAnnexB(unit.data(), unit.size()), c.turns);
  // A refused unit must come back with the bytes it had.
  EXPECT_EQ(unit, c.turns ? c.expected : c.unit);
}

INSTANTIATE_TEST_SUITE_P(Units, AvcTurnTest, testing::ValuesIn(kTurnCases),
                         [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(AvcUnitsTest, OtherLengthSizesAndMissingCodecDataAreNotTurned) {
  Bytes unit = {0, 0, 0, 1, 0x65};
  AvcUnits none;
  EXPECT_FALSE(none.ToAnnexB(unit.data(), unit.size()));
  AvcUnits twoBytes;
  // A two-byte length leaves no room for a four-byte start code in place. The record itself is
  // still accepted; only the turning is refused.
  const Bytes record = CodecData({&Sps()}, {&kPps}, 2);
  ASSERT_TRUE(twoBytes.SetCodecData(record.data(), record.size()));
  EXPECT_FALSE(twoBytes.ToAnnexB(unit.data(), unit.size()));
  EXPECT_EQ(unit, (Bytes{0, 0, 0, 1, 0x65}));
}

struct BufferCase {
  const char* name;
  bool keyFrame;
  gsize room;    // bytes free in front of the unit's data
  bool shared;   // someone else holds the unit too
  bool inPlace;  // the unit's own memory comes back
};

// The sets take (4 + 28) + (4 + 4) = 40 bytes, so 8 free bytes are too few and kParameterSetRoom
// must be at least 40. A delta frame gets no sets and needs no room, but a shared unit is copied
// whatever its room.
const BufferCase kBufferCases[] = {
    {"KeyFrameTakesTheSetsIntoTheRoomInFront", true, rtspclient::kParameterSetRoom, false, true},
    {"KeyFrameWithoutRoomIsCopied", true, 0, false, false},
    {"KeyFrameWithTooLittleRoomIsCopied", true, 8, false, false},
    {"DeltaFrameTurnsInPlaceWithoutSets", false, 0, false, true},
    {"SharedKeyFrameIsTurnedInACopy", true, rtspclient::kParameterSetRoom, true, false},
    {"SharedDeltaFrameIsTurnedInACopy", false, rtspclient::kParameterSetRoom, true, false},
};

class AvcBufferTest : public testing::TestWithParam<BufferCase> {
 protected:
  // GStreamer must be initialised before the first buffer is allocated. Running this once for the
  // suite is enough.
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  static GstBuffer* Unit(const Bytes& bytes, gsize room, bool keyFrame) {
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    // The prefix is memory reserved in front of the data. It doesn't count in the buffer's size,
    // but the data can later be extended backwards into it.
    params.prefix = room;
    GstBuffer* unit = gst_buffer_new_allocate(nullptr, bytes.size(), &params);
    gst_buffer_fill(unit, 0, bytes.data(), bytes.size());
    // GStreamer marks the frames that depend on others; a key frame is one without this flag.
    if (!keyFrame) GST_BUFFER_FLAG_SET(unit, GST_BUFFER_FLAG_DELTA_UNIT);
    return unit;
  }

  static Bytes Contents(GstBuffer* buffer) {
    // Extracting gathers the bytes across all memory blocks, so the check works however many the
    // buffer is made of.
    Bytes out(gst_buffer_get_size(buffer));
    gst_buffer_extract(buffer, 0, out.data(), out.size());
    return out;
  }
};

TEST_P(AvcBufferTest, GivesTheHostsUnitAndLeavesWhatOthersHold) {
  const BufferCase& c = GetParam();
  AvcUnits avc;
  const Bytes record = CodecData({&Sps()}, {&kPps});
  ASSERT_TRUE(avc.SetCodecData(record.data(), record.size()));
  const Bytes slice = {0x65, 0x88, 0x84, 0x21};
  const Bytes avcUnit = {0, 0, 0, 4, 0x65, 0x88, 0x84, 0x21};
  GstBuffer* unit = Unit(avcUnit, c.room, c.keyFrame);
  // Peeking takes no reference. The pointer is only compared later and never read through, as the
  // block may be gone once the unit has been copied.
  GstMemory* memory = gst_buffer_peek_memory(unit, 0);
  // A second reference makes the buffer no longer writable, which is how GStreamer shows that
  // someone else holds it.
  GstBuffer* other = c.shared ? gst_buffer_ref(unit) : nullptr;

  // The test's reference to unit is given away here: afterwards it releases only the result and
  // the other holder's reference.
  GstBuffer* turned = AnnexBUnit(unit, avc);
  ASSERT_NE(turned, nullptr);
  const Bytes expected = c.keyFrame ? AnnexB({&Sps(), &kPps, &slice}) : AnnexB({&slice});
  EXPECT_EQ(Contents(turned), expected);
  // In place means a single block that is the original one. The count matters, because sets put in
  // front as a block of their own would leave the slice's memory unchanged but not in one piece.
  EXPECT_EQ(gst_buffer_n_memory(turned) == 1 && gst_buffer_peek_memory(turned, 0) == memory, c.inPlace);
  // The flag has to survive on the copying path too, or a delta frame would pass for a key frame.
  EXPECT_EQ(GST_BUFFER_FLAG_IS_SET(turned, GST_BUFFER_FLAG_DELTA_UNIT), !c.keyFrame);
  if (other != nullptr) {
    EXPECT_EQ(Contents(other), avcUnit) << "the other holder's unit changed";
    gst_buffer_unref(other);
  }
  gst_buffer_unref(turned);
}

INSTANTIATE_TEST_SUITE_P(Buffers, AvcBufferTest, testing::ValuesIn(kBufferCases),
                         [](const testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// Shares the fixture for its GStreamer start-up and Unit(), but is not parameterised, so
// GetParam() can't be used here.
TEST_F(AvcBufferTest, UnitWhoseLengthsDoNotAddUpIsDropped) {
  AvcUnits avc;
  const Bytes record = CodecData({&Sps()}, {&kPps});
  ASSERT_TRUE(avc.SetCodecData(record.data(), record.size()));
  // The length says 9 and only 2 bytes follow. There is ample room in front, so the lengths alone
  // cause the drop. The unit is handed over without a name, so nothing is left here to release it.
  EXPECT_EQ(AnnexBUnit(Unit({0, 0, 0, 9, 0x65, 0x88}, rtspclient::kParameterSetRoom, true), avc), nullptr);
}

}  // namespace
