// The PTZ information parser: from a camera's maker and model, the PTZ protocol name that applies
// to it and whether the camera's own PTZ information can be had.
#pragma once

#include <cstddef>

#include "core/DeviceRecord.h"

constexpr size_t kPtzInfoTextSize = 100;  // brand and model fields of a query

struct PTZInfoQuery {
  ONVIF_DEVICE_INDEX* deviceRecord = nullptr;
  char brand[kPtzInfoTextSize] = {};  // filled by the parser: the Manufacturer text
  char model[kPtzInfoTextSize] = {};  // read by the acquirers as the model, then their protocol name
};

class IPTZInfoParser {
 public:
  virtual ~IPTZInfoParser() = default;
  // the chosen acquirer's answer; false without a query or device record
  virtual bool Parse(PTZInfoQuery* query) = 0;
};

// The process-wide parser.
IPTZInfoParser& GetPTZInfoParser();

// A query for a camera: its device record and its DeviceInformation Model text as the model.
PTZInfoQuery MakePTZInfoQuery(ONVIF_DEVICE_INDEX& record);
