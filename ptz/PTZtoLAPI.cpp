#include "ptz/PTZtoLAPI.h"

#include "webapi/LapiDeviceRequest.h"
#include "webapi/UniviewAPI.h"

bool PTZtoLAPI::Finish() {
  LapiRequest request;
  InitLapiRequestFromDevice(request, &Record());
  request.commandId = action_.code;  // the action codes are the LAPI command ids
  request.number = action_.speed;
  request.data = action_.data;
  return ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
}
