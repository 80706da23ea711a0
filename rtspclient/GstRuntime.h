// GStreamer for this library: initialised once, never shut down (rtspsrc cannot be made again in
// a process after gst_deinit, and the library stays resident for the same reason).
#pragma once

namespace rtspclient {

class GstRuntime {
 public:
  // initialises GStreamer once for the process; false when it cannot be used
  static bool Ensure();
};

}  // namespace rtspclient
