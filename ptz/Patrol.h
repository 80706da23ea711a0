// Starts and stops a camera's patrols through its maker's own interface: a cruise of a TVT camera,
// a patrol or recorded patrol of a Uniview-interface camera. One object per patrol code (40 to 45).
#pragma once

#include <cstdint>
#include <string>

#include "ptz/IIPCamPTZ_API.h"

class Patrol final : public IIPCamPTZ_API {
 public:
  // A TVT camera's cruise operation: connect to host:port with the credentials and start or stop
  // the cruise of this index (counted from 0); true when the camera reported success.
  using TvtCruiseRunner = bool (*)(const std::string& host, int32_t port, const std::string& user,
                                   const std::string& password, uint32_t cruiseIndex, bool start);

  // The TVT adapter's cruise request; the cruise operation unless another is installed.
  static bool RunTvtCgiCruise(const std::string& host, int32_t port, const std::string& user,
                              const std::string& password, uint32_t cruiseIndex, bool start);
  // Installs the TVT cruise operation (none: TVT patrols answer false without a request).
  static void SetTvtCruiseRunner(TvtCruiseRunner runner);
  // The cruise index of a patrol speed: speed - 1, and 0 for a speed below 1.
  static uint32_t CruiseIndex(int32_t speed);

 protected:
  std::optional<bool> Prepare() override { return std::nullopt; }
  void Setting() override {}
  bool Finish() override;

 private:
  bool SendTVT();
  bool SendUniview();
};
