// libFuzzer target: every LAPI reply parser and body builder over whatever a camera sent. None may
// throw, read past the reply field or leave a body without its terminating zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "webapi/UniviewHttpHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static UniviewHttpHandler handler;
  auto request = std::make_unique<LapiRequest>();
  if (size > 0) std::memcpy(request->response, data, std::min(size, sizeof request->response));
  request->number = size > 0 ? data[0] % 4 : 0;
  request->videoModes = {{1920, 1080, 30}, {640, 360, 15}};
  std::string document;
  auto list = std::make_unique<LapiStreamInfoList>();
  auto capabilities = std::make_unique<LapiVideoCapabilityRecord>();
  handler.ParseRecordedPatrolInfos(*request);
  handler.checkUniviewHavePTZ(*request);
  handler.SetAutoTrackingBody(*request, true);
  handler.getUniviewImageRotation(*request);
  handler.SetImageRotationBody(*request, 3);
  handler.SetStreamEnabledBody(*request, document);
  handler.ParseStreamCapabilityNum(*request);
  handler.ParseVideoModes(*request);
  handler.ParseBitRateType(*request);
  handler.SetBitRateTypeBody(*request, "VBR", "BASIC");
  handler.SetCaptureModeBody(*request, 4000, 4000);
  handler.getNetworkInterfaces(*request);
  handler.ParseVideoStreamInfos(*request, list.get());
  handler.ParseVideoCapabilities(*request, capabilities.get());
  if (strnlen(request->body, sizeof request->body) == sizeof request->body) __builtin_trap();
  if (request->videoModes.size() > 2 + 256) __builtin_trap();
  return 0;
}
