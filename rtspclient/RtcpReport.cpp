#include "rtspclient/RtcpReport.h"

#include <algorithm>

namespace rtspclient {

namespace {

// Every RTCP and RTP packet starts with version 2 in its two top bits.
constexpr uint8_t kVersion = 2;
constexpr unsigned kVersionShift = 6;
constexpr uint8_t kCountMask = 0x1F;  // reception report or source count, below version and padding
constexpr size_t kRtcpHeaderBytes = 4;
constexpr size_t kSsrcBytes = 4;  // the sender's SSRC behind every header
constexpr size_t kWordBytes = 4;  // RTCP lengths count 32-bit words, less one
// Packet types.
constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kBye = 203;
// A sender report: header, the sender's SSRC, then its NTP time (seconds, fraction), RTP time and
// counts.
constexpr size_t kSenderSsrcAt = 4;
constexpr size_t kNtpSecondsAt = 8;
constexpr size_t kNtpFractionAt = 12;
constexpr size_t kSenderReportBytes = 28;
// A report block: SSRC, fraction lost, cumulative lost, extended highest sequence, jitter, LSR,
// DLSR.
constexpr size_t kReportBlockBytes = 24;
// Cumulative lost is a signed 24-bit field: counts beyond it are clamped to its ends.
constexpr int64_t kMaxLost = 0x7FFFFF;
constexpr int64_t kMinLost = -0x800000;
constexpr uint32_t kLostMask = 0xFFFFFF;
// The fraction lost is a fixed-point number with the binary point at the left of its 8 bits.
constexpr unsigned kFractionShift = 8;
constexpr int64_t kMaxFraction = 255;
// The SDES CNAME item: its type, its one-byte length (so at most 255 bytes of text), and the null
// item that ends the chunk.
constexpr uint8_t kCnameItem = 1;
constexpr size_t kItemHeadBytes = 2;
constexpr size_t kMaxItemBytes = 255;
constexpr uint8_t kEndItem = 0;
// Where the RTP fixed header holds its sequence number and SSRC.
constexpr size_t kSequenceAt = 2;
constexpr size_t kRtpSsrcAt = 8;
// A forward step of the sequence number below half its range is the stream going on (a wrap from
// 65535 to 0 among them); a larger one is a packet from before.
constexpr uint16_t kMaxForwardStep = 0x8000;
constexpr uint32_t kSequenceCycle = 0x10000;

uint32_t ReadU32(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
         static_cast<uint32_t>(data[2]) << 8 | data[3];
}

uint16_t ReadU16(const uint8_t* data) { return static_cast<uint16_t>(data[0] << 8 | data[1]); }

// Appends RTCP fields in network byte order.
class RtcpWriter {
 public:
  explicit RtcpWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t value) { out_.push_back(value); }
  void U16(uint16_t value) {
    U8(static_cast<uint8_t>(value >> 8));
    U8(static_cast<uint8_t>(value));
  }
  void U24(uint32_t value) {
    U8(static_cast<uint8_t>(value >> 16));
    U16(static_cast<uint16_t>(value));
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value >> 16));
    U16(static_cast<uint16_t>(value));
  }
  // version 2, no padding, the count; the type; the packet's length (whole words) less one
  void Header(uint8_t count, uint8_t type, size_t packetBytes) {
    U8(static_cast<uint8_t>(kVersion << kVersionShift | (count & kCountMask)));
    U8(type);
    U16(static_cast<uint16_t>(packetBytes / kWordBytes - 1));
  }

 private:
  std::vector<uint8_t>& out_;
};

// The report block's fraction lost and cumulative lost, from the packets expected (first to
// highest sequence number) and those received; duplicates may make the count negative.
void LossFields(const RtpReception& reception, uint8_t& fraction, uint32_t& cumulative) {
  const int64_t expected = int64_t{reception.ExtendedHighestSequence()} - reception.FirstExtendedSequence() + 1;
  const int64_t lost = expected - int64_t{reception.Received()};
  fraction = lost <= 0 || expected <= 0
                 ? 0
                 : static_cast<uint8_t>(std::min(kMaxFraction, (lost << kFractionShift) / expected));
  cumulative = static_cast<uint32_t>(std::clamp(lost, kMinLost, kMaxLost)) & kLostMask;
}

}  // namespace

bool ReadRtcp(const uint8_t* data, size_t size, RtcpSenderNews& news) {
  if (data == nullptr || size < kRtcpHeaderBytes) return false;
  for (size_t position = 0; position < size;) {
    const size_t left = size - position;
    if (left < kRtcpHeaderBytes) return false;
    const uint8_t* packet = data + position;
    if (packet[0] >> kVersionShift != kVersion) return false;
    const size_t packetBytes = (size_t{ReadU16(packet + 2)} + 1) * kWordBytes;
    if (packetBytes > left) return false;
    // The sender's NTP time, its middle 32 bits as the receiver report quotes it back.
    if (packet[1] == kSenderReport) {
      if (packetBytes < kSenderReportBytes) return false;
      news.hasReport = true;
      news.senderSsrc = ReadU32(packet + kSenderSsrcAt);
      news.ntpMiddle = ReadU32(packet + kNtpSecondsAt) << 16 | ReadU32(packet + kNtpFractionAt) >> 16;
    } else if (packet[1] == kBye) {
      news.bye = true;
    }
    position += packetBytes;
  }
  return true;
}

void RtpReception::Saw(const uint8_t* packet, size_t size) {
  if (packet == nullptr || size < kRtpHeaderBytes || packet[0] >> kVersionShift != kVersion) return;
  const uint16_t sequence = ReadU16(packet + kSequenceAt);
  const uint32_t ssrc = ReadU32(packet + kRtpSsrcAt);
  // The first packet, or one of another source: the count starts here.
  if (!hasSource_ || ssrc != ssrc_) {
    hasSource_ = true;
    ssrc_ = ssrc;
    first_ = sequence;
    cycles_ = 0;
    highest_ = sequence;
    received_ = 1;
    return;
  }
  ++received_;
  // A step forward raises the highest number; below the last highest, the number wrapped.
  const uint16_t step = static_cast<uint16_t>(sequence - highest_);
  if (step == 0 || step >= kMaxForwardStep) return;
  if (sequence < highest_) cycles_ += kSequenceCycle;
  highest_ = sequence;
}

std::vector<uint8_t> BuildReceiverReport(const ReceiverReportInput& input, std::string_view cname) {
  const bool withBlock = input.reception != nullptr && input.reception->HasSource();
  const std::string_view text = cname.substr(0, std::min(cname.size(), kMaxItemBytes));
  const size_t reportBytes = kRtcpHeaderBytes + kSsrcBytes + (withBlock ? kReportBlockBytes : 0);
  // The chunk: SSRC, CNAME type, length and text, then the null item and zeros to a whole word.
  const size_t chunkBytes = (kSsrcBytes + kItemHeadBytes + text.size() + 1 + kWordBytes - 1) / kWordBytes * kWordBytes;
  const size_t descriptionBytes = kRtcpHeaderBytes + chunkBytes;
  std::vector<uint8_t> out;
  out.reserve(reportBytes + descriptionBytes);
  RtcpWriter writer(out);
  // The receiver report: our SSRC, then the block about the one source received.
  writer.Header(withBlock ? 1 : 0, kReceiverReport, reportBytes);
  writer.U32(input.ourSsrc);
  if (withBlock) {
    const RtpReception& reception = *input.reception;
    uint8_t fraction = 0;
    uint32_t cumulative = 0;
    LossFields(reception, fraction, cumulative);
    writer.U32(reception.SourceSsrc());
    writer.U8(fraction);
    writer.U24(cumulative);
    writer.U32(reception.ExtendedHighestSequence());
    writer.U32(0);  // interarrival jitter
    writer.U32(input.lastSenderReport);
    writer.U32(input.delaySinceLastReport);
  }
  // The source description: one chunk, our SSRC with its CNAME.
  writer.Header(1, kSourceDescription, descriptionBytes);
  writer.U32(input.ourSsrc);
  writer.U8(kCnameItem);
  writer.U8(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  out.resize(reportBytes + descriptionBytes, kEndItem);
  return out;
}

}  // namespace rtspclient
