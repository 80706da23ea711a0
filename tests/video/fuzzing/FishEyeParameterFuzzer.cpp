// libFuzzer target: the fish-eye parameter list of a camera's web interface.
#include <cstddef>
#include <cstdint>
#include <string>

#include "video/IPCamVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  FishEyeLens lens{};
  if (IPCamVideo::ParseFishEyeParameters(reply, lens)) {
    // Every value read stands in the reply as text, so a success needs at least the six keys.
    if (size < 6 * sizeof("root.Fisheye.F0.View")) __builtin_trap();
  }
  return 0;
}
