#include "webapi/AbilitySensor.h"

#include "core/DeviceTexts.h"
#include "webapi/AbilityCGI.h"

namespace {

// The adapter on the record's host and web port with its credentials (a web port of 0 is the
// adapter's secure default).
AbilityCGI AdapterFor(const ConnectInfo& info) {
  AbilityCGI adapter;
  adapter.SetConnection(FixedFieldText(info.host, sizeof info.host), info.webPort,
                        FixedFieldText(info.user, sizeof info.user),
                        FixedFieldText(info.password, sizeof info.password));
  return adapter;
}

}  // namespace

bool AbilityGetSensorSetting(const ConnectInfo& info, int code, int* value, int* minimum, int* maximum) {
  return AdapterFor(info).GetSensorSetting(code, value, minimum, maximum);
}

bool AbilitySetSensorSetting(const ConnectInfo& info, int code, int value) {
  return AdapterFor(info).SetSensorSetting(code, value);
}
