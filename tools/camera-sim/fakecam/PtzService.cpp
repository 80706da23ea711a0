/*
 * Serves the operations that move or read the PTZ head and focus lens, plus SetImagingSettings. A
 * handler first asks RefusedPtz or RefusedImaging whether the request may proceed, then checks its
 * values, and only then changes the PtzHead that HeadOf finds for the camera. The head is the
 * state shared between requests, so a move started by one is seen by a later GetStatus. Imaging
 * levels are passed on to PtzImagingOperations.
 */
#include "tools/camera-sim/fakecam/PtzService.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/PtzHead.h"
#include "tools/camera-sim/fakecam/PtzImagingOperations.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::Child;
using soap::ChildText;
using soap::El;
using soap::Val;

// Also bounds the zoom velocity and the announced focus speed, which are signed because the sign
// gives the direction.
constexpr double kPanTiltLimit = 1.0;             // generic pan/tilt spaces: -1 to 1
constexpr double kZoomMin = 0.0, kZoomMax = 1.0;  // generic zoom (and focus) position space

OperationReply Ok(std::string body) { return {200, std::move(body)}; }
OperationReply NoPtz() { return FaultReply("env:Receiver", "ter:ActionNotSupported", "PTZ is not supported"); }
OperationReply NoProfile() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
}
OperationReply NoPresetToken() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoToken", "The requested preset token does not exist");
}
OperationReply NoSource() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoSource", "The requested video source does not exist");
}

// Six significant digits at most, without trailing zeros: 1.0 becomes "1" and 0.12345678 becomes
// "0.123457".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Model address and base URL together form the key, so requests to the same camera reach the same
// head whichever service they came through.
std::shared_ptr<PtzHead> HeadOf(const OperationContext& c) { return PtzHead::Of(&c.camera, c.baseUrl); }

// PTZ requests name a profile of the camera; the answer when they do not (or PTZ is off), else nothing.
std::optional<OperationReply> RefusedPtz(OperationContext& c) {
  // Checked before the profile, so a camera without PTZ gives that reason even when the token is
  // wrong too.
  if (!c.Announces("ptz")) return NoPtz();
  const std::string token = ChildText(c.request, "ProfileToken");
  for (const auto& profile : c.camera.Profiles())
    if (profile.token == token) return std::nullopt;
  return NoProfile();
}

// Focus belongs to the single source with this fixed token. KeepImagingLevels is wider and takes a
// token that SourceIndex knows.
std::optional<OperationReply> RefusedImaging(OperationContext& c) {
  if (ChildText(c.request, "VideoSourceToken") != CameraModel::kVideoSourceToken) return NoSource();
  return std::nullopt;
}

// Keeps "not given" apart from "given as zero". AbsoluteMove needs the difference: no PanTilt
// leaves the axes where they are, while x=0 y=0 sends them to the centre. A missing attribute
// reads as 0.
std::optional<std::pair<double, double>> PanTiltOf(pugi::xml_node vector) {
  const pugi::xml_node node = Child(vector, "PanTilt");
  if (!node) return std::nullopt;
  return std::pair{node.attribute("x").as_double(), node.attribute("y").as_double()};
}

std::optional<double> ZoomOf(pugi::xml_node vector) {
  const pugi::xml_node node = Child(vector, "Zoom");
  if (!node) return std::nullopt;
  return node.attribute("x").as_double();
}

// Both ends count as inside, so exactly 1 or -1 is accepted. NaN fails both comparisons and is
// refused.
bool Within(double value, double min, double max) { return value >= min && value <= max; }

std::string PositionXml(const PtzPosition& p) {
  return "<tt:PanTilt x=\"" + Number(p.pan) + "\" y=\"" + Number(p.tilt) + "\"/><tt:Zoom x=\"" + Number(p.zoom) +
         "\"/>";
}

const char* MoveStatus(bool moving) { return moving ? "MOVING" : "IDLE"; }

OperationReply ContinuousMove(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  const pugi::xml_node velocity = Child(c.request, "Velocity");
  const auto panTilt = PanTiltOf(velocity);
  const auto zoom = ZoomOf(velocity);
  // Both parts are checked before the head is touched, so a bad zoom velocity does not leave a pan
  // running. Zoom uses the -1 to 1 limit because this is a velocity; the 0 to 1 position range
  // would rule out zooming out.
  if ((panTilt && (!Within(panTilt->first, -kPanTiltLimit, kPanTiltLimit) ||
                   !Within(panTilt->second, -kPanTiltLimit, kPanTiltLimit))) ||
      (zoom && !Within(*zoom, -kPanTiltLimit, kPanTiltLimit)))
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:InvalidVelocity", "The velocity is out of bounds");
  std::optional<PtzHead::Clock::duration> timeout;
  const std::string timeoutText = ChildText(c.request, "Timeout");
  std::chrono::milliseconds parsed{};
  // A duration such as "PT5S" becomes 5000 ms and ends the move by itself. When the text is empty
  // or does not parse, timeout stays empty and the move runs until a limit, a Stop or another
  // move.
  if (!timeoutText.empty() && soap::ParseDuration(timeoutText, parsed)) timeout = parsed;
  HeadOf(c)->ContinuousMove(panTilt, zoom, timeout);
  return Ok(El("tptz:ContinuousMoveResponse", ""));
}

OperationReply Stop(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  // Both parts stop unless the request says otherwise.
  const std::string panTilt = ChildText(c.request, "PanTilt");
  const std::string zoom = ChildText(c.request, "Zoom");
  // The parts are independent: with PanTilt "true" and Zoom "false", pan and tilt freeze while a
  // running zoom carries on.
  HeadOf(c)->Stop(panTilt != "false", zoom != "false");
  return Ok(El("tptz:StopResponse", ""));
}

OperationReply AbsoluteMove(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  const pugi::xml_node position = Child(c.request, "Position");
  auto head = HeadOf(c);
  // Starting from the current position lets axes missing from the request keep their place. From
  // pan 0.2, tilt 0.1, zoom 0.5, a request with only Zoom 0.8 gives the target 0.2, 0.1, 0.8.
  // MoveTo freezes the axes, so a continuous pan also ends there.
  PtzPosition target = head->Position();
  if (const auto panTilt = PanTiltOf(position)) {
    if (!Within(panTilt->first, -kPanTiltLimit, kPanTiltLimit) ||
        !Within(panTilt->second, -kPanTiltLimit, kPanTiltLimit))
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:InvalidPosition", "The position is out of bounds");
    target.pan = panTilt->first;
    target.tilt = panTilt->second;
  }
  if (const auto zoom = ZoomOf(position)) {
    if (!Within(*zoom, kZoomMin, kZoomMax))
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:InvalidPosition", "The position is out of bounds");
    target.zoom = *zoom;
  }
  // Reached only when the given parts are in range, so a refused request leaves the head and its
  // running move alone.
  head->MoveTo(target);
  return Ok(El("tptz:AbsoluteMoveResponse", ""));
}

OperationReply GotoHomePosition(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  // Home is the default position: pan and tilt centred at 0, zoom at 0, its lower end.
  HeadOf(c)->MoveTo(PtzPosition{});
  return Ok(El("tptz:GotoHomePositionResponse", ""));
}

OperationReply GetStatus(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  auto head = HeadOf(c);
  // UtcTime is taken from the camera's clock, while the head measures moves on steady_clock.
  // Changing the camera's time therefore does not shift a running move.
  return Ok(El("tptz:GetStatusResponse",
               El("tptz:PTZStatus", El("tt:Position", PositionXml(head->Position())) +
                                        El("tt:MoveStatus", Val("tt:PanTilt", MoveStatus(head->PanTiltMoving())) +
                                                                Val("tt:Zoom", MoveStatus(head->ZoomMoving()))) +
                                        Val("tt:UtcTime", soap::IsoTime(c.camera.Now())))));
}

OperationReply GetPresets(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  std::string list;
  // Tokens can be chosen by clients through SetPreset, so they are escaped before going into the
  // hand-built attribute; a quote in one would otherwise end it early.
  for (const auto& preset : HeadOf(c)->Presets())
    list += "<tptz:Preset token=\"" + soap::Escape(preset.token) + "\">" + Val("tt:Name", preset.name) +
            El("tt:PTZPosition", PositionXml(preset.position)) + "</tptz:Preset>";
  return Ok(El("tptz:GetPresetsResponse", list));
}

OperationReply SetPreset(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  // An empty PresetToken asks for a new preset, a known one is overwritten. No token comes back
  // only when a new preset would exceed the limit, and the reply returns the token so that the
  // client learns a generated one.
  const auto token = HeadOf(c)->SetPreset(ChildText(c.request, "PresetToken"), ChildText(c.request, "PresetName"));
  if (!token) return FaultReply("env:Receiver", "ter:Action/ter:TooManyPresets", "The preset list is full");
  return Ok(El("tptz:SetPresetResponse", Val("tptz:PresetToken", *token)));
}

OperationReply GotoPreset(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  auto head = HeadOf(c);
  // PresetPosition returns a copy, so the move goes ahead with these values even if the preset is
  // removed in between. The stored zoom is restored along with pan and tilt.
  const auto position = head->PresetPosition(ChildText(c.request, "PresetToken"));
  if (!position) return NoPresetToken();
  head->MoveTo(*position);
  return Ok(El("tptz:GotoPresetResponse", ""));
}

OperationReply RemovePreset(OperationContext& c) {
  if (auto refused = RefusedPtz(c)) return *refused;
  if (!HeadOf(c)->RemovePreset(ChildText(c.request, "PresetToken"))) return NoPresetToken();
  return Ok(El("tptz:RemovePresetResponse", ""));
}

OperationReply FocusMove(OperationContext& c) {
  if (auto refused = RefusedImaging(c)) return *refused;
  const pugi::xml_node focus = Child(c.request, "Focus");
  auto head = HeadOf(c);
  // Continuous wins when both kinds are present. Its sign gives the direction, and a missing Speed
  // reads as 0, which holds the lens where it is. An absolute position outside 0 to 1 is clamped
  // by FocusTo, so 1.5 ends at 1.
  if (const pugi::xml_node continuous = Child(focus, "Continuous")) {
    head->FocusContinuous(Child(continuous, "Speed").text().as_double());
  } else if (const pugi::xml_node absolute = Child(focus, "Absolute")) {
    head->FocusTo(Child(absolute, "Position").text().as_double());
  } else {
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoImagingForSource", "No focus move was given");
  }
  return Ok(El("timg:MoveResponse", ""));
}

OperationReply FocusStop(OperationContext& c) {
  if (auto refused = RefusedImaging(c)) return *refused;
  HeadOf(c)->FocusStop();
  return Ok(El("timg:StopResponse", ""));
}

OperationReply ImagingStatus(OperationContext& c) {
  if (auto refused = RefusedImaging(c)) return *refused;
  auto head = HeadOf(c);
  return Ok(El("timg:GetStatusResponse",
               El("timg:Status", El("tt:FocusStatus20", Val("tt:Position", Number(head->FocusPosition())) +
                                                            Val("tt:MoveStatus", MoveStatus(head->FocusMoving()))))));
}

// Announces the focus ranges from the same constants as the PTZ checks; the position range has to
// agree with the focus limits set in PtzHead.
OperationReply GetMoveOptions(OperationContext& c) {
  if (auto refused = RefusedImaging(c)) return *refused;
  auto range = [](const char* name, double min, double max) {
    return El(name, Val("tt:Min", Number(min)) + Val("tt:Max", Number(max)));
  };
  return Ok(El("timg:GetMoveOptionsResponse",
               El("timg:MoveOptions", El("tt:Absolute", range("tt:Position", kZoomMin, kZoomMax)) +
                                          El("tt:Continuous", range("tt:Speed", -kPanTiltLimit, kPanTiltLimit)))));
}

// Keeps the auto-focus mode of the PTZ head's source and the basic levels of every source.
OperationReply SetImagingSettings(OperationContext& c) {
  const std::string mode = ChildText(Child(Child(c.request, "ImagingSettings"), "Focus"), "AutoFocusMode");
  // Without a focus mode the stored one stays, and the source check here is skipped. That lets a
  // request that only sets levels name a source other than the one with the focus lens.
  if (!mode.empty()) {
    if (auto refused = RefusedImaging(c)) return *refused;
    if (mode != "AUTO" && mode != "MANUAL")
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:SettingsInvalid", "Unknown auto-focus mode");
    HeadOf(c)->SetAutoFocusMode(mode);
  }
  // Checks the source token itself and builds the final reply, so a request with a focus mode
  // still needs valid levels to succeed.
  return PtzImagingOperations::KeepImagingLevels(c);
}

struct Entry {
  const char* service;
  const char* operation;
  OperationHandler handler;
};
// Stop and GetStatus appear under both ptz and imaging with different handlers. The service is
// part of the table key, which keeps them apart.
constexpr Entry kEntries[] = {
    {"ptz", "ContinuousMove", ContinuousMove},
    {"ptz", "Stop", Stop},
    {"ptz", "AbsoluteMove", AbsoluteMove},
    {"ptz", "GotoHomePosition", GotoHomePosition},
    {"ptz", "GetStatus", GetStatus},
    {"ptz", "GetPresets", GetPresets},
    {"ptz", "SetPreset", SetPreset},
    {"ptz", "GotoPreset", GotoPreset},
    {"ptz", "RemovePreset", RemovePreset},
    {"imaging", "Move", FocusMove},
    {"imaging", "Stop", FocusStop},
    {"imaging", "GetStatus", ImagingStatus},
    {"imaging", "GetMoveOptions", GetMoveOptions},
    {"imaging", "SetImagingSettings", SetImagingSettings},
};
}  // namespace

void PtzService::Register(OperationTable& table) {
  for (const auto& e : kEntries) table.Add(e.service, e.operation, e.handler);
}

}  // namespace fakecam
