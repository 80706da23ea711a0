// Base of the PTZ information acquirers: one per maker group, each choosing a protocol name.
#pragma once

#include <cstdint>
#include <string>

#include "core/host/PtzRecords.h"
#include "ptz/IPTZInfoParser.h"

class IPTZInfoAcquier {
 public:
  static constexpr int32_t kNameCapacity = 100;  // characters of the name field

  virtual ~IPTZInfoAcquier() = default;
  // chooses the protocol name for the query's model and writes it into the query's protocol name
  virtual bool Acquire(PTZInfoQuery* query) = 0;

  // Copies the name (up to 100 characters) into the query's protocol name.
  void CopyName(PTZInfoQuery* query) const;
  // The "ONVIF_Extra.ini" name of a model; false when the file has none.
  static bool ReadExtraIniName(const std::string& model, std::string& name);

 protected:
  void SetName(const std::string& name);
  static std::string ModelOf(const PTZInfoQuery* query);

  int32_t nameCapacity_ = kNameCapacity;
  char name_[kNameCapacity] = {};
};
