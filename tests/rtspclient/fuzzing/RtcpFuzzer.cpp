// libFuzzer target: a compound RTCP packet from the camera, and the same bytes as RTP packets the
// receiver counts, then the receiver report built from what was counted.
#include <cstddef>
#include <cstdint>

#include "rtspclient/RtcpReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rtspclient::RtcpSenderNews news;
  rtspclient::ReadRtcp(data, size, news);
  // Each byte of the input starts one more packet, so the counts see every kind of step.
  rtspclient::RtpReception reception;
  for (std::size_t at = 0; at < size; ++at) reception.Saw(data + at, size - at);
  rtspclient::ReceiverReportInput input;
  input.reception = &reception;
  const auto report = rtspclient::BuildReceiverReport(input, "fuzz");
  if (report.size() % 4 != 0) __builtin_trap();
  return 0;
}
