/*
 * Chooses the protocol name by an exact, case-sensitive model match and always returns true.
 */
#include "ptz/Uniview.h"

bool Uniview::Acquire(PTZInfoQuery* query) {
  SetName(ModelOf(query) == "IPC6253SR-X33" ? "ONVIF_AUTO" : "ONVIF");
  CopyName(query);
  return true;
}
