#include "core/LapiDeviceRequest.h"

#include <cstring>

#include "webapi/AdapterConnection.h"

bool InitLapiRequestFromDevice(LapiRequest& request, ONVIF_DEVICE_INDEX* record) {
  if (record == nullptr) return false;
  const auto& ctx = record->context;
  request.device = record;
  request.host = ctx.deviceService.host.c_str();
  // A device address without a port is on the scheme's default one; the LAPI speaks plain HTTP.
  request.port = ctx.deviceService.port != 0 ? ctx.deviceService.port : webapi::kDefaultWebPort;
  request.userName = ctx.userName.c_str();
  request.password = ctx.password.c_str();
  std::memset(request.body, 0, sizeof request.body);
  std::memset(request.response, 0, sizeof request.response);
  return true;
}
