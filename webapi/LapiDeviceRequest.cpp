#include "webapi/LapiDeviceRequest.h"

#include <cstring>

#include "core/DeviceTexts.h"
#include "webapi/AdapterConnection.h"
#include "webapi/UniviewAPI.h"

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

int32_t EnableSubStream(const OneOffInfo& camera, int32_t value) {
  // The host's texts, each held to its field, for the request's pointers.
  const std::string host = FixedFieldText(camera.host, sizeof camera.host);
  const std::string user = FixedFieldText(camera.user, sizeof camera.user);
  const std::string password = FixedFieldText(camera.password, sizeof camera.password);
  LapiRequest request;
  request.port = camera.onvifPort;
  request.host = host.c_str();
  request.userName = user.c_str();
  request.password = password.c_str();
  request.commandId = LAPI_CMD_ENABLE_STREAM;
  request.number = value;
  request.result = 0;
  // The answer is whether the camera took the change, so the host never shows a stream as enabled
  // that is not.
  return ExecuteUniviewAPI(GetUniviewAPIMap(), &request) ? 1 : 0;
}
