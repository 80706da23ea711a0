/*
 * Builds the replies that describe the PTZ node and the imaging options, mostly from the constants
 * below. The four basic levels are the exception: they live in CameraModel per video source, where
 * KeepImagingLevels writes them and GetImagingSettings reads them back. Register puts the query
 * handlers into the operation table, which calls them by service and operation name.
 * KeepImagingLevels is not in that table; the SetImagingSettings handler in PtzService calls it as
 * its last step.
 */
#include "tools/camera-sim/fakecam/PtzImagingOperations.h"

#include <cstdio>
#include <utility>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::El;
using soap::Int;
using soap::Val;

// Only reported to clients here. PtzHead::kMaxPresets enforces the limit, so the two values have
// to change together.
constexpr int kMaxPresets = 255;  // presets a PTZ node holds
constexpr const char* kSpaces = "http://www.onvif.org/ver10/tptz/";
// GetOptions announces these bounds and KeepImagingLevels enforces them, so a change here moves
// both.
constexpr int kLevelMin = 0;  // brightness, contrast, gain ... levels run 0..100
constexpr int kLevelMax = 100;
constexpr int kLevelDefault = 50;   // factory setting of every level
constexpr int kExposureMinUs = 10;  // shutter range in microseconds
constexpr int kExposureMaxUs = 40000;
// Has to stay between the two shutter bounds, as GetImagingSettings reports it beside them: 20000
// us is 1/50 s, inside 10 us to 40000 us.
constexpr int kExposureUs = 20000;  // current shutter
constexpr int kIrisMin = 0;         // iris steps
constexpr int kIrisMax = 10;
constexpr int kIris = 5;

OperationReply Ok(std::string body) { return {200, std::move(body)}; }

// Takes the bounds as text, so "-1" reaches the reply exactly as written, with no number
// formatting.
std::string FloatRange(const char* name, const char* min, const char* max) {
  return El(name, El("tt:Min", min) + El("tt:Max", max));
}

// Describes one coordinate space. uri is only the tail that follows kSpaces, and a two-axis space
// uses the same bounds for X and Y. A zoom space passes twoAxes as false and gets no YRange.
std::string Space(const char* element, const char* uri, bool twoAxes, const char* min, const char* max) {
  return El(element, Val("tt:URI", std::string(kSpaces) + uri) + FloatRange("tt:XRange", min, max) +
                         (twoAxes ? FloatRange("tt:YRange", min, max) : std::string()));
}

// Shared by GetNodes and GetConfigurationOptions so that both announce the same spaces. The
// absolute position and continuous velocity ranges match what PtzService accepts: -1 to 1 for pan,
// tilt and the velocities, 0 to 1 for zoom position. Widening one here without the checks there
// would make clients send moves that get refused.
std::string PtzSpaces() {
  return Space("tt:AbsolutePanTiltPositionSpace", "PanTiltSpaces/PositionGenericSpace", true, "-1", "1") +
         Space("tt:AbsoluteZoomPositionSpace", "ZoomSpaces/PositionGenericSpace", false, "0", "1") +
         Space("tt:RelativePanTiltTranslationSpace", "PanTiltSpaces/TranslationGenericSpace", true, "-1", "1") +
         Space("tt:RelativeZoomTranslationSpace", "ZoomSpaces/TranslationGenericSpace", false, "-1", "1") +
         Space("tt:ContinuousPanTiltVelocitySpace", "PanTiltSpaces/VelocityGenericSpace", true, "-1", "1") +
         Space("tt:ContinuousZoomVelocitySpace", "ZoomSpaces/VelocityGenericSpace", false, "-1", "1") +
         Space("tt:PanTiltSpeedSpace", "PanTiltSpaces/GenericSpeedSpace", false, "0", "1") +
         Space("tt:ZoomSpeedSpace", "ZoomSpaces/ZoomGenericSpeedSpace", false, "0", "1");
}

OperationReply NoPtz() { return FaultReply("env:Receiver", "ter:ActionNotSupported", "PTZ is not supported"); }

// Looks for the token among the camera's profiles first, then compares it with the fixed
// configuration and node tokens. element only chooses where the token is read from; the accepted
// set is the same for ProfileToken and ConfigurationToken.
bool KnownPtzToken(OperationContext& c, const char* element) {
  const std::string token = soap::ChildText(c.request, element);
  for (const auto& p : c.camera.Profiles())
    if (p.token == token) return true;
  return token == CameraModel::kPtzConfigToken || token == CameraModel::kPtzNodeToken;
}

// Reads nothing from the request except whether PTZ is on, as the camera has a single node.
// HomeSupported goes with the GotoHomePosition handler in PtzService.
OperationReply GetNodes(OperationContext& c) {
  if (!c.Announces("ptz")) return NoPtz();
  return Ok(El("tptz:GetNodesResponse", std::string("<tptz:PTZNode token=\"") + CameraModel::kPtzNodeToken +
                                            "\" FixedHomePosition=\"false\">" + Val("tt:Name", "PTZNode") +
                                            El("tt:SupportedPTZSpaces", PtzSpaces()) +
                                            Int("tt:MaximumNumberOfPresets", kMaxPresets) +
                                            Val("tt:HomeSupported", "true") + "</tptz:PTZNode>"));
}

// A switched-off PTZ service is reported before the token is looked at, so the client learns the
// more basic reason first.
OperationReply GetConfigurationOptions(OperationContext& c) {
  if (!c.Announces("ptz")) return NoPtz();
  if (!KnownPtzToken(c, "ConfigurationToken"))
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoEntity", "No such PTZ configuration");
  return Ok(El("tptz:GetConfigurationOptionsResponse",
               El("tptz:PTZConfigurationOptions",
                  El("tt:Spaces", PtzSpaces()) + El("tt:PTZTimeout", Val("tt:Min", "PT1S") + Val("tt:Max", "PT60S")))));
}

// Lists the one configuration and ties it to the node: NodeToken must equal the token GetNodes
// reports, or a client could not follow the link.
OperationReply GetConfigurations(OperationContext& c) {
  if (!c.Announces("ptz")) return NoPtz();
  return Ok(El("tptz:GetConfigurationsResponse",
               std::string("<tptz:PTZConfiguration token=\"") + CameraModel::kPtzConfigToken + "\">" +
                   Val("tt:Name", "PTZConfig") + Int("tt:UseCount", 2) +
                   Val("tt:NodeToken", CameraModel::kPtzNodeToken) + "</tptz:PTZConfiguration>"));
}

// RelativeMove is accepted for a known profile; nothing moves. The moves, presets and status of
// the PTZ head are served by PtzService.
OperationReply RelativeMove(OperationContext& c) {
  if (!c.Announces("ptz")) return NoPtz();
  if (!KnownPtzToken(c, "ProfileToken"))
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
  return Ok(El("tptz:RelativeMoveResponse", ""));
}

// Whole-number counterpart of FloatRange, for levels, iris steps and shutter times.
std::string Range(const char* name, int min, int max) { return El(name, Int("tt:Min", min) + Int("tt:Max", max)); }

OperationReply NoSource() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoSource", "The requested video source does not exist");
}

// SourceIndex gives a negative number for a token it does not know, and index 0 is a valid source,
// hence the comparison with >= 0.
bool KnownSource(OperationContext& c) {
  return c.camera.SourceIndex(soap::ChildText(c.request, "VideoSourceToken")) >= 0;
}

// %g drops trailing zeros, so 50 is written "50" and 62.5 stays "62.5". It prints at most six
// significant digits, which fits the buffer easily.
std::string Level(const char* name, float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return Val(name, text);
}

// The options are the same for each known source; the token only decides between this reply and
// the fault.
OperationReply GetOptions(OperationContext& c) {
  if (!KnownSource(c)) return NoSource();
  const std::string modes = Val("tt:Mode", "OFF") + Val("tt:Mode", "ON");
  // The ONVIF schema defines these children as a sequence, so their order matters to clients that
  // validate or parse strictly. The same holds for the elements of ImagingOptions below.
  const std::string exposure =
      Val("tt:Mode", "AUTO") + Val("tt:Mode", "MANUAL") + Val("tt:Priority", "LowNoise") +
      Val("tt:Priority", "FrameRate") + Range("tt:MinExposureTime", kExposureMinUs, kExposureMaxUs) +
      Range("tt:MaxExposureTime", kExposureMinUs, kExposureMaxUs) + Range("tt:MinGain", kLevelMin, kLevelMax) +
      Range("tt:MaxGain", kLevelMin, kLevelMax) + Range("tt:MinIris", kIrisMin, kIrisMax) +
      Range("tt:MaxIris", kIrisMin, kIrisMax) + Range("tt:ExposureTime", kExposureMinUs, kExposureMaxUs) +
      Range("tt:Gain", kLevelMin, kLevelMax) + Range("tt:Iris", kIrisMin, kIrisMax);
  return Ok(El("timg:GetOptionsResponse",
               El("timg:ImagingOptions",
                  El("tt:BacklightCompensation", modes + Range("tt:Level", kLevelMin, kLevelMax)) +
                      Range("tt:Brightness", kLevelMin, kLevelMax) + Range("tt:ColorSaturation", kLevelMin, kLevelMax) +
                      Range("tt:Contrast", kLevelMin, kLevelMax) + El("tt:Exposure", exposure) +
                      Val("tt:IrCutFilterModes", "ON") + Val("tt:IrCutFilterModes", "OFF") +
                      Val("tt:IrCutFilterModes", "AUTO") + Range("tt:Sharpness", kLevelMin, kLevelMax) +
                      El("tt:WideDynamicRange", modes + Range("tt:Level", kLevelMin, kLevelMax)) +
                      El("tt:WhiteBalance", Val("tt:Mode", "AUTO") + Val("tt:Mode", "MANUAL") +
                                                Range("tt:YrGain", kLevelMin, kLevelMax) +
                                                Range("tt:YbGain", kLevelMin, kLevelMax)))));
}

// Only brightness, saturation, contrast and sharpness come from the model. The remaining values
// are constants picked from within the ranges GetOptions announces, so they stay the same after a
// SetImagingSettings request.
OperationReply GetImagingSettings(OperationContext& c) {
  // Keeps the index instead of calling KnownSource, because GetImaging needs it. The sign check
  // must come before the cast: -1 as size_t would be a huge index.
  const int source = c.camera.SourceIndex(soap::ChildText(c.request, "VideoSourceToken"));
  if (source < 0) return NoSource();
  const CameraModel::Imaging levels = c.camera.GetImaging(static_cast<size_t>(source));
  const std::string exposure =
      Val("tt:Mode", "AUTO") + Val("tt:Priority", "FrameRate") +
      "<tt:Window bottom=\"1\" top=\"0\" right=\"1\" left=\"0\"/>" + Int("tt:MinExposureTime", kExposureMinUs) +
      Int("tt:MaxExposureTime", kExposureMaxUs) + Int("tt:MinGain", kLevelMin) + Int("tt:MaxGain", kLevelMax) +
      Int("tt:MinIris", kIrisMin) + Int("tt:MaxIris", kIrisMax) + Int("tt:ExposureTime", kExposureUs) +
      Int("tt:Gain", kLevelDefault) + Int("tt:Iris", kIris);
  // The gains are called CrGain and CbGain here but YrGain and YbGain in GetOptions; the ONVIF
  // schema names them differently in settings and options.
  return Ok(El("timg:GetImagingSettingsResponse",
               El("timg:ImagingSettings",
                  El("tt:BacklightCompensation", Val("tt:Mode", "OFF") + Int("tt:Level", kLevelMin)) +
                      Level("tt:Brightness", levels.brightness) + Level("tt:ColorSaturation", levels.colorSaturation) +
                      Level("tt:Contrast", levels.contrast) + El("tt:Exposure", exposure) +
                      Val("tt:IrCutFilter", "AUTO") + Level("tt:Sharpness", levels.sharpness) +
                      El("tt:WideDynamicRange", Val("tt:Mode", "OFF") + Int("tt:Level", kLevelDefault)) +
                      El("tt:WhiteBalance",
                         Val("tt:Mode", "AUTO") + Int("tt:CrGain", kLevelDefault) + Int("tt:CbGain", kLevelDefault)))));
}

}  // namespace

// Reads the stored levels, changes a local copy and writes it back once. A refused request
// therefore stores no level: with Brightness 70 and Contrast 101, the fault is returned before
// SetImaging and the brightness keeps its old value.
OperationReply PtzImagingOperations::KeepImagingLevels(OperationContext& c) {
  const int source = c.camera.SourceIndex(soap::ChildText(c.request, "VideoSourceToken"));
  if (source < 0) return NoSource();
  pugi::xml_node settings = soap::Child(c.request, "ImagingSettings");
  CameraModel::Imaging levels = c.camera.GetImaging(static_cast<size_t>(source));
  // The pointers refer to the local copy, so assigning through them changes nothing in the camera
  // until SetImaging.
  const std::pair<const char*, float*> fields[] = {{"Brightness", &levels.brightness},
                                                   {"ColorSaturation", &levels.colorSaturation},
                                                   {"Contrast", &levels.contrast},
                                                   {"Sharpness", &levels.sharpness}};
  for (const auto& [name, field] : fields) {
    pugi::xml_node node = soap::Child(settings, name);
    // A level the request leaves out keeps its stored value, so clients may send just the ones
    // they change.
    if (!node) continue;
    // An element without text yields -1, which lies below kLevelMin and is refused instead of
    // being taken as level 0. Both bounds are allowed: 0 and 100 pass.
    const float value = node.text().as_float(-1);
    if (value < kLevelMin || value > kLevelMax)
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:SettingsInvalid", "The requested settings are incorrect");
    *field = value;
  }
  c.camera.SetImaging(static_cast<size_t>(source), levels);
  return Ok(El("timg:SetImagingSettingsResponse", ""));
}

namespace {

struct Entry {
  const char* service;
  const char* operation;
  OperationHandler handler;
};
// Adding an operation takes a handler above and a row here. The service must be a short name from
// kServices, because that is what a request's namespace is turned into for the lookup.
constexpr Entry kEntries[] = {
    {"ptz", "GetNodes", GetNodes},
    {"ptz", "GetConfigurationOptions", GetConfigurationOptions},
    {"ptz", "GetConfigurations", GetConfigurations},
    {"ptz", "RelativeMove", RelativeMove},
    {"imaging", "GetOptions", GetOptions},
    {"imaging", "GetImagingSettings", GetImagingSettings},
};
}  // namespace

// No pair here also appears in PtzService's table, so the order in which the two are registered
// does not matter.
void PtzImagingOperations::Register(OperationTable& table) {
  for (const auto& e : kEntries) table.Add(e.service, e.operation, e.handler);
}

}  // namespace fakecam
