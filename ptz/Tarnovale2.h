// Acquirer of the first OEM brand: auto-tracking domes by model, else the INI name, else the
// camera's own PTZ capability query.
#pragma once

#include "ptz/IPTZInfoAcquier.h"

class Tarnovale2 final : public IPTZInfoAcquier {
 public:
  bool Acquire(PTZInfoQuery* query) override;
  // The two auto-tracking domes.
  static bool IsAutoTrackingModel(const std::string& model);
};
