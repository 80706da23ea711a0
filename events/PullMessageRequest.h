// What the pull thread hands the pull-point loop, and what the loop hands each topic class: the
// camera, its relay, the thread's two events, and the one notification being dispatched.
#pragma once

#include <cstdint>

#include "onvifclient/OnvifRecords.h"

namespace platform {
class ManualResetEvent;
}
struct ONVIF_DEVICE_INDEX;
class CVistrelObjectCallback;

struct PullMessageRequest {
  ONVIF_DEVICE_INDEX* record = nullptr;              // the camera; its context serves every request
  CVistrelObjectCallback* relay = nullptr;           // the camera's relay; events leave through it
  platform::ManualResetEvent* stopEvent = nullptr;   // set when the loop must end
  platform::ManualResetEvent* endedEvent = nullptr;  // set by the pull thread once Pull returned for good
  // The message being dispatched; points into the reply, valid until the loop frees it.
  const onvif::NotificationMessage* message = nullptr;
  int32_t currentTime = 0;      // low 32 bits of the carrying reply's CurrentTime
  int32_t terminationTime = 0;  // low 32 bits of its TerminationTime
};
