// libFuzzer target: what a camera's H.264 stream hands the receive path: the codec data of its
// caps, its sequence parameter sets and its length-prefixed access units.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtspclient/AvcUnits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rtspclient::AvcUnits avc;
  const bool kept = avc.SetCodecData(data, size);
  // Parameter sets are kept with a start code each: never more than the record held, and four bytes each.
  if (avc.Prefix().size() > 4 * size) __builtin_trap();
  if (!kept && (!avc.Prefix().empty() || avc.Width() != 0)) __builtin_trap();
  uint32_t width = 0;
  uint32_t height = 0;
  if (rtspclient::ParseH264SpsSize(data, size, width, height) && (width == 0 || height == 0)) __builtin_trap();
  // The same bytes as an access unit: turned whole or left as they came.
  std::vector<std::uint8_t> unit(data, data + size);
  rtspclient::AvcUnits fourBytes;
  const std::uint8_t record[] = {1, 0x42, 0xC0, 0x15, 0xFF, 0xE0, 0x00};
  fourBytes.SetCodecData(record, sizeof(record));
  if (!fourBytes.ToAnnexB(unit.data(), unit.size()) && !std::equal(unit.begin(), unit.end(), data)) __builtin_trap();
  return 0;
}
