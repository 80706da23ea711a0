// An Ability camera's image sensor values (brightness, contrast, colour desaturation, sharpness,
// gamma) through the maker's web interface, on a connect record's host and web port with its
// credentials: the device operations the camera attributes take for these cameras.
#pragma once

#include "core/host/HostRecords.h"

// One sensor value by code (0..4, see AbilityCGI::GetSensorSetting) with the range the interface
// gives; false when the camera could not be reached or refused.
bool AbilityGetSensorSetting(const ConnectInfo& info, int code, int* value, int* minimum, int* maximum);
// One sensor value by code, or all of them for code -1; true when the camera took it.
bool AbilitySetSensorSetting(const ConnectInfo& info, int code, int value);
