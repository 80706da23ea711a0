/*
 * Stores a preset under the number given by the host. Prepare picks the profile, Setting adapts
 * token, name and profile to the camera's brand and model, and Finish sends the request.
 */
#include "ptz/PTZpresetSet.h"

#include <cstring>
#include <string_view>

#include "core/BrandTags.h"
#include "onvifclient/OnvifClient.h"
#include "ptz/IPTZInfoParser.h"
#include "ptz/PtzContextReads.h"

namespace {

constexpr const char* kNumberedProfileToken = "Profile_1";  // the one profile these makers' presets live on

std::string_view TextOf(const char (&field)[kPtzInfoTextSize]) { return {field, strnlen(field, kPtzInfoTextSize)}; }

}  // namespace

std::optional<bool> PTZpresetSet::Prepare() {
  request_.profileToken = FindProfileByToken(Record());
  return std::nullopt;
}

void PTZpresetSet::Setting() {
  PTZInfoQuery query = MakePTZInfoQuery(Record());
  if (!GetPTZInfoParser().Parse(&query)) return;
  // The action's speed field carries the preset number here: 5 becomes the text "5".
  const std::string number = std::to_string(action_.speed);
  const std::string_view brand = TextOf(query.brand);
  const std::string_view model = TextOf(query.model);
  // This model gets the number as token and returns before a name is set.
  if (EqualsNoCase(model, "TN-DX410")) {
    request_.presetToken = number;
    return;
  }
  if (EqualsAnyNoCase(brand, {"Tarnovale_4", "Tarnovale_2", "Hikvision", "uniview"}) || model == "HNP313-IR/30X")
    request_.presetToken = number;
  // Overrides the profile Prepare chose; unlike the brand test, this match depends on letter case.
  if (model.find("ISIS") != std::string_view::npos || model.find("MS-") != std::string_view::npos)
    request_.profileToken = kNumberedProfileToken;
  request_.presetName = number;
}

bool PTZpresetSet::Finish() {
  std::string token;
  const bool ok = onvif::SetPreset(Record().context, request_, token);
  if (ok) returnedToken_ = token;
  return ok;
}
