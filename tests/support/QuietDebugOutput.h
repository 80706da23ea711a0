// For fuzz targets: the parsers log what they read, and a fuzzer's millions of inputs go to no sink.
#pragma once

#include <string_view>

#include "platform/DebugOutput.h"

namespace fuzzing {

inline void QuietDebugOutput() {
  static const bool quiet = (platform::SetDebugSink([](std::string_view) {}), true);
  (void)quiet;
}

}  // namespace fuzzing
