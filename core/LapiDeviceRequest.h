#pragma once
// Filling a LAPI command request from a camera's device record.

#include "core/DeviceRecord.h"
#include "webapi/LapiRequest.h"

// The device record, host, port, user name and password of the record's ONVIF context (pointers into
// the record, which must outlive the request), body and response zero-filled; false without a record.
bool InitLapiRequestFromDevice(LapiRequest& request, ONVIF_DEVICE_INDEX* record);
