// libFuzzer target: status line and Content-Length of a reply header block as a camera may send it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "webapi/ReplyHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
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
    return 0;
}
