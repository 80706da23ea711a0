#include "core/DeviceRecord.h"

#include "core/host/HostInterfaces.h"

ONVIF_DEVICE_INDEX::ONVIF_DEVICE_INDEX() = default;

// The camera object goes first (it stops the stream and the event pull thread), then the library
// context (which unsubscribes a live subscription), then the record's own lists.
ONVIF_DEVICE_INDEX::~ONVIF_DEVICE_INDEX() {
  cameraObject.reset();
  onvif::ReleaseContext(context);
  relayOutputs.clear();
  profileToken.clear();
}
