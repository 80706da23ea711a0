// libFuzzer target: the RTP payloads of a camera's metadata stream through the document assembly.
// Each payload is a length byte (its top bit the marker) and that many bytes; a few large payloads
// are repeated so the document bound is reached as well.
#include <cstddef>
#include <cstdint>

#include "rtspclient/MetadataAssembler.h"

namespace {
constexpr std::uint8_t kMarkerBit = 0x80;
constexpr std::uint8_t kRepeatBit = 0x40;  // the payload is pushed kRepeats times
constexpr std::size_t kRepeats = 20000;    // enough of a 63-byte payload to pass the document bound
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rtspclient::MetadataAssembler assembler;
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t head = data[at++];
    std::size_t length = head & ~(kMarkerBit | kRepeatBit);
    if (length > size - at) length = size - at;
    const std::size_t times = (head & kRepeatBit) != 0 ? kRepeats : 1;
    for (std::size_t n = 0; n < times; ++n) {
      const auto document = assembler.Push(data + at, length, (head & kMarkerBit) != 0 && n + 1 == times);
      if (document && document->size() > rtspclient::MetadataAssembler::kMaxDocumentBytes) __builtin_trap();
    }
    at += length;
  }
  return 0;
}
