// The units of an RTSP connection once the stream plays: interleaved packets, whole messages
// between them, and noise dropped up to the next unit, however the bytes arrive.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rtspclient/InterleavedFramer.h"

namespace {

using rtspclient::InterleavedFramer;
using rtspclient::InterleavedUnit;
using Bytes = std::vector<uint8_t>;
using Kind = InterleavedUnit::Kind;

// Feeds byte buffers to InterleavedFramer::Next and checks the unit it finds, or the size it
// reports in `needed` while a unit is incomplete. Packets are built here as '$', a channel, a
// 16-bit length with the high byte first, and filler; messages are plain text. One table drives
// whole streams, where the test itself moves on by each unit's consumed count, and a second grows
// a single unit byte by byte. The last tests probe empty input and headers that reach the size
// bound.
Bytes Packet(uint8_t channel, size_t length, uint8_t fill = 0x5A) {
  Bytes bytes = {'$', channel, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  bytes.resize(bytes.size() + length, fill);
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Next over an exact copy of the first `size` bytes, so that the sanitizer sees any read past them.
std::optional<InterleavedUnit> NextOfPrefix(const Bytes& bytes, size_t size, size_t& needed) {
  // The size must not exceed bytes.size(). At 0 the copy is empty, and its data() may be null.
  const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  return InterleavedFramer::Next(prefix.data(), prefix.size(), needed);
}

const std::string kReply = "RTSP/1.0 200 OK\r\nCSeq: 7\r\nSession: 12345678\r\n\r\n";
// This is the header alone. The cases append the five body bytes that its Content-Length
// announces, so its size is also the point from which the full size is known.
const std::string kBodyReply = "RTSP/1.0 200 OK\r\nCSeq: 8\r\nContent-Length: 5\r\n\r\n";
const std::string kRequest = "GET_PARAMETER rtsp://127.0.0.1/stream RTSP/1.0\r\nCSeq: 2\r\n\r\n";

// What one call of Next should give. The offset counts from the start of the bytes passed to that
// call, not from the start of the stream. A packet's offset of 4 steps over its header, so a
// payload of 20 bytes consumes 24. A skipped unit has only a consumed count, with offset and
// length 0. The status is 0 for packets, for requests and for status lines without a three-digit
// code.
struct Expected {
  Kind kind;
  uint8_t channel;
  size_t offset;
  size_t length;
  size_t consumed;
  int status;
};

// A whole stream and the units it splits into. trailingNeeded is 0 both when nothing is left and
// when the header of the remainder is incomplete; otherwise it is the full size of the unit that
// was cut short.
struct StreamCase {
  const char* name;
  Bytes bytes;
  std::vector<Expected> units;  // in order, each read from where the one before ended
  size_t trailingNeeded;        // `needed` for what is left after the last unit
};

// The lengths written as numbers include every CR and LF. In PacketCutShort the second header
// gives the length 0x0100, so 256 payload bytes and 4 header bytes make a needed size of 260,
// although one payload byte has arrived. A Content-Length of 1048576 is still waited for as a
// body, giving 44 + 1048576, while 1048577 makes the message end after its 44 header bytes.
const StreamCase kStreamCases[] = {
    {"PacketMessagePacket",
     Join({Packet(0, 20), Text(kReply), Packet(1, 8)}),
     {{Kind::kPacket, 0, 4, 20, 24, 0},
      {Kind::kMessage, 0, 0, kReply.size(), kReply.size(), 200},
      {Kind::kPacket, 1, 4, 8, 12, 0}},
     0},
    {"ReplyWithBody",
     Join({Text(kBodyReply + "hello"), Packet(2, 1)}),
     {{Kind::kMessage, 0, 0, kBodyReply.size() + 5, kBodyReply.size() + 5, 200}, {Kind::kPacket, 2, 4, 1, 5, 0}},
     0},
    {"ContentLengthNameInAnyCase",
     Text("RTSP/1.0 200 OK\r\ncontent-LENGTH:  3 \r\n\r\nabc"),
     {{Kind::kMessage, 0, 0, 43, 43, 200}},
     0},
    {"RequestFromServerHasNoStatus", Text(kRequest), {{Kind::kMessage, 0, 0, kRequest.size(), kRequest.size(), 0}}, 0},
    {"ErrorReply", Text("RTSP/1.0 454 Session Not Found\r\n\r\n"), {{Kind::kMessage, 0, 0, 34, 34, 454}}, 0},
    {"StatusOfTwoDigitsIsNone", Text("RTSP/1.0 20 OK\r\n\r\n"), {{Kind::kMessage, 0, 0, 18, 18, 0}}, 0},
    {"StatusOfFourDigitsIsNone", Text("RTSP/1.0 2000 OK\r\n\r\n"), {{Kind::kMessage, 0, 0, 20, 20, 0}}, 0},
    {"StatusWithoutVersionIsNone", Text("RTSP/ 200 OK\r\n\r\n"), {{Kind::kMessage, 0, 0, 16, 16, 0}}, 0},
    {"StatusWithoutReason", Text("RTSP/2.0 304\r\n\r\n"), {{Kind::kMessage, 0, 0, 16, 16, 304}}, 0},
    {"NoiseBeforePacket",
     Join({Bytes{0x00, 0xFF, 0x80, 0x0D}, Packet(3, 2)}),
     {{Kind::kSkipped, 0, 0, 0, 4, 0}, {Kind::kPacket, 3, 4, 2, 6, 0}},
     0},
    {"NoiseBeforeMessage",
     Join({Bytes{0x0D, 0x0A, 0x17}, Text(kReply)}),
     {{Kind::kSkipped, 0, 0, 0, 3, 0}, {Kind::kMessage, 0, 0, kReply.size(), kReply.size(), 200}},
     0},
    {"NoiseToTheEnd", Bytes{0x00, 0x01, 0x02}, {{Kind::kSkipped, 0, 0, 0, 3, 0}}, 0},
    {"EmptyPacket",
     Join({Packet(4, 0), Packet(5, 0)}),
     {{Kind::kPacket, 4, 4, 0, 4, 0}, {Kind::kPacket, 5, 4, 0, 4, 0}},
     0},
    {"LargestPacket", Packet(0, 0xFFFF), {{Kind::kPacket, 0, 4, 0xFFFF, 0x10003, 0}}, 0},
    // A length no server sends is a broken header: the message ends with its header.
    {"HugeContentLengthIsHeaderOnly",
     Join({Text("RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"), Packet(0, 1)}),
     {{Kind::kMessage, 0, 0, 60, 60, 200}, {Kind::kPacket, 0, 4, 1, 5, 0}},
     0},
    {"ContentLengthOverTheBoundIsHeaderOnly",
     Text("RTSP/1.0 200 OK\r\nContent-Length: 1048577\r\n\r\n"),
     {{Kind::kMessage, 0, 0, 44, 44, 200}},
     0},
    {"MalformedContentLengthIsHeaderOnly",
     Text("RTSP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n"),
     {{Kind::kMessage, 0, 0, 42, 42, 200}},
     0},
    {"NegativeContentLengthIsHeaderOnly",
     Text("RTSP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n"),
     {{Kind::kMessage, 0, 0, 39, 39, 200}},
     0},
    {"ContentLengthAtTheBoundIsABody", Text("RTSP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n"), {}, 44 + 1048576},
    {"PacketCutShort", Join({Packet(0, 2), Bytes{'$', 1, 0x01, 0x00, 0x11}}), {{Kind::kPacket, 0, 4, 2, 6, 0}}, 260},
    {"PacketHeaderCutShort", Bytes{'$', 1, 0x01}, {}, 0},
    {"MessageHeaderCutShort", Text("RTSP/1.0 200 OK\r\nCSeq: 3\r\n"), {}, 0},
};

class InterleavedStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(InterleavedStreamTest, ReadsTheUnitsInOrder) {
  const StreamCase& c = GetParam();
  size_t position = 0;
  for (size_t i = 0; i < c.units.size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(i));
    // Copied at its exact size, so a read past the end leaves the allocation instead of landing in
    // other test data.
    const Bytes rest(c.bytes.begin() + static_cast<std::ptrdiff_t>(position), c.bytes.end());
    size_t needed = 99;
    const auto unit = InterleavedFramer::Next(rest.data(), rest.size(), needed);
    ASSERT_TRUE(unit.has_value());
    const Expected& e = c.units[i];
    EXPECT_EQ(unit->kind, e.kind);
    EXPECT_EQ(unit->channel, e.channel);
    EXPECT_EQ(unit->offset, e.offset);
    EXPECT_EQ(unit->length, e.length);
    EXPECT_EQ(unit->consumed, e.consumed);
    EXPECT_EQ(unit->status, e.status);
    // The next call starts where this unit ended, so a wrong consumed count also upsets the units
    // after it.
    position += unit->consumed;
  }
  // No case expects 99, so the check below fails if Next returns without writing `needed`.
  size_t needed = 99;
  EXPECT_FALSE(NextOfPrefix(Bytes(c.bytes.begin() + static_cast<std::ptrdiff_t>(position), c.bytes.end()),
                            c.bytes.size() - position, needed)
                   .has_value());
  EXPECT_EQ(needed, c.trailingNeeded);
}

// The case name becomes part of the test name, so it has to be unique in its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Streams, InterleavedStreamTest, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// One complete unit for the byte-by-byte test. Below knownFrom bytes the expected `needed` is 0,
// and from there on it is the size of the whole unit.
struct SplitCase {
  const char* name;
  Bytes unit;
  size_t knownFrom;  // from this many bytes on, `needed` gives the unit's size
  Kind kind;
};

// The 13-byte packet shows its size as soon as its header is in, and the reply once its blank line
// is in. The request has no body, so its header ends where the unit ends: knownFrom equals its
// size, the loop stops one byte earlier, and `needed` is expected to stay 0 throughout.
const SplitCase kSplitCases[] = {
    {"Packet", Packet(1, 9), InterleavedFramer::kPacketHeaderBytes, Kind::kPacket},
    {"ReplyWithBody", Text(kBodyReply + "hello"), kBodyReply.size(), Kind::kMessage},
    {"Request", Text(kRequest), kRequest.size(), Kind::kMessage},
};

class InterleavedSplitTest : public testing::TestWithParam<SplitCase> {};

// Bytes arrive one at a time: no unit before the last byte, its size known once its header is in.
TEST_P(InterleavedSplitTest, WaitsForTheWholeUnit) {
  const SplitCase& c = GetParam();
  for (size_t size = 0; size < c.unit.size(); ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    size_t needed = 99;
    EXPECT_FALSE(NextOfPrefix(c.unit, size, needed).has_value());
    EXPECT_EQ(needed, size >= c.knownFrom ? c.unit.size() : 0u);
  }
  // A packet right behind the unit checks that Next stops at the unit's own end and does not take
  // in the bytes that follow.
  Bytes followed = Join({c.unit, Packet(0, 1)});
  size_t needed = 99;
  const auto unit = InterleavedFramer::Next(followed.data(), followed.size(), needed);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->kind, c.kind);
  EXPECT_EQ(unit->consumed, c.unit.size());
}

INSTANTIATE_TEST_SUITE_P(Units, InterleavedSplitTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(InterleavedFramerTest, NothingInNothingNeeded) {
  size_t needed = 99;
  // A null pointer goes with a size of zero here, as for a connection that has delivered no bytes
  // yet.
  EXPECT_FALSE(InterleavedFramer::Next(nullptr, 0, needed).has_value());
  EXPECT_EQ(needed, 0u);
}

// Letters without a header's end: waited for up to the bound, then dropped up to the next packet.
TEST(InterleavedFramerTest, OversizeHeaderIsNoiseUpToTheNextPacket) {
  constexpr size_t kBound = InterleavedFramer::kMaxMessageBytes;
  const Bytes letters(kBound, 'A');
  size_t needed = 99;
  // One byte below the bound the letters may still become a message, so nothing is dropped, and
  // the size stays unknown.
  EXPECT_FALSE(NextOfPrefix(letters, kBound - 1, needed).has_value());
  EXPECT_EQ(needed, 0u);
  auto unit = NextOfPrefix(letters, kBound, needed);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->kind, Kind::kSkipped);
  EXPECT_EQ(unit->consumed, kBound);

  Bytes withPacket = letters;
  // With '$' at index 100 there are 100 bytes of noise before it. The skip must end there, so that
  // the next call starts on the '$'.
  withPacket[100] = '$';
  unit = NextOfPrefix(withPacket, kBound, needed);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->kind, Kind::kSkipped);
  EXPECT_EQ(unit->consumed, 100u);
}

TEST(InterleavedFramerTest, HeaderEndingAtTheBoundIsAMessage) {
  constexpr size_t kBound = InterleavedFramer::kMaxMessageBytes;
  const std::string head = "RTSP/1.0 200 OK\r\nX-Pad: ";
  // The 4 taken off are the closing CR LF CR LF, which makes the text exactly kBound bytes long
  // with its header's end as the last bytes inside the bound.
  std::string text = head + std::string(kBound - head.size() - 4, 'p') + "\r\n\r\n";
  Bytes bytes = Join({Text(text), Packet(0, 1)});
  size_t needed = 99;
  auto unit = InterleavedFramer::Next(bytes.data(), bytes.size(), needed);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->kind, Kind::kMessage);
  EXPECT_EQ(unit->consumed, kBound);
  EXPECT_EQ(unit->status, 200);
  // One byte more and the header's end lies past the bound.
  text.insert(head.size(), "p");
  bytes = Join({Text(text), Packet(0, 1)});
  unit = InterleavedFramer::Next(bytes.data(), bytes.size(), needed);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->kind, Kind::kSkipped);
  // The skip does not stop at the bound: it runs over the whole text, now kBound + 1 bytes, to the
  // '$' of the packet behind it.
  EXPECT_EQ(unit->consumed, kBound + 1);
}

}  // namespace
