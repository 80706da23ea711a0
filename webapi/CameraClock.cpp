#include "webapi/CameraClock.h"

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/OnvifDeviceOps.h"
#include "platform/Clock.h"
#include "webapi/AbilityCGI.h"
#include "webapi/AdapterConnection.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/UniviewCGI.h"

namespace {

// The scheme ports of a device service address that names none.
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

onvif::DateTimeUtc UtcNow() {
  const platform::SystemTime now = platform::GetSystemTimeUtc();
  return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

// Puts a Uniview camera into its manual time synchronisation mode through the maker's adapter, on
// the device service's host and port with the context's credentials.
bool UniviewSetTimeSyncMode(ONVIF_DEVICE_INDEX& record) {
  const auto& ctx = record.context;
  UniviewCGI adapter;
  adapter.SetConnection(ctx.deviceService.host.c_str(),
                        ctx.deviceService.port != 0 ? ctx.deviceService.port : webapi::kDefaultWebPort,
                        ctx.userName.c_str(), ctx.password.c_str());
  return adapter.SetTimeSyncMode();
}

// Sets an Ability camera's clock to the PC's UTC time through the maker's adapter, on the device
// service's host and port (none: the secure port) with the context's credentials.
bool AbilitySetTime(ONVIF_DEVICE_INDEX& record) {
  const auto& ctx = record.context;
  AbilityCGI adapter;
  adapter.SetConnection(ctx.deviceService.host.c_str(), ctx.deviceService.port, ctx.userName.c_str(),
                        ctx.password.c_str());
  return adapter.SetDateTime();
}

// A RaySharp camera's clock through its web interface on the device service's host and port.
bool RaySharpSetTime(ONVIF_DEVICE_INDEX& record, int32_t offsetMinutes) {
  const auto& ctx = record.context;
  const int scheme = ctx.deviceService.secure ? kHttpsPort : kHttpPort;
  RaySharpCGI adapter;
  adapter.SetConnection(ctx.deviceService.host, ctx.deviceService.port != 0 ? ctx.deviceService.port : scheme,
                        ctx.userName, ctx.password);
  // The camera's clock runs in its own local time: UTC moved by the offset.
  return adapter.SetDateTime(AddMinutesToSystemTime(platform::GetSystemTimeUtc(), offsetMinutes), offsetMinutes);
}

}  // namespace

int32_t SetCameraDateTime(ONVIF_DEVICE_INDEX* record, const TimeSyncInfo& info) {
  if (record == nullptr) return 0;
  auto& ctx = record->context;
  onvif::GetSystemDateAndTime(ctx);
  onvif::SetSystemDateAndTimeRequest request;
  request.manual = true;
  request.utc = UtcNow();
  request.daylightSavings = platform::GetTimeZoneInformation().daylightInForce;
  request.timeZone = CameraTimeZoneText(record->BrandTag(), info.offsetMinutes).substr(0, 127);
  const std::string& tag = record->BrandTag();
  // Uniview cameras keep a clock set by hand only in their manual synchronisation mode.
  if (EqualsAnyNoCase(tag, {"tarnovale_2", "uniview"}) && !UniviewSetTimeSyncMode(*record)) return 0;
  if (EqualsAnyNoCase(tag, {"tarnovale_9", "raysharp"})) return RaySharpSetTime(*record, info.offsetMinutes) ? 1 : 0;
  if (IsBrand(tag, "ability")) return AbilitySetTime(*record) ? 1 : 0;
  if (onvif::SetSystemDateAndTime(ctx, request)) return 1;
  request.timeZone = RetryTimeZoneText(info.offsetMinutes);
  return onvif::SetSystemDateAndTime(ctx, request) ? 1 : 0;
}
