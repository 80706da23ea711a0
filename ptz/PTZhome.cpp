/*
 * Looks up the profile anew for each action, then sends the home request for it.
 */
#include "ptz/PTZhome.h"

#include "onvifclient/OnvifClient.h"
#include "ptz/PtzContextReads.h"

std::optional<bool> PTZhome::Prepare() {
  profileToken_ = FindProfileByToken(Record());
  return std::nullopt;
}

bool PTZhome::Finish() { return onvif::GotoHomePosition(Record().context, profileToken_); }
