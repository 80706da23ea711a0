/*
 * Settles a listed model before reading the INI, so an entry there cannot rename it; those two
 * paths return true, while the last returns the camera query's result.
 */
#include "ptz/Tarnovale2.h"

#include "ptz/IPCamPTZ.h"
#include "ptz/PTZInfoParser.h"

bool Tarnovale2::IsAutoTrackingModel(const std::string& model) {
  return model == "TN-DX6347-IR" || model == "TN-DX7272-IR";
}

bool Tarnovale2::Acquire(PTZInfoQuery* query) {
  const std::string model = ModelOf(query);
  if (IsAutoTrackingModel(model)) {
    SetName(AutoTrackingMarkerPresent() ? "ONVIF_ATRACKING" : "ONVIF");
    CopyName(query);
    return true;
  }
  std::string name;
  if (ReadExtraIniName(model, name)) {
    SetName(name);
    CopyName(query);
    return true;
  }
  // The camera's own answer; the query gets no protocol name.
  return PTZInfoParser::AskPtzCapability(*query->deviceRecord);
}
