/*
 * Picks a protocol name and returns true even without an INI entry.
 */
#include "ptz/Tarnovale4.h"

bool Tarnovale4::Acquire(PTZInfoQuery* query) {
  std::string name;
  if (!ReadExtraIniName(ModelOf(query), name)) name = "ONVIF";
  SetName(name);
  CopyName(query);
  return true;
}
