#pragma once
// Filling a LAPI command request from a camera's device record.

#include "core/DeviceRecord.h"
#include "core/host/HostRecords.h"
#include "webapi/LapiRequest.h"

// The device record, host, port, user name and password of the record's ONVIF context (pointers into
// the record, which must outlive the request), body and response zero-filled; false without a record.
bool InitLapiRequestFromDevice(LapiRequest& request, ONVIF_DEVICE_INDEX* record);

// Switches the camera's sub stream on or off through the maker's LAPI for a one-off camera record;
// 1 when the camera took the change, else 0.
int32_t EnableSubStream(const OneOffInfo& camera, int32_t value);
