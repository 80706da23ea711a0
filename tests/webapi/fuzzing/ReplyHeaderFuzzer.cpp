// libFuzzer target: a reply as a camera may send it, through the header parsers and the reply sink
// that sizes and fills the caller's buffer by it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "webapi/ReplyBodySink.h"
#include "webapi/ReplyHeaders.h"

namespace {

// Largest reply the sink may accept here: small, so the fuzzer's memory stays bounded.
constexpr std::uint32_t kMaxReply = 1u << 16;
// Body bytes handed over per write, as a network read would.
constexpr std::size_t kChunk = 7;

void CheckParsers(std::string_view block) {
  const int status = webapi::ParseStatusCode(block);
  if (status < 0 || status > 999) __builtin_trap();
  const std::optional<std::string_view> value = webapi::FindHeaderValue(block, "Content-Length");
  const std::optional<std::uint64_t> length = webapi::ParseContentLength(block);
  if (length && !value) __builtin_trap();
  if (value && (value->data() < block.data() || value->data() + value->size() > block.data() + block.size()))
    __builtin_trap();  // the value is a view into the block, never past it
  if (length && value)
    for (const char c : *value)
      if (c < '0' || c > '9') __builtin_trap();
}

void CheckSink(std::string_view reply, std::uint32_t capacity) {
  auto buffer = std::make_unique<char[]>(capacity);
  std::uint32_t size = capacity;
  webapi::ReplyBodySink sink(buffer, size, kMaxReply);
  std::size_t pos = 0;
  while (pos < reply.size() && !sink.HeadersDone()) {
    const std::size_t end = reply.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? reply.size() : end + 1;
    if (!sink.TakeHeaderLine(reply.substr(pos, next - pos))) return;
    pos = next;
  }
  for (; pos < reply.size(); pos += kChunk)
    if (!sink.TakeBody(reply.data() + pos, std::min(kChunk, reply.size() - pos))) break;
  sink.Finish();
  if (size > kMaxReply) __builtin_trap();
  (void)buffer[size];  // the closing zero is inside the buffer (AddressSanitizer checks the access)
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckParsers(input.substr(1));
  CheckSink(input.substr(1), std::uint32_t(data[0]) + 1);  // capacities 1 to 256
  return 0;
}
