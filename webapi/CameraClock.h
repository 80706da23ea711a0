// Setting a camera's clock: through ONVIF, or through the maker's web interface for the makers
// whose cameras take their clock that way (Uniview's synchronisation mode first, RaySharp, Ability).
#pragma once

#include <cstdint>

#include "core/DeviceRecord.h"
#include "core/host/VideoRecords.h"

// Sets the camera clock to the PC's UTC time with the brand's time-zone text; 1 when the camera
// took it, else 0 (also for a null record).
int32_t SetCameraDateTime(ONVIF_DEVICE_INDEX* record, const TimeSyncInfo& info);
