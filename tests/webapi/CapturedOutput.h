#pragma once
// The debugger output written while an object of this type lives.

#include <string>
#include <string_view>

#include "platform/DebugOutput.h"

namespace webapi_test {

struct CapturedOutput {
  std::string text;
  CapturedOutput() {
    platform::SetDebugSink([this](std::string_view line) { text.append(line); });
  }
  ~CapturedOutput() { platform::SetDebugSink({}); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
};

}  // namespace webapi_test
