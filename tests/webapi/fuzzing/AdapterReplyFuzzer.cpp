// libFuzzer target: a reply as a camera maker's web interface may send it, through the adapters'
// readers of capability and settings replies. The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "webapi/LilinCGI.h"
#include "webapi/MilesightCGI.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/TVTCGI.h"

namespace {

// A settings reader must leave a stream count the block can hold.
void CheckBlock(const VendorVideoSettings& block) {
  if (block.streamCount < 0 || block.streamCount > kVendorMaxStreams) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text;
  VendorVideoSettings block{};
  switch (data[0] % 7) {
    case 0: TVTCGI::CapabilityTextOf(reply, text); break;
    case 1: TVTCGI::StreamConfigOf(reply, block); break;
    case 2: LilinCGI::CapabilityTextOf(reply, text); break;
    case 3: LilinCGI::EncodeInfoOf(reply, block); break;
    case 4: MilesightCGI::CapabilityTextOf(reply, text); break;
    case 5: MilesightCGI::ConfigurationOf(reply, block); break;
    default: RaySharpCGI::CapabilityTextOf(reply, reply, 0, text); break;
  }
  CheckBlock(block);
  return 0;
}
