// libFuzzer target: the stream-range replies of a RaySharp camera through the adapter's capability
// text. The first byte picks the channel; a zero byte parts the main-stream reply from the
// sub-stream one (without one, the reply stands for both).
#include "tests/webapi/fuzzing/AdapterReaders.h"
#include "webapi/RaySharpCGI.h"

namespace {
constexpr int kChannels = 4;  // channels tried: the first two and two the replies rarely name
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::QuietDebugOutput();
  if (size == 0) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = reply.find('\0');
  const std::string_view sub = cut == std::string_view::npos ? reply : reply.substr(cut + 1);
  std::string text;
  try {
    RaySharpCGI::CapabilityTextOf(reply.substr(0, cut), sub, data[0] % kChannels, text);
  } catch (const std::exception&) {  // fails the operation, as its own catch makes it
  }
  return 0;
}
