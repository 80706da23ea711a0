/*
 * Turns the typed request records into the XML text that sits inside a request element;
 * SoapExchange::Run takes such content and wraps it in the operation's element and the envelope.
 * The functions keep no state between calls and build their result by appending strings. Leaf
 * values go through Element, which escapes them, while containers are written by hand around
 * finished children, and text attributes call SoapEnvelope::Escape directly. ONVIF schemas declare
 * these children as sequences, so the order of the appends is part of the message and must survive
 * any edit.
 */
#include "onvifclient/RequestBodies.h"

#include <array>
#include <cstdio>

#include "onvifclient/OnvifClient.h"
#include "onvifclient/SoapEnvelope.h"

namespace onvif::body {

namespace {
// XML Schema booleans are lower-case words, so the result can go into element text or an attribute
// as it is.
std::string Bool(bool value) { return value ? "true" : "false"; }
std::string Int(int value) { return std::to_string(value); }

// Pairs a transport constant with the protocol word StreamUri sends for it.
struct TransportName {
  int transport;
  const char* protocol;
};
// StreamSetup Transport/Protocol of the GetStreamUri transport choices.
constexpr std::array<TransportName, 3> kTransports = {
    {{kTransportUdp, "UDP"}, {kTransportRtspTcp, "RTSP"}, {kTransportHttp, "HTTP"}}};
}  // namespace

// The name is copied unescaped into both tags, so it must be a valid qualified name. The value is
// escaped here, so pass plain text: XML that is already built would be escaped again and arrive as
// text, which is why containers are not made with Element.
std::string Element(const char* qualifiedName, const std::string& value) {
  return std::string("<") + qualifiedName + ">" + SoapEnvelope::Escape(value) + "</" + qualifiedName + ">";
}

// %g keeps six significant digits and drops trailing zeros, so a float 0.1 widened to double still
// prints as 0.1 and 5.0 prints as 5. Very large or small values switch to exponent form, for
// example 1234567 gives 1.23457e+06. The longest such text fits well within 32 characters.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Writes an xs:duration in seconds alone, without carrying into minutes: 90 gives PT90S.
std::string Duration(int seconds) { return "PT" + std::to_string(seconds) + "S"; }

std::string SetSystemDateAndTime(const SetSystemDateAndTimeRequest& request) {
  std::string out = Element("tds:DateTimeType", request.manual ? "Manual" : "NTP");
  out += Element("tds:DaylightSavings", Bool(request.daylightSavings));
  constexpr std::size_t kMaxTimeZoneChars = 127;  // longest TZ text the camera records take
  // The cut is made on the raw text, before Element escapes it, so it can't split an entity and
  // the limit counts the characters the camera sees after decoding. Shorter texts pass whole.
  out += "<tds:TimeZone>" + Element("tt:TZ", request.timeZone.substr(0, kMaxTimeZoneChars)) + "</tds:TimeZone>";
  // The UTC fields are read only for a manual setting; in NTP mode the element is left out and
  // request.utc is ignored.
  if (request.manual) {
    const DateTimeUtc& t = request.utc;
    out += "<tds:UTCDateTime><tt:Time>" + Element("tt:Hour", Int(t.hour)) + Element("tt:Minute", Int(t.minute)) +
           Element("tt:Second", Int(t.second)) + "</tt:Time><tt:Date>" + Element("tt:Year", Int(t.year)) +
           Element("tt:Month", Int(t.month)) + Element("tt:Day", Int(t.day)) + "</tt:Date></tds:UTCDateTime>";
  }
  return out;
}

std::string SetRelayOutputState(const SetRelayOutputStateRequest& request) {
  return Element("tds:RelayOutputToken", request.token) +
         Element("tds:LogicalState", request.active ? "active" : "inactive");
}

// The delay is written in both modes, as a duration: delaySeconds 5 gives PT5S.
std::string SetRelayOutputSettings(const SetRelayOutputSettingsRequest& request) {
  return Element("tds:RelayOutputToken", request.token) + "<tds:Properties>" +
         Element("tt:Mode", request.bistable ? "Bistable" : "Monostable") +
         Element("tt:DelayTime", Duration(request.delaySeconds)) +
         Element("tt:IdleState", request.idleOpen ? "open" : "closed") + "</tds:Properties>";
}

std::string Users(const std::vector<OnvifUser>& users) {
  constexpr int kLevelCount = static_cast<int>(std::size(kUserLevels));
  std::string out;
  for (const auto& user : users) {
    // A level outside the kUserLevels table falls back to index 2, so a bad record can't read past
    // the array. For example, -1 and kLevelCount both end up at 2.
    const int level = user.level >= 0 && user.level < kLevelCount ? user.level : 2;
    out += "<tds:User>" + Element("tt:Username", user.name);
    // An empty password means none was given, so the element is left out instead of being sent
    // blank.
    if (!user.password.empty()) out += Element("tt:Password", user.password);
    out += Element("tt:UserLevel", kUserLevels[level]) + "</tds:User>";
  }
  return out;
}

// Both the interface and its IPv4 part are always sent as enabled, so this request can't switch an
// interface off.
std::string SetNetworkInterfaces(const SetNetworkInterfaceRequest& request) {
  std::string ipv4 = Element("tt:Enabled", "true");
  // Without an address there is no manual block, and prefixLength is then ignored. The DHCP flag
  // is sent either way.
  if (!request.ipv4Address.empty())
    ipv4 += "<tt:Manual>" + Element("tt:Address", request.ipv4Address) +
            Element("tt:PrefixLength", Int(request.prefixLength)) + "</tt:Manual>";
  ipv4 += Element("tt:DHCP", Bool(request.dhcp));
  return Element("tds:InterfaceToken", request.token) + "<tds:NetworkInterface>" + Element("tt:Enabled", "true") +
         "<tt:IPv4>" + ipv4 + "</tt:IPv4></tds:NetworkInterface>";
}

std::string StreamUri(const std::string& profileToken, int transport) {
  // The default holds when transport matches no entry of kTransports, so an unknown number asks
  // for RTSP.
  const char* protocol = "RTSP";
  for (const auto& entry : kTransports)
    if (entry.transport == transport) protocol = entry.protocol;
  return "<trt:StreamSetup>" + Element("tt:Stream", "RTP-Unicast") + "<tt:Transport>" +
         Element("tt:Protocol", protocol) + "</tt:Transport></trt:StreamSetup>" +
         Element("trt:ProfileToken", profileToken);
}

std::string Media2StreamUri(const std::string& profileToken, const std::string& protocol) {
  return Element("tr2:Protocol", protocol) + Element("tr2:ProfileToken", profileToken);
}

std::string OptionalTokens(const char* prefix, const std::string& configurationToken, const std::string& profileToken) {
  std::string out;
  // The prefix comes without its colon: "trt" gives trt:ConfigurationToken. An empty token leaves
  // its element out, and two empty tokens give an empty string, which SoapExchange sends as a
  // self-closing request element.
  const std::string p(prefix);
  if (!configurationToken.empty()) out += Element((p + ":ConfigurationToken").c_str(), configurationToken);
  if (!profileToken.empty()) out += Element((p + ":ProfileToken").c_str(), profileToken);
  return out;
}

namespace {
// Shared by the media1 and media2 encoder bodies. Only the exact text IPv6 selects the IPv6 form;
// any other addressType, the empty one included, is sent as IPv4, and the type and address element
// names switch together.
std::string MulticastBlock(const Multicast& m) {
  const bool ipv6 = m.addressType == "IPv6";
  return "<tt:Multicast><tt:Address>" + Element("tt:Type", ipv6 ? "IPv6" : "IPv4") +
         Element(ipv6 ? "tt:IPv6Address" : "tt:IPv4Address", m.address) + "</tt:Address>" +
         Element("tt:Port", Int(m.port)) + Element("tt:TTL", Int(m.ttl)) + Element("tt:AutoStart", Bool(m.autoStart)) +
         "</tt:Multicast>";
}
}  // namespace

std::string SetVideoEncoderConfiguration(const SetVideoEncoderConfigurationRequest& request) {
  const VideoEncoderConfig& c = request.config;
  // The camera's own encoding text wins over the enum, so a name the enum can't express goes back
  // unchanged.
  const std::string encoding = c.encodingText.empty() ? VideoEncodingText(c.encoding) : c.encodingText;
  std::string out = "<trt:Configuration token=\"" + SoapEnvelope::Escape(c.token) + "\">";
  out += Element("tt:Name", c.name) + Element("tt:UseCount", Int(c.useCount)) + Element("tt:Encoding", encoding);
  out +=
      "<tt:Resolution>" + Element("tt:Width", Int(c.width)) + Element("tt:Height", Int(c.height)) + "</tt:Resolution>";
  out += Element("tt:Quality", Number(c.quality));
  out += "<tt:RateControl>" + Element("tt:FrameRateLimit", Int(c.frameRateLimit)) +
         Element("tt:EncodingInterval", Int(c.encodingInterval)) + Element("tt:BitrateLimit", Int(c.bitrateLimit)) +
         "</tt:RateControl>";
  // The codec block follows the enum and not encodingText, so a caller that changes the codec must
  // keep both in step. For other encodings neither block is written, and govLength and profile are
  // not sent.
  if (c.encoding == VideoEncoding::H264)
    out +=
        "<tt:H264>" + Element("tt:GovLength", Int(c.govLength)) + Element("tt:H264Profile", c.profile) + "</tt:H264>";
  else if (c.encoding == VideoEncoding::Mpeg4)
    out += "<tt:MPEG4>" + Element("tt:GovLength", Int(c.govLength)) + Element("tt:Mpeg4Profile", c.profile) +
           "</tt:MPEG4>";
  out += MulticastBlock(c.multicast);
  out += Element("tt:SessionTimeout", c.sessionTimeout);
  out += "</trt:Configuration>";
  out += Element("trt:ForcePersistence", Bool(request.forcePersistence));
  return out;
}

// In media2 the GOV length and profile are attributes of the configuration, whatever the codec,
// and are left out when zero or empty. The encoding interval has no place here, rate control
// carries the constant bit rate flag, and quality comes after the multicast block, unlike in
// media1.
std::string Media2SetVideoEncoderConfiguration(const VideoEncoderConfig& c) {
  std::string out = "<tr2:Configuration token=\"" + SoapEnvelope::Escape(c.token) + "\"";
  if (c.govLength > 0) out += " GovLength=\"" + Int(c.govLength) + "\"";
  if (!c.profile.empty()) out += " Profile=\"" + SoapEnvelope::Escape(c.profile) + "\"";
  out += ">";
  out += Element("tt:Name", c.name) + Element("tt:UseCount", Int(c.useCount));
  out += Element("tt:Encoding", c.encodingText.empty() ? VideoEncodingText(c.encoding) : c.encodingText);
  out +=
      "<tt:Resolution>" + Element("tt:Width", Int(c.width)) + Element("tt:Height", Int(c.height)) + "</tt:Resolution>";
  out += "<tt:RateControl ConstantBitRate=\"" + Bool(c.constantBitRate) + "\">" +
         Element("tt:FrameRateLimit", Int(c.frameRateLimit)) + Element("tt:BitrateLimit", Int(c.bitrateLimit)) +
         "</tt:RateControl>";
  out += MulticastBlock(c.multicast);
  out += Element("tt:Quality", Number(c.quality));
  out += "</tr2:Configuration>";
  return out;
}

std::string Media2SetVideoSourceConfiguration(const VideoSourceConfig& c) {
  std::string out = "<tr2:Configuration token=\"" + SoapEnvelope::Escape(c.token) + "\">";
  out +=
      Element("tt:Name", c.name) + Element("tt:UseCount", Int(c.useCount)) + Element("tt:SourceToken", c.sourceToken);
  out += "<tt:Bounds x=\"" + Int(c.bounds.x) + "\" y=\"" + Int(c.bounds.y) + "\" width=\"" + Int(c.bounds.width) +
         "\" height=\"" + Int(c.bounds.height) + "\"/>";
  // The extension is written only when the record holds a rotation, and the degree only when that
  // rotation has one.
  if (c.rotate) {
    out += "<tt:Extension><tt:Rotate>" + Element("tt:Mode", c.rotate->mode);
    if (c.rotate->degree) out += Element("tt:Degree", Int(*c.rotate->degree));
    out += "</tt:Rotate></tt:Extension>";
  }
  out += "</tr2:Configuration>";
  return out;
}

std::string Media2Profiles(const std::vector<std::string>& types, const std::string& token) {
  std::string out;
  if (!token.empty()) out += Element("tr2:Token", token);
  // With no types named, the request asks for All, so the reply carries the full configurations.
  // The token, when given, still narrows it to one profile.
  if (types.empty()) return out + Element("tr2:Type", "All");
  for (const auto& type : types) out += Element("tr2:Type", type);
  return out;
}

std::string SetImagingSettings(const SetImagingSettingsRequest& request) {
  const ImagingSettings& s = request.settings;
  // An unset optional gives an empty string, so it can be appended without a test and its element
  // is missing. A set value of 0 is still sent, as 0.
  auto number = [](const char* name, const std::optional<float>& value) {
    return value ? Element(name, Number(*value)) : std::string();
  };
  auto text = [](const char* name, const std::optional<std::string>& value) {
    return value ? Element(name, *value) : std::string();
  };
  // Children in the order tt:ImagingSettings20 declares them.
  std::string settings;
  // The level travels inside the mode's container, so a level without a mode is not sent. The same
  // holds for the wide dynamic range level and the white balance gains below.
  if (s.backlightMode)
    settings += "<tt:BacklightCompensation>" + Element("tt:Mode", *s.backlightMode) +
                number("tt:Level", s.backlightLevel) + "</tt:BacklightCompensation>";
  settings += number("tt:Brightness", s.brightness) + number("tt:ColorSaturation", s.colorSaturation) +
              number("tt:Contrast", s.contrast);
  if (s.focusAutoFocusMode)
    settings += "<tt:Focus>" + Element("tt:AutoFocusMode", *s.focusAutoFocusMode) + "</tt:Focus>";
  settings += text("tt:IrCutFilter", s.irCutFilter) + number("tt:Sharpness", s.sharpness);
  if (s.wdrMode)
    settings += "<tt:WideDynamicRange>" + Element("tt:Mode", *s.wdrMode) + number("tt:Level", s.wdrLevel) +
                "</tt:WideDynamicRange>";
  if (s.whiteBalanceMode)
    settings += "<tt:WhiteBalance>" + Element("tt:Mode", *s.whiteBalanceMode) + number("tt:CrGain", s.crGain) +
                number("tt:CbGain", s.cbGain) + "</tt:WhiteBalance>";
  return Element("timg:VideoSourceToken", request.videoSourceToken) + "<timg:ImagingSettings>" + settings +
         "</timg:ImagingSettings>" + Element("timg:ForcePersistence", Bool(request.forcePersistence));
}

// The element name is written as given, under the tptz prefix. An axis whose flag is false is left
// out, which is different from sending 0 for it: pan 0.5 and tilt 0 with no zoom gives one PanTilt
// with x 0.5 and y 0. With both flags false the element is empty.
std::string PtzValues(const char* element, const PtzVector& v) {
  std::string out = std::string("<tptz:") + element + ">";
  if (v.hasPanTilt) out += "<tt:PanTilt x=\"" + Number(v.pan) + "\" y=\"" + Number(v.tilt) + "\"/>";
  if (v.hasZoom) out += "<tt:Zoom x=\"" + Number(v.zoom) + "\"/>";
  return out + "</tptz:" + element + ">";
}

std::string ContinuousMove(const ContinuousMoveRequest& request) {
  std::string out = Element("tptz:ProfileToken", request.profileToken) + PtzValues("Velocity", request.velocity);
  // Zero or a negative number leaves the timeout out, so the camera applies its own default.
  if (request.timeoutSeconds > 0) out += Element("tptz:Timeout", Duration(request.timeoutSeconds));
  return out;
}

// Both flags are always written out, because ONVIF takes a missing one as true and would stop that
// axis too.
std::string PtzStop(const PtzStopRequest& request) {
  return Element("tptz:ProfileToken", request.profileToken) + Element("tptz:PanTilt", Bool(request.panTilt)) +
         Element("tptz:Zoom", Bool(request.zoom));
}

std::string SetPreset(const SetPresetRequest& request) {
  std::string out = Element("tptz:ProfileToken", request.profileToken);
  if (!request.presetName.empty()) out += Element("tptz:PresetName", request.presetName);
  // With a token the existing preset is overwritten; without one the camera creates a new preset
  // and answers its token.
  if (!request.presetToken.empty()) out += Element("tptz:PresetToken", request.presetToken);
  return out;
}

std::string GotoPreset(const GotoPresetRequest& request) {
  std::string out = PresetOf(request.profileToken, request.presetToken);
  // Without a speed the element is left out and the camera uses its default speed.
  if (request.speed) out += PtzValues("Speed", *request.speed);
  return out;
}

// Position uses the same axis flags as a velocity, so an axis that is not flagged is not part of
// the move.
std::string AbsoluteMove(const AbsoluteMoveRequest& request) {
  std::string out = Element("tptz:ProfileToken", request.profileToken) + PtzValues("Position", request.position);
  if (request.speed) out += PtzValues("Speed", *request.speed);
  return out;
}

std::string PresetOf(const std::string& profileToken, const std::string& presetToken) {
  return Element("tptz:ProfileToken", profileToken) + Element("tptz:PresetToken", presetToken);
}

// Builds only the continuous form of a focus move; absolute and relative moves have no body here.
std::string FocusMove(const FocusMoveRequest& request) {
  return Element("timg:VideoSourceToken", request.videoSourceToken) + "<timg:Focus><tt:Continuous>" +
         Element("tt:Speed", Number(request.continuousSpeed)) + "</tt:Continuous></timg:Focus>";
}

}  // namespace onvif::body
