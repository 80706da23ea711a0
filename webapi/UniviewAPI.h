#pragma once
// The LAPI command set: one stateless command object per numbered command in one process-wide,
// read-only registry. A caller fills a LapiRequest and runs it with ExecuteUniviewAPI.

#include <cstdint>
#include <map>
#include <memory>

#include "webapi/LapiRequest.h"

// Command ids (there is no 49).
enum LapiCommandId : std::int32_t {
  LAPI_CMD_PATROL_START = 40,
  LAPI_CMD_PATROL_STOP = 41,
  LAPI_CMD_RECORD_PATROL_START = 42,
  LAPI_CMD_RECORD_PATROL_STOP = 43,
  LAPI_CMD_START_PATROL_RECORD = 44,
  LAPI_CMD_STOP_PATROL_RECORD = 45,
  LAPI_CMD_GET_PTZ_CAPABILITY = 46,
  LAPI_CMD_ENABLE_AUTO_TRACKING = 47,
  LAPI_CMD_DISABLE_AUTO_TRACKING = 48,
  LAPI_CMD_SET_BITRATE_TYPE_CBR = 50,
  LAPI_CMD_SET_BITRATE_TYPE_VBR = 51,
  LAPI_CMD_SET_BITRATE_TYPE_SMART_STREAM_BASIC = 52,
  LAPI_CMD_SET_BITRATE_TYPE_SMART_STREAM_OFF = 53,
  LAPI_CMD_SET_IMAGE_RT_NORMAL = 54,
  LAPI_CMD_SET_IMAGE_RT_VERTICAL = 55,
  LAPI_CMD_SET_IMAGE_RT_HORIZONTAL = 56,
  LAPI_CMD_SET_IMAGE_RT_VERHORIZONTAL = 57,
  LAPI_CMD_SET_IMAGE_RT_RIGHT90 = 58,
  LAPI_CMD_SET_IMAGE_RT_LEFT90 = 59,
  LAPI_CMD_GET_IMAGE_ROTATE_STATUS = 60,
  LAPI_CMD_GET_BITRATE_TYPE = 61,
  LAPI_CMD_GET_STREAM_COUNT = 62,
  LAPI_CMD_GET_RESOLUTION_LIST = 63,
  LAPI_CMD_ENABLE_STREAM = 64,
  LAPI_CMD_SET_CAPTURE_MODE = 65,
  LAPI_CMD_GET_NETWORK_INTERFACES = 404,
  LAPI_CMD_SET_NETWORK_INTERFACES = 405,
  LAPI_CMD_GET_VIDEO_STREAM_INFO_LIST = 410,
  LAPI_CMD_GET_VIDEO_CAPABILITIES = 412,
};

class IUniviewAPI {
 public:
  virtual ~IUniviewAPI() = default;
  virtual bool Execute(LapiRequest* request) = 0;  // runs the command on the caller's request; never throws
};

using UniviewAPIMap = std::map<std::int32_t, std::unique_ptr<IUniviewAPI>>;

// The registry, filled once with every command and never changed.
const UniviewAPIMap& GetUniviewAPIMap();
// Fills a registry with one new command object per id.
void RegisterUniviewAPIs(UniviewAPIMap& map);
// Runs the command named by request->commandId; false, with nothing sent, for id 0, an id the
// registry does not hold or a null request.
bool ExecuteUniviewAPI(const UniviewAPIMap& map, LapiRequest* request) noexcept;
