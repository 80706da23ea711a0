// libFuzzer target: a camera's sequence parameter set through the SPS head reader, then the bit
// reader's codes over what follows. A read never runs past the unit, so the reads must end.
#include <cstddef>
#include <cstdint>

#include "rtspclient/H264Bits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  h264::BitReader bits(data, size);
  h264::SpsHead head;
  if (h264::ReadSpsHead(bits, head) && head.chromaFormat > 3) __builtin_trap();
  std::uint32_t code = 0;
  std::int32_t signedCode = 0;
  // Every successful read takes at least one bit: more reads than bits means one took none.
  for (std::size_t reads = 0; bits.Unsigned(code) && bits.Signed(signedCode); ++reads)
    if (reads > 8 * size) __builtin_trap();
  return 0;
}
