#pragma once
// Handing an adapter's stream capability text to the host's buffer record.

#include <cstring>
#include <string>

#include "video/ICGIAdapter.h"

namespace webapi {

// The needed size (text length plus 1) always; the text and its zero only into a buffer larger than
// that, so a buffer of exactly the needed size receives nothing.
inline void StoreProfileText(ProfileInfoBuffer& info, const std::string& text) {
    info.needed = static_cast<std::uint32_t>(text.size() + 1);
    if (info.buffer != nullptr && info.size > info.needed) std::memcpy(info.buffer, text.c_str(), text.size() + 1);
}

}  // namespace webapi
