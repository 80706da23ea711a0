// The common frame of the makers' adapter targets: the first byte of an input chooses the reader
// (even: the capability text, odd: the settings block), the rest is the camera's reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "tests/support/QuietDebugOutput.h"
#include "webapi/VendorVideoSettings.h"

namespace fuzzing {

// Runs one reader over the reply as the adapter's operation does (an exception fails the operation,
// as the operation's own catch makes it); a settings reader must leave a stream count the block holds.
template <typename CapabilityReader, typename SettingsReader>
int RunAdapterReaders(const std::uint8_t* data, std::size_t size, CapabilityReader capability,
                      SettingsReader settings) {
  QuietDebugOutput();
  if (size == 0) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      std::string text;
      capability(reply, text);
      return 0;
    }
    VendorVideoSettings block{};
    settings(reply, block);
    if (block.streamCount < 0 || block.streamCount > kVendorMaxStreams) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace fuzzing
