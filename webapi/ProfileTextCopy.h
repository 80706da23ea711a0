#pragma once
// Handing an adapter's stream capability text to the host's buffer record.

#include <cstring>
#include <string>

#include "video/ICGIAdapter.h"

namespace webapi {

// The needed size (text length plus 1) always; the text and its zero whenever they fit, so that the
// caller's "true only when the text stands in the buffer" holds for a buffer of exactly that size.
inline void StoreProfileText(ProfileInfoBuffer& info, const std::string& text) {
    info.neededSize = static_cast<std::uint32_t>(text.size() + 1);
    if (info.buffer != nullptr && info.bufferSize >= info.neededSize)
        std::memcpy(info.buffer, text.c_str(), text.size() + 1);
}

}  // namespace webapi
