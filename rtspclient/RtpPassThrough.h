// The element that stands in for rtpbin's jitter buffer when the packets come interleaved in the
// RTSP connection: in order and none missing, they need no reordering and no waiting, so it hands
// each packet on in the thread that read it (the jitter buffer queues it for a thread of its own:
// a wake-up and a context switch per packet). It keeps the jitter buffer's "latency" property,
// which rtpbin sets on whatever element it is given.
#pragma once

#include <gst/gst.h>

namespace rtspclient {

// a new pass-through element (floating reference, as rtpbin takes it)
GstElement* MakeRtpPassThrough();

}  // namespace rtspclient
