#pragma once
// The ratio tag of a picture size, as the RaySharp and Uniview capability texts write it.

#include <string>
#include <string_view>

namespace webapi {

// "1_1", "5_4", "4_3", "3_2", "20_19" or "16_9" for a "WxH" text; empty when W or H is 0 or missing.
std::string AspectRatioTag(std::string_view size);

}  // namespace webapi
