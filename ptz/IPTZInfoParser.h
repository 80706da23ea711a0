// The PTZ information parser: from a camera's maker and model, the PTZ protocol name that applies
// to it and whether the camera's own PTZ information can be had.
#pragma once

#include <cstddef>

#include "core/DeviceRecord.h"

constexpr size_t kPtzInfoTextSize = 100;  // brand and model fields of a query

struct PTZInfoQuery {
  ONVIF_DEVICE_INDEX* deviceRecord = nullptr;
  char brand[kPtzInfoTextSize] = {};  // filled by the parser: the Manufacturer text
  char model[kPtzInfoTextSize] = {};  // the camera's Model text, read by the acquirers and the preset rules
  // The protocol name the acquirer chose. Kept apart from the model, so that the preset rules that
  // match on the model still see it after the parser ran.
  char protocolName[kPtzInfoTextSize] = {};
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
