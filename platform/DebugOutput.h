#pragma once
// The one process-wide debugger-output sink. Every diagnostic line of the plug-in goes through here.

#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using DebugSink = std::function<void(std::string_view)>;

// Writes one record whole to the current sink (thread-safe); the default sink is stderr.
void OutputDebugString(std::string_view text);

// Formats without a length limit, then hands the result to OutputDebugString as one record.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style formatting into a string of any length; "" when the format is null or invalid.
std::string FormatText(const char* format, va_list args);

// Replaces the process-wide sink; an empty function restores stderr.
void SetDebugSink(DebugSink sink);

// Returns the sink now in place (empty when stderr is in use).
DebugSink GetDebugSink();

// For tests: captures every record written while it is alive, then puts the previous sink back.
class ScopedDebugCapture {
 public:
  ScopedDebugCapture();
  ~ScopedDebugCapture();
  ScopedDebugCapture(const ScopedDebugCapture&) = delete;
  ScopedDebugCapture& operator=(const ScopedDebugCapture&) = delete;

  std::vector<std::string> Lines() const;      // every record captured so far, in order
  bool Contains(std::string_view text) const;  // true when some record contains text
  void Clear();                                // forgets the records captured so far

 private:
  struct Store {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Store> store_;
  DebugSink previous_;
};

}  // namespace platform
