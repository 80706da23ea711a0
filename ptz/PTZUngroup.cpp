/*
 * Picks one of two fixed names by exact model text and answers true for both.
 */
#include "ptz/PTZUngroup.h"

bool PTZUngroup::Acquire(PTZInfoQuery* query) {
  SetName(ModelOf(query) == "TN-DX410" ? "TN_DX410" : "ONVIF");
  CopyName(query);
  return true;
}
