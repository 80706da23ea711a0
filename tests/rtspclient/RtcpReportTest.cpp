// RTCP on an interleaved stream: the sender's compound packets read (its report's NTP time, its
// BYE, broken packets refused), the RTP stream counted across sequence wraps, and the receiver
// report written field by field as the sender reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rtspclient/RtcpReport.h"

namespace {

using rtspclient::BuildReceiverReport;
using rtspclient::ReadRtcp;
using rtspclient::ReceiverReportInput;
using rtspclient::RtcpSenderNews;
using rtspclient::RtpReception;
using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetU32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes.at(at)) << 24 | static_cast<uint32_t>(bytes.at(at + 1)) << 16 |
         static_cast<uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

// The bytes without their last `count`.
Bytes Cut(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr uint32_t kSenderSsrc = 0x11223344;
constexpr uint32_t kNtpSeconds = 0xAABBCCDD;
constexpr uint32_t kNtpFraction = 0xEEFF0011;

// A sender report without report blocks: SSRC, NTP time, RTP time, packet and octet counts.
Bytes SenderReport(uint8_t firstByte = 0x80) {
  Bytes out = {firstByte, 200, 0, 6};
  for (const uint32_t value : {kSenderSsrc, kNtpSeconds, kNtpFraction, 90000u, 10u, 1000u}) PutU32(out, value);
  return out;
}

// One chunk with a CNAME of four letters, ended by a null item and padded to a word.
Bytes Description() {
  Bytes out = {0x81, 202, 0, 3};
  PutU32(out, kSenderSsrc);
  out.insert(out.end(), {1, 4, 'c', 'a', 'm', '1', 0, 0});
  return out;
}

Bytes Bye() {
  Bytes out = {0x81, 203, 0, 1};
  PutU32(out, kSenderSsrc);
  return out;
}

struct ReadCase {
  const char* name;
  Bytes bytes;
  bool wellFormed;
  bool hasReport;  // with the sender's SSRC and the middle of its NTP time
  bool bye;
};

const ReadCase kReadCases[] = {
    {"ReportAndDescription", Join({SenderReport(), Description()}), true, true, false},
    {"ReportDescriptionBye", Join({SenderReport(), Description(), Bye()}), true, true, true},
    {"ByeAlone", Bye(), true, false, true},
    {"PaddedReport", Join({SenderReport(0xA0)}), true, true, false},
    {"ReceiverReportTellsNothing", Join({Bytes{0x80, 201, 0, 1}, Bytes{0, 0, 0, 1}}), true, false, false},
    {"FewerThanFourBytes", Bytes{0x80, 200, 0}, false, false, false},
    {"LengthPastTheEnd", Cut(SenderReport(), 4), false, false, false},
    {"VersionOne", Join({SenderReport(0x40)}), false, false, false},
    {"VersionThree", Join({SenderReport(0xC0)}), false, false, false},
    {"ReportTooShortForItsSenderInfo", Join({Bytes{0x80, 200, 0, 1}, Bytes{0x11, 0x22, 0x33, 0x44}}), false, false,
     false},
    // What came before the fault is kept.
    {"BadVersionAfterTheReport", Join({SenderReport(), Bytes{0x40, 203, 0, 0}}), false, true, false},
    {"ByeCutShortAfterTheReport", Join({SenderReport(), Bytes{0x81, 203, 0, 1}}), false, true, false},
    {"TwoBytesLeftAfterTheReport", Join({SenderReport(), Bytes{0x81, 203}}), false, true, false},
};

class RtcpReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(RtcpReadTest, ReadsWhatTheSenderTells) {
  const ReadCase& c = GetParam();
  const Bytes bytes = c.bytes;  // exact size, so that the sanitizer sees any read past the end
  RtcpSenderNews news;
  EXPECT_EQ(ReadRtcp(bytes.data(), bytes.size(), news), c.wellFormed);
  EXPECT_EQ(news.hasReport, c.hasReport);
  EXPECT_EQ(news.bye, c.bye);
  if (!c.hasReport) return;
  EXPECT_EQ(news.senderSsrc, kSenderSsrc);
  EXPECT_EQ(news.ntpMiddle, 0xCCDDEEFFu);  // low half of the seconds, high half of the fraction
}

INSTANTIATE_TEST_SUITE_P(Packets, RtcpReadTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

constexpr uint32_t kSourceSsrc = 0xCAFEF00D;

// An RTP fixed header (version 2, no payload) with this sequence number and SSRC.
Bytes Rtp(uint16_t sequence, uint32_t ssrc = kSourceSsrc, uint8_t firstByte = 0x80) {
  Bytes out = {firstByte, 96, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
  PutU32(out, 1234);
  PutU32(out, ssrc);
  return out;
}

RtpReception Receive(const std::vector<Bytes>& packets) {
  RtpReception reception;
  for (const Bytes& packet : packets) reception.Saw(packet.data(), packet.size());
  return reception;
}

struct ReceptionCase {
  const char* name;
  std::vector<Bytes> packets;
  uint32_t ssrc;
  uint32_t extendedHighest;
  uint32_t received;
};

const ReceptionCase kReceptionCases[] = {
    {"InOrder", {Rtp(10), Rtp(11), Rtp(12)}, kSourceSsrc, 12, 3},
    {"WrapCountsACycle", {Rtp(65534), Rtp(65535), Rtp(0), Rtp(1)}, kSourceSsrc, 0x10001, 4},
    {"GapAcrossTheWrap", {Rtp(65530), Rtp(3)}, kSourceSsrc, 0x10003, 2},
    {"DuplicateCountedNotRaised", {Rtp(7), Rtp(8), Rtp(8)}, kSourceSsrc, 8, 3},
    {"OlderPacketDoesNotWrap", {Rtp(0), Rtp(65535)}, kSourceSsrc, 0, 2},
    {"ShortPacketIgnored", {Rtp(5), Cut(Rtp(6), 1), Rtp(7)}, kSourceSsrc, 7, 2},
    {"OtherVersionIgnored", {Rtp(5), Rtp(6, kSourceSsrc, 0x40), Rtp(7)}, kSourceSsrc, 7, 2},
    {"NewSourceStartsAnew", {Rtp(65535), Rtp(0), Rtp(300, 0x0BADBEEF)}, 0x0BADBEEF, 300, 1},
};

class RtpReceptionTest : public testing::TestWithParam<ReceptionCase> {};

TEST_P(RtpReceptionTest, CountsTheStream) {
  const ReceptionCase& c = GetParam();
  const RtpReception reception = Receive(c.packets);
  ASSERT_TRUE(reception.HasSource());
  EXPECT_EQ(reception.SourceSsrc(), c.ssrc);
  EXPECT_EQ(reception.ExtendedHighestSequence(), c.extendedHighest);
  EXPECT_EQ(reception.Received(), c.received);
}

INSTANTIATE_TEST_SUITE_P(Streams, RtpReceptionTest, testing::ValuesIn(kReceptionCases),
                         [](const testing::TestParamInfo<ReceptionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RtpReceptionTest, NothingValidSeenIsNoSource) {
  const RtpReception reception = Receive({Bytes{0x80, 96, 0, 1}, Rtp(1, kSourceSsrc, 0x00)});
  EXPECT_FALSE(reception.HasSource());
  EXPECT_EQ(reception.Received(), 0u);
}

// Field positions of the receiver report (header, our SSRC, one report block) and of the source
// description behind it.
constexpr size_t kReportCountAt = 0;
constexpr size_t kReportTypeAt = 1;
constexpr size_t kReportLengthAt = 2;
constexpr size_t kReporterSsrcAt = 4;
constexpr size_t kBlockSsrcAt = 8;
constexpr size_t kFractionAt = 12;
constexpr size_t kCumulativeAt = 13;
constexpr size_t kHighestAt = 16;
constexpr size_t kJitterAt = 20;
constexpr size_t kLsrAt = 24;
constexpr size_t kDlsrAt = 28;
constexpr size_t kReportWithBlockBytes = 32;
constexpr size_t kReportAloneBytes = 8;

uint16_t Length(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1)); }
uint32_t Cumulative(const Bytes& bytes) {
  return static_cast<uint32_t>(bytes.at(kCumulativeAt)) << 16 |
         static_cast<uint32_t>(bytes.at(kCumulativeAt + 1)) << 8 | bytes.at(kCumulativeAt + 2);
}

TEST(ReceiverReportTest, BlockFieldsWhereTheSenderReadsThem) {
  // 100 to 109 with 103 and 104 lost: ten expected, eight received.
  std::vector<Bytes> packets;
  for (uint16_t sequence = 100; sequence <= 109; ++sequence) {
    if (sequence != 103 && sequence != 104) packets.push_back(Rtp(sequence));
  }
  const RtpReception reception = Receive(packets);
  ReceiverReportInput input;
  input.ourSsrc = 0x01020304;
  input.reception = &reception;
  input.lastSenderReport = 0xCCDDEEFF;
  input.delaySinceLastReport = 0x00018000;  // 1.5 s
  const Bytes report = BuildReceiverReport(input, "vistrel");

  EXPECT_EQ(report.at(kReportCountAt), 0x81);  // version 2, no padding, one block
  EXPECT_EQ(report.at(kReportTypeAt), 201);
  EXPECT_EQ(Length(report, kReportLengthAt), kReportWithBlockBytes / 4 - 1);
  EXPECT_EQ(GetU32(report, kReporterSsrcAt), 0x01020304u);
  EXPECT_EQ(GetU32(report, kBlockSsrcAt), kSourceSsrc);
  EXPECT_EQ(report.at(kFractionAt), 2 * 256 / 10);
  EXPECT_EQ(Cumulative(report), 2u);
  EXPECT_EQ(GetU32(report, kHighestAt), 109u);
  EXPECT_EQ(GetU32(report, kJitterAt), 0u);
  EXPECT_EQ(GetU32(report, kLsrAt), 0xCCDDEEFFu);
  EXPECT_EQ(GetU32(report, kDlsrAt), 0x00018000u);
  // The source description: one chunk, our SSRC, the CNAME, a null item and padding.
  const Bytes description(report.begin() + kReportWithBlockBytes, report.end());
  const Bytes expected = {0x81, 202, 0, 4, 0x01, 0x02, 0x03, 0x04, 1, 7, 'v', 'i', 's', 't', 'r', 'e', 'l', 0, 0, 0};
  EXPECT_EQ(description, expected);
}

struct LossCase {
  const char* name;
  std::vector<Bytes> packets;
  uint8_t fraction;
  uint32_t cumulative;  // the 24-bit field as sent
};

std::vector<Bytes> WrapsWithGaps(int cycles) {
  // Three packets per cycle, each step just under half the range: nearly all expected lost.
  std::vector<Bytes> packets;
  uint16_t sequence = 0;
  for (int i = 0; i < cycles * 3; ++i, sequence = static_cast<uint16_t>(sequence + 0x5555))
    packets.push_back(Rtp(sequence));
  return packets;
}

const LossCase kLossCases[] = {
    {"NoneLost", {Rtp(1), Rtp(2), Rtp(3)}, 0, 0},
    {"LostAcrossTheWrap", {Rtp(65534), Rtp(1)}, 2 * 256 / 4, 2},
    {"DuplicatesMakeItNegative", {Rtp(1), Rtp(2), Rtp(2)}, 0, 0xFFFFFF},
    {"ClampedToTheLargestCount", WrapsWithGaps(130), 255, 0x7FFFFF},
};

class ReceiverReportLossTest : public testing::TestWithParam<LossCase> {};

TEST_P(ReceiverReportLossTest, CountsWhatWasLost) {
  const LossCase& c = GetParam();
  const RtpReception reception = Receive(c.packets);
  ReceiverReportInput input;
  input.reception = &reception;
  const Bytes report = BuildReceiverReport(input, "x");
  EXPECT_EQ(report.at(kFractionAt), c.fraction);
  EXPECT_EQ(Cumulative(report), c.cumulative);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReceiverReportLossTest, testing::ValuesIn(kLossCases),
                         [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST(ReceiverReportTest, NoSourceNoBlock) {
  const RtpReception nothingSeen;
  for (const RtpReception* reception : {static_cast<const RtpReception*>(nullptr), &nothingSeen}) {
    ReceiverReportInput input;
    input.ourSsrc = 0x0A0B0C0D;
    input.reception = reception;
    const Bytes report = BuildReceiverReport(input, "abcd");
    ASSERT_EQ(report.size(), kReportAloneBytes + 16u);
    EXPECT_EQ(report.at(kReportCountAt), 0x80);  // version 2, no block
    EXPECT_EQ(report.at(kReportTypeAt), 201);
    EXPECT_EQ(Length(report, kReportLengthAt), 1);
    EXPECT_EQ(GetU32(report, kReporterSsrcAt), 0x0A0B0C0Du);
    EXPECT_EQ(report.at(kReportAloneBytes + 1), 202);
  }
}

// However long the CNAME, the chunk ends with a null item and zeros up to a whole word, and the
// description's length field counts exactly that.
TEST(ReceiverReportTest, DescriptionPaddedToAWord) {
  for (const size_t nameBytes : {0u, 1u, 2u, 3u, 4u, 5u, 254u, 255u, 300u}) {
    SCOPED_TRACE("name of " + std::to_string(nameBytes));
    const std::string name(nameBytes, 'n');
    const Bytes report = BuildReceiverReport(ReceiverReportInput{}, name);
    const Bytes description(report.begin() + kReportAloneBytes, report.end());
    const size_t itemBytes = std::min<size_t>(nameBytes, 255);
    ASSERT_EQ(description.size() % 4, 0u);
    EXPECT_EQ((Length(description, 2) + 1u) * 4, description.size());
    EXPECT_EQ(description.at(8), 1);  // CNAME
    EXPECT_EQ(description.at(9), itemBytes);
    const size_t end = 10 + itemBytes;
    ASSERT_GT(description.size(), end);  // room for the null item
    EXPECT_LT(description.size() - end, 5u);
    for (size_t i = end; i < description.size(); ++i) EXPECT_EQ(description[i], 0) << i;
  }
}

}  // namespace
