// The receiver's side of RTCP on a stream interleaved in the RTSP connection: what the sender's
// compound packets tell (its last sender report, the end of the stream), what was received of the
// RTP stream, and the receiver report that tells the sender the stream is still watched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rtspclient {

// What a sender's compound RTCP packet tells the receiver.
struct RtcpSenderNews {
  bool bye = false;         // a BYE (203) from the sender: the stream ended
  bool hasReport = false;   // a sender report (200) was read
  uint32_t senderSsrc = 0;  // of that report
  uint32_t ntpMiddle = 0;   // middle 32 bits of its NTP timestamp (the receiver report's LSR)
};

// Reads a compound RTCP packet: false when malformed (version not 2, a length that runs past the
// end, fewer than 4 bytes, a sender report too short for its sender information); what was read
// before the fault stays in news.
bool ReadRtcp(const uint8_t* data, size_t size, RtcpSenderNews& news);

// The RTP fixed header (RFC 3550 5.1): version to SSRC; a shorter packet carries no RTP.
constexpr size_t kRtpHeaderBytes = 12;

// What the receiver saw of one RTP stream (packets arrive in order over TCP).
class RtpReception {
 public:
  // one RTP packet as received (bytes of its fixed header are read; shorter than 12 bytes or
  // version not 2: ignored); a packet of another source starts the count anew (the sender restarted)
  void Saw(const uint8_t* packet, size_t size);
  // true once a packet was seen
  bool HasSource() const { return hasSource_; }
  // the SSRC of the packets counted
  uint32_t SourceSsrc() const { return ssrc_; }
  // cycles << 16 | highest sequence number (wraps counted)
  uint32_t ExtendedHighestSequence() const { return cycles_ | highest_; }
  // the extended sequence number of the first packet counted
  uint32_t FirstExtendedSequence() const { return first_; }
  // packets counted (duplicates included, as the sender's count of lost allows for)
  uint32_t Received() const { return received_; }

 private:
  bool hasSource_ = false;
  uint32_t ssrc_ = 0;
  uint32_t first_ = 0;
  uint32_t cycles_ = 0;  // wraps of the sequence number, shifted into the upper 16 bits
  uint16_t highest_ = 0;
  uint32_t received_ = 0;
};

struct ReceiverReportInput {
  uint32_t ourSsrc = 0;
  const RtpReception* reception = nullptr;  // null or no source yet: an RR with no report block
  uint32_t lastSenderReport = 0;            // LSR: middle 32 bits of the last SR's NTP time, 0 if none
  uint32_t delaySinceLastReport = 0;        // DLSR in 1/65536 s, 0 if no SR
};

// A compound RTCP packet: a receiver report (201) with at most one report block (fraction lost and
// cumulative lost from the packets expected since the first one and those received; jitter 0, as
// packets over TCP carry no arrival times worth measuring), then an SDES (202) with one CNAME item
// `cname` (cut to 255 bytes), its chunk ended by a null item and zero bytes to a 32-bit boundary.
std::vector<uint8_t> BuildReceiverReport(const ReceiverReportInput& input, std::string_view cname);

}  // namespace rtspclient
