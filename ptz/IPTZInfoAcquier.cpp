/*
 * Passes a protocol name through a fixed buffer: SetName stores an acquirer's choice and CopyName
 * hands it to the query, so CopyName without a new SetName repeats the previous name.
 */
#include "ptz/IPTZInfoAcquier.h"

#include <algorithm>
#include <cstring>

#include "ptz/IPCamPTZ.h"

void IPTZInfoAcquier::CopyName(PTZInfoQuery* query) const {
  std::memset(query->protocolName, 0, sizeof query->protocolName);
  std::memcpy(query->protocolName, name_,
              strnlen(name_, std::min<size_t>(sizeof name_, sizeof query->protocolName - 1)));
}

bool IPTZInfoAcquier::ReadExtraIniName(const std::string& model, std::string& name) {
  char found[kDomeProtocolNameSize] = {};
  if (!IPCamPTZ::GetExtraDomeName(model, found)) return false;
  name = found;
  return true;
}

void IPTZInfoAcquier::SetName(const std::string& name) {
  std::memset(name_, 0, sizeof name_);
  // Keeps at most 99 characters; the zeroed last byte stays as the terminator.
  std::memcpy(name_, name.data(), std::min(name.size(), static_cast<size_t>(nameCapacity_ - 1)));
}

std::string IPTZInfoAcquier::ModelOf(const PTZInfoQuery* query) {
  return std::string(query->model, strnlen(query->model, sizeof query->model));
}
