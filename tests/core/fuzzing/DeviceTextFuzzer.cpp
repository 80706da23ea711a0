// libFuzzer target: the device texts a camera reports (its hardware address, its firmware version,
// the URIs it names) through the rules that read and redact them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/DeviceTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::uint8_t mac[6] = {};
  ParseMacAddress(mac, text);
  FirmwareNumber(text);
  RedactUserInfo(text);
  return 0;
}
