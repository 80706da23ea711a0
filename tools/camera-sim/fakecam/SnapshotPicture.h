// The camera's still picture: colour bars of the main stream's size, encoded as a baseline JPEG, as
// the snapshot URI serves it.
#pragma once

#include <string>

namespace fakecam {

// Path of the snapshot URI; the query names the profile ("?token=Profile_1").
inline constexpr const char* kSnapshotPath = "/onvif/snapshot";

// A JPEG of width x height colour bars; "" when the size is not positive.
std::string SnapshotJpeg(int width, int height);

}  // namespace fakecam
