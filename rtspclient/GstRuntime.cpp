/*
 * Starts GStreamer on the first call and stores the outcome; simultaneous callers wait for it, and
 * a failed start is not tried again, so later calls return false too.
 */
#include "rtspclient/GstRuntime.h"

#include <gst/gst.h>

#include <mutex>
#include <string>

#include "rtspclient/RtspLog.h"

namespace rtspclient {

bool GstRuntime::Ensure() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error) == TRUE;
    if (!ready) {
      RtspLog(std::string("GStreamer cannot start: ") + (error != nullptr ? error->message : "unknown"));
    }
    if (error != nullptr) g_error_free(error);
  });
  return ready;
}

}  // namespace rtspclient
