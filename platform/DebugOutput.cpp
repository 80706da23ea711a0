/*
 * Turns printf-style calls into text records and passes each to one replaceable sink, or to stderr
 * while the sink is empty. DebugPrintf formats and calls OutputDebugString, which picks the
 * destination. The sink and its mutex are shared by the whole process. ScopedDebugCapture swaps in
 * a sink that stores the records and puts the earlier one back on destruction.
 */
#include "platform/DebugOutput.h"

#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

// Room for most lines without a second formatting pass.
constexpr std::size_t kInlineFormatBuffer = 512;

// Function-local statics are built on first use, so the sink and its lock work even when called
// from another file's static initialiser.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

DebugSink& CurrentSink() {
  static DebugSink sink;
  return sink;
}

void WriteToStderr(std::string_view text) {
  // One write per record so that lines of concurrent writers never interleave.
  const char* data = text.data();
  // write may accept only part of the text, so the loop continues from the first unwritten byte.
  // An interrupted call is repeated; on other errors the rest is dropped.
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void OutputDebugString(std::string_view text) {
  try {
    // The lock is held while the sink runs. A sink must therefore not call OutputDebugString,
    // SetDebugSink or GetDebugSink, because this mutex is not recursive.
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugSink& sink = CurrentSink();
    if (sink) {
      sink(text);
    } else {
      WriteToStderr(text);
    }
  } catch (...) {
    // Diagnostics never take the caller down.
  }
}

std::string FormatText(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  char inlineBuffer[kInlineFormatBuffer];
  va_list retry;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(retry, args);
  const int needed = std::vsnprintf(inlineBuffer, sizeof inlineBuffer, format, args);
  std::string text;
  try {
    if (needed < 0) {
      // An invalid format yields nothing.
    } else if (static_cast<std::size_t>(needed) < sizeof inlineBuffer) {
      text.assign(inlineBuffer, static_cast<std::size_t>(needed));
    } else {
      // The extra byte holds the terminating NUL, which the last resize cuts off. A result of 511
      // characters still fits the stack buffer; 512 needs 513 bytes here.
      text.resize(static_cast<std::size_t>(needed) + 1);
      std::vsnprintf(text.data(), text.size(), format, retry);
      text.resize(static_cast<std::size_t>(needed));
    }
  } catch (...) {
    text.clear();
  }
  va_end(retry);
  return text;
}

void DebugPrintf(const char* format, ...) {
  if (format == nullptr) return;
  // Most lines fit the buffer on the stack and go out without an allocation.
  char inlineBuffer[kInlineFormatBuffer];
  va_list args;
  va_start(args, format);
  va_list retry;
  va_copy(retry, args);
  const int needed = std::vsnprintf(inlineBuffer, sizeof inlineBuffer, format, args);
  va_end(args);
  if (needed > 0 && static_cast<std::size_t>(needed) < sizeof inlineBuffer) {
    va_end(retry);
    OutputDebugString(std::string_view(inlineBuffer, static_cast<std::size_t>(needed)));
    return;
  }
  std::string text;
  try {
    // Long text only: FormatText measures again and allocates. An empty result or a format error
    // sends no record.
    if (needed > 0) text = FormatText(format, retry);
  } catch (...) {
  }
  va_end(retry);
  if (!text.empty()) OutputDebugString(text);
}

void SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  CurrentSink() = std::move(sink);
}

DebugSink GetDebugSink() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return CurrentSink();
}

ScopedDebugCapture::ScopedDebugCapture() : store_(std::make_shared<Store>()), previous_(GetDebugSink()) {
  // The sink shares ownership of the store, so a copy of it obtained through GetDebugSink stays
  // valid after the capture is gone.
  std::shared_ptr<Store> store = store_;
  SetDebugSink([store](std::string_view text) {
    std::lock_guard<std::mutex> lock(store->mutex);
    store->lines.emplace_back(text);
  });
}

// Nested captures must end in reverse order of creation, or an older sink is put back over a newer
// one.
ScopedDebugCapture::~ScopedDebugCapture() { SetDebugSink(std::move(previous_)); }

std::vector<std::string> ScopedDebugCapture::Lines() const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  return store_->lines;
}

bool ScopedDebugCapture::Contains(std::string_view text) const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  for (const std::string& line : store_->lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void ScopedDebugCapture::Clear() {
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->lines.clear();
}

}  // namespace platform
