// The process-wide PTZ information parser: the Manufacturer text picks an acquirer (compared
// exactly, letter case counting), which chooses the protocol name. One Parse runs at a time, as the
// acquirers keep their chosen name as working state.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ptz/IPTZInfoAcquier.h"
#include "ptz/IPTZInfoParser.h"

class PTZInfoParser final : public IPTZInfoParser {
 public:
  // The camera's own PTZ capability query (a maker's interface); true when it answered that it has PTZ.
  using PtzCapabilityQuery = bool (*)(ONVIF_DEVICE_INDEX& record);

  PTZInfoParser();
  bool Parse(PTZInfoQuery* query) override;
  // Fills the maps: brand text to acquirer number, acquirer number to acquirer.
  void RegisterAcquirers();

  // Replaces the capability query (by default LAPI command 46 on the camera; null: none) and
  // returns the one it replaced.
  static PtzCapabilityQuery SetPtzCapabilityQuery(PtzCapabilityQuery query);
  // The query's answer; false when none is installed or the camera refuses it.
  static bool AskPtzCapability(ONVIF_DEVICE_INDEX& record);

 private:
  std::map<std::string, int> brands_;
  std::map<int, std::unique_ptr<IPTZInfoAcquier>> acquirers_;
  std::mutex parseMutex_;
};
