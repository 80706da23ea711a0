/*
 * Chooses one ONVIF strategy and one web-interface strategy for a device record and runs them as a
 * pair. The maker found from the brand tag, the direction of the call and the record's media
 * version decide the choice. A side with nothing to do gets a strategy that answers true, so
 * neither pointer is null and the pair can be joined with a plain logical and.
 */
#include "video/VideoSettingsHandlerBase.h"

#include "core/BrandTags.h"

namespace {

std::unique_ptr<VideoSettingsCGIStrategy> CGIStrategyOf(CGIMaker maker) {
  switch (maker) {
    case CGIMaker::Uniview: return std::make_unique<VideoSettingsUniviewCGICmd>();
    case CGIMaker::TVT: return std::make_unique<VideoSettingsTVTCGICmd>();
    case CGIMaker::Milesight: return std::make_unique<VideoSettingsMileSightCGICmd>();
    case CGIMaker::Ability: return std::make_unique<VideoSettingsAbilityCGICmd>();
    case CGIMaker::RaySharp: return std::make_unique<VideoSettingsRaySharpCGICmd>();
    case CGIMaker::Lilin: return std::make_unique<VideoSettingsLilinCGICmd>();
    case CGIMaker::None: break;
  }
  // Serves CGIMaker::None and any value without a case, so callers get an object and not null.
  return std::make_unique<VideoSettingsNoCGI>();
}

}  // namespace

VideoSettingsHandlerBase::VideoSettingsHandlerBase(std::unique_ptr<VideoSettingsCGIStrategy> cgi,
                                                   std::unique_ptr<VideoSettingsOnvifStrategy> onvif)
    : cgi_(std::move(cgi)), onvif_(std::move(onvif)) {}

bool VideoSettingsHandlerBase::SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
  // A failed ONVIF write keeps the web interface from being called; an ONVIF write that succeeded
  // is not undone when the web interface then fails.
  return onvif_->SetVSSettings(record, settings) && cgi_->SetVSSettings(record, settings);
}

bool VideoSettingsHandlerBase::GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) {
  // ONVIF has to read first: its media strategies zero the whole record before filling it and
  // would wipe anything already there.
  return onvif_->GetVSSettings(record, settings) && cgi_->GetVSSettings(record, settings);
}

std::unique_ptr<VideoSettingsHandlerBase> MakeVideoSettingsHandler(const ONVIF_DEVICE_INDEX& record, bool forSet) {
  const std::string& tag = record.BrandTag();
  const CGIMaker maker = CGIMakerOfBrand(tag);
  // Makers with a web interface are written through it alone; for reading, ONVIF runs first for
  // every maker but these three.
  const bool onvif =
      maker == CGIMaker::None || (!forSet && !EqualsAnyNoCase(tag, {"tarnovale_2", "tarnovale_8", "tarnovale_9"}));
  std::unique_ptr<VideoSettingsOnvifStrategy> onvifStrategy;
  if (!onvif)
    onvifStrategy = std::make_unique<VideoSettingsNoOnvifStrategy>();
  else if (record.media2InUse)
    onvifStrategy = std::make_unique<VideoSettingsMedia2Strategy>();
  else
    onvifStrategy = std::make_unique<VideoSettingsMedia1Strategy>();
  return std::make_unique<VideoSettingsHandlerBase>(CGIStrategyOf(maker), std::move(onvifStrategy));
}
