// libFuzzer target: what a camera sends in the RTSP connection once its stream plays: interleaved
// RTP and RTCP packets, RTSP messages between them, and noise.
#include <cstddef>
#include <cstdint>

#include "rtspclient/InterleavedFramer.h"
#include "rtspclient/RtcpReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rtspclient::RtpReception reception;
  std::size_t begin = 0;
  while (begin < size) {
    std::size_t needed = 0;
    const auto unit = rtspclient::InterleavedFramer::Next(data + begin, size - begin, needed);
    if (!unit) {
      // An unfinished unit asks for more than there is, or says nothing yet.
      if (needed != 0 && needed <= size - begin) __builtin_trap();
      break;
    }
    // Every unit moves the reading on, and what it names lies inside what it took.
    if (unit->consumed == 0 || unit->consumed > size - begin) __builtin_trap();
    if (unit->offset + unit->length > unit->consumed) __builtin_trap();
    if (unit->kind == rtspclient::InterleavedUnit::Kind::kPacket) {
      const std::uint8_t* packet = data + begin + unit->offset;
      rtspclient::RtcpSenderNews news;
      rtspclient::ReadRtcp(packet, unit->length, news);
      reception.Saw(packet, unit->length);
    }
    begin += unit->consumed;
  }
  rtspclient::ReceiverReportInput input;
  input.reception = &reception;
  const auto report = rtspclient::BuildReceiverReport(input, "fuzz");
  if (report.size() % 4 != 0) __builtin_trap();
  return 0;
}
