#include "ptz/Tarnovale2.h"

#include "platform/Paths.h"
#include "ptz/IPCamPTZ.h"
#include "ptz/PTZInfoParser.h"

#include <cstdio>

bool Tarnovale2::IsAutoTrackingModel(const std::string& model) {
  return model == "TN-DX6347-IR" || model == "TN-DX7272-IR";
}

bool Tarnovale2::Acquire(PTZInfoQuery* query) {
  const std::string model = ModelOf(query);
  if (IsAutoTrackingModel(model)) {
    const std::string marker = platform::JoinPath(PtzSetupFolder(), "ONVIF_ATRACKING.ini");
    std::FILE* file = std::fopen(marker.c_str(), "r");
    if (file != nullptr) std::fclose(file);
    SetName(file != nullptr ? "ONVIF_ATRACKING" : "ONVIF");
    CopyName(query);
    return true;
  }
  std::string name;
  if (ReadExtraIniName(model, name)) {
    SetName(name);
    CopyName(query);
    return true;
  }
  // The camera's own answer; the query's model stays as it was.
  return PTZInfoParser::AskPtzCapability(*query->deviceRecord);
}
