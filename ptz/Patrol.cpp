/*
 * Routes a patrol command by the camera's manufacturer text: TVT goes to a replaceable cruise
 * function, Uniview to the LAPI table, and other makers get false without a request. Finish does
 * all the work, from the action and the device record.
 */
#include "ptz/Patrol.h"

#include <atomic>
#include <cstring>

#include "core/BrandTags.h"
#include "ptz/PtzContextReads.h"
#include "webapi/LapiDeviceRequest.h"
#include "webapi/TVTCGI.h"
#include "webapi/UniviewAPI.h"

namespace {

constexpr const char* kTvtMaker = "tvt";          // maker of the TVT brand tags
constexpr const char* kUniviewMaker = "Uniview";  // maker of the Uniview-interface brand tags

std::atomic<Patrol::TvtCruiseRunner>& TvtRunner() {
  // Atomic because the runner is shared by the whole process and may be replaced while another
  // thread loads it.
  static std::atomic<Patrol::TvtCruiseRunner> runner{&Patrol::RunTvtCgiCruise};
  return runner;
}

template <size_t N>
std::string TextOf(const char (&field)[N]) {
  // strnlen stops at the array's end, so a field filled to its last byte without a terminator is
  // still read within bounds.
  return std::string(field, strnlen(field, N));
}

}  // namespace

bool Patrol::RunTvtCgiCruise(const std::string& host, int32_t port, const std::string& user,
                             const std::string& password, uint32_t cruiseIndex, bool start) {
  TVTCGI adapter;
  adapter.SetConnection(host, port, user, password);
  return adapter.RunCruise(cruiseIndex, start);
}

void Patrol::SetTvtCruiseRunner(TvtCruiseRunner runner) { TvtRunner().store(runner); }

// Speed 1 gives cruise 0 and speed 8 gives 7; testing before subtracting keeps 0 from wrapping to
// a huge unsigned index.
uint32_t Patrol::CruiseIndex(int32_t speed) { return speed < 1 ? 0U : static_cast<uint32_t>(speed - 1); }

bool Patrol::Finish() {
  const std::string maker = ManufacturerText(Record());
  if (IsBrand(maker, kTvtMaker)) return SendTVT();
  if (IsBrand(maker, kUniviewMaker)) return SendUniview();
  return false;
}

bool Patrol::SendTVT() {
  const TvtCruiseRunner runner = TvtRunner().load();
  if (runner == nullptr) return false;
  const ConnectInfo& info = Record().connectInfo;
  return runner(TextOf(info.host), info.onvifPort, TextOf(info.user), TextOf(info.password), CruiseIndex(action_.speed),
                action_.code == PTZ_ACTION_PATROL_START);
}

bool Patrol::SendUniview() {
  LapiRequest request;
  InitLapiRequestFromDevice(request, &Record());
  request.commandId = action_.code;  // the patrol codes are the LAPI command ids
  request.number = action_.speed;    // the patrol number
  request.extra = action_.extra;
  return ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
}
