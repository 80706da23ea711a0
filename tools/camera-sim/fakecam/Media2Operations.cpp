/*
 * Answers the "media2" service's SOAP operations on profiles, stream addresses, and video source,
 * encoder and audio decoder configurations. Each handler first checks that the camera announces
 * the service, then resolves the tokens in the request against the camera model and returns either
 * a fault or a response envelope body built as text. The two configuration setters work on a copy
 * of the stored values and hand it to the model only after their checks pass, so later reads see
 * the change and a refused request leaves nothing behind. Register puts the handlers into the
 * operation table by name.
 */
#include "tools/camera-sim/fakecam/Media2Operations.h"

#include <set>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/MediaOperations.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::El;
using soap::Int;
using soap::Val;

// These limits and the quality pair below serve both the options reply and the check in
// SetVideoEncoderConfiguration, so what is offered and what is accepted stay in step.
constexpr int kGovLengthMin = 1;  // GOP lengths the encoder accepts
constexpr int kGovLengthMax = 150;
constexpr int kQualityMin = 1;  // quality range of the encoder options
constexpr int kQualityMax = 6;
constexpr int kBitrateMinKbps = 32;  // encoder bitrate range
constexpr int kBitrateMaxKbps = 16384;
// Goes unchanged into an XML attribute, so it must stay a space-separated list.
constexpr const char* kFrameRates = "30 25 20 15 10 5 1";  // frame rates the sensor offers
constexpr int kG711BitrateKbps = 64;                       // G.711: 8 bits at 8 kHz
constexpr int kG711SampleRateKhz = 8;
constexpr int kSharedUseCount = 2;  // configurations every profile shares: main and sub stream
constexpr int kOwnUseCount = 1;     // a profile's own encoder configuration
constexpr int kOutputLevel = 10;    // speaker volume reported for the audio output

OperationReply Ok(std::string body) { return {200, std::move(body)}; }
std::string Reply(const std::string& name, const std::string& inner) { return El("tr2:" + name, inner); }

// Only the token is escaped. The body must be finished XML, and the attributes must bring their
// own leading space because they follow the token's closing quote directly.
std::string Tokened(const std::string& name, const std::string& token, const std::string& body,
                    const std::string& attributes = {}) {
  return "<" + name + " token=\"" + soap::Escape(token) + "\"" + attributes + ">" + body + "</" + name + ">";
}

// index is the profile's zero-based position, while the name counts from one: index 0 gives
// VideoEncoderConfig_1. RateControl is written out by hand because it carries an attribute.
std::string Encoder2Body(const ProfileSpec& p, size_t index) {
  return Val("tt:Name", "VideoEncoderConfig_" + std::to_string(index + 1)) + Int("tt:UseCount", kOwnUseCount) +
         Val("tt:Encoding", p.encoding) + El("tt:Resolution", Int("tt:Width", p.width) + Int("tt:Height", p.height)) +
         "<tt:RateControl ConstantBitRate=\"" + std::string(p.constantBitRate ? "true" : "false") + "\">" +
         Int("tt:FrameRateLimit", p.frameRate) + Int("tt:BitrateLimit", p.bitrateKbps) + "</tt:RateControl>" +
         El("tt:Multicast", MediaOperations::MulticastBody()) + Int("tt:Quality", p.quality);
}

// Starts with a space for Tokened: a govLength of 50 gives GovLength="50" Profile="Main" after the
// token. The Profile value is the same for all encodings.
std::string Encoder2Attributes(const ProfileSpec& p) {
  return " GovLength=\"" + std::to_string(p.govLength) + "\" Profile=\"Main\"";
}

// The refusal every handler returns before reading the request when the service is not announced.
// Registration does not depend on the scenario, so this test has to happen on each call.
OperationReply Disabled() {
  return FaultReply("env:Receiver", "ter:ActionNotSupported", "Optional action not implemented");
}

// Which configuration kinds a GetProfiles Type list asks for.
bool Wants(const std::set<std::string>& types, const char* kind) {
  // With an empty set both counts are zero, so no kind is wanted; GetProfiles relies on this for a
  // request without a Type.
  return types.count("All") > 0 || types.count(kind) > 0;
}

OperationReply GetProfiles(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  const Scenario& s = c.camera.GetScenario();
  const std::string token = soap::ChildText(c.request, "Token");
  std::set<std::string> types;
  // Type may occur several times, so all direct children are scanned; the set absorbs duplicates.
  for (pugi::xml_node n = c.request.first_child(); n; n = n.next_sibling())
    if (soap::LocalName(n) == "Type") types.insert(n.text().as_string());
  const auto profiles = c.camera.Profiles();
  // Checked before the loop so that an unknown token gets a fault instead of an empty list. An
  // empty token selects all profiles.
  if (!token.empty() && MediaOperations::ProfileIndex(profiles, token) < 0)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
  std::string out;
  for (size_t i = 0; i < profiles.size(); ++i) {
    const ProfileSpec& p = profiles[i];
    // Other profiles are skipped inside the loop instead of being filtered out beforehand, so i
    // stays the position in the full list. The encoder token and name are derived from i: asking
    // for the second profile alone must still give EncoderToken(1).
    if (!token.empty() && p.token != token) continue;
    std::string configs;
    if (Wants(types, "VideoSource"))
      configs += Tokened("tr2:VideoSource", CameraModel::kVideoSourceConfigToken,
                         MediaOperations::VideoSourceConfigurationBody());
    // A kind the scenario's camera lacks is left out silently, even when it is asked for by name;
    // the same goes for the other audio parts and for PTZ.
    if (s.audio && Wants(types, "AudioSource"))
      configs += Tokened("tr2:AudioSource", CameraModel::kAudioSourceConfigToken,
                         MediaOperations::AudioSourceConfigurationBody());
    // The encoder is the one part here whose token and values differ between profiles; the other
    // parts use fixed tokens.
    if (Wants(types, "VideoEncoder"))
      configs += Tokened("tr2:VideoEncoder", CameraModel::EncoderToken(i), Encoder2Body(p, i), Encoder2Attributes(p));
    if (s.audio && Wants(types, "AudioEncoder"))
      configs += Tokened("tr2:AudioEncoder", CameraModel::kAudioEncoderToken,
                         Val("tt:Name", "AudioEncoderConfig") + Int("tt:UseCount", kSharedUseCount) +
                             Val("tt:Encoding", "PCMU") + El("tt:Multicast", MediaOperations::MulticastBody()) +
                             Int("tt:Bitrate", kG711BitrateKbps) + Int("tt:SampleRate", kG711SampleRateKhz));
    if (Wants(types, "Analytics"))
      configs +=
          Tokened("tr2:Analytics", CameraModel::kAnalyticsConfigToken, MediaOperations::AnalyticsConfigurationBody());
    if (s.ptz && Wants(types, "PTZ"))
      configs += Tokened("tr2:PTZ", CameraModel::kPtzConfigToken, MediaOperations::PtzConfigurationBody());
    if (s.audio && Wants(types, "AudioOutput"))
      configs += Tokened("tr2:AudioOutput", CameraModel::kAudioOutputConfigToken,
                         Val("tt:Name", "AudioOutputConfig") + Int("tt:UseCount", kSharedUseCount) +
                             Val("tt:OutputToken", CameraModel::kAudioOutputToken) +
                             Val("tt:SendPrimacy", "www.onvif.org/ver20/HalfDuplex/Auto") +
                             Int("tt:OutputLevel", kOutputLevel));
    if (s.audio && Wants(types, "AudioDecoder"))
      configs += Tokened("tr2:AudioDecoder", CameraModel::kAudioDecoderToken,
                         Val("tt:Name", "AudioDecoderConfig") + Int("tt:UseCount", kSharedUseCount));
    // Without a Type the camera answers names and tokens only.
    out += "<tr2:Profiles token=\"" + soap::Escape(p.token) + "\" fixed=\"true\">" + Val("tr2:Name", p.name) +
           (configs.empty() ? std::string() : El("tr2:Configurations", configs)) + "</tr2:Profiles>";
  }
  return Ok(Reply("GetProfilesResponse", out));
}

OperationReply GetStreamUri(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  const auto profiles = c.camera.Profiles();
  // ProfileIndex gives a negative number for an unknown token, so the cast to size_t below is
  // valid only after this check.
  const int i = MediaOperations::ProfileIndex(profiles, soap::ChildText(c.request, "ProfileToken"));
  if (i < 0) return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
  const std::string protocol = soap::ChildText(c.request, "Protocol");
  // The comparison is exact and case-sensitive: "RTSP" passes, "rtsp" is refused.
  if (protocol != "RtspUnicast" && protocol != "RTSP" && protocol != "RtspOverHttp")
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:InvalidStreamSetup", "The protocol is not supported");
  return Ok(
      Reply("GetStreamUriResponse", Val("tr2:Uri", MediaOperations::StreamUri(c, profiles[static_cast<size_t>(i)]))));
}

OperationReply GetVideoSourceConfigurations(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  std::string out;
  // Lists all source configurations of the model; tokens in the request do not narrow the reply.
  for (const auto& config : c.camera.SourceConfigs())
    out += MediaOperations::VideoSourceConfigurationXml("tr2:Configurations", config);
  return Ok(Reply("GetVideoSourceConfigurationsResponse", out));
}

// Rotation of a source configuration; a camera without the Rotate capability refuses one.
OperationReply SetVideoSourceConfiguration(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  pugi::xml_node config = soap::Child(c.request, "Configuration");
  CameraModel::SourceConfig values;
  values.token = config.attribute("token").as_string();
  bool known = false;
  // Starts from the stored configuration, so whatever the request says about fields other than
  // rotation is ignored. A token that matches nothing leaves known false.
  for (const auto& kept : c.camera.SourceConfigs()) {
    if (kept.token != values.token) continue;
    known = true;
    values = kept;
  }
  if (!known)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoConfig", "The requested configuration does not exist");
  // Without a Rotate element the stored values are written back unchanged and the call succeeds.
  if (pugi::xml_node rotate = soap::Child(soap::Child(config, "Extension"), "Rotate")) {
    if (!values.hasRotate)
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:ConfigModify", "Rotation is not supported");
    values.rotateMode = soap::ChildText(rotate, "Mode");
    pugi::xml_node degree = soap::Child(rotate, "Degree");
    // -1 stands for "no degree given", for a missing as well as an empty Degree element, which
    // keeps it apart from an explicit 0.
    values.degree = degree ? degree.text().as_int(-1) : -1;
    // The mode is checked after it was copied into values, which is harmless because values is
    // local until UpdateSourceConfig.
    if (values.rotateMode != "OFF" && values.rotateMode != "ON" && values.rotateMode != "AUTO")
      return FaultReply("env:Sender", "ter:InvalidArgVal/ter:ConfigModify", "The rotation mode is not possible to set");
  }
  c.camera.UpdateSourceConfig(values);
  return Ok(Reply("SetVideoSourceConfigurationResponse", ""));
}

OperationReply GetVideoEncoderConfigurations(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  const auto profiles = c.camera.Profiles();
  const std::string configToken = soap::ChildText(c.request, "ConfigurationToken");
  const std::string profileToken = soap::ChildText(c.request, "ProfileToken");
  std::string out;
  for (size_t i = 0; i < profiles.size(); ++i) {
    // Both filters apply together, and an empty one matches everything. The first encoder's token
    // with the second profile's token therefore selects nothing.
    if (!configToken.empty() && CameraModel::EncoderToken(i) != configToken) continue;
    if (!profileToken.empty() && profiles[i].token != profileToken) continue;
    out += Tokened("tr2:Configurations", CameraModel::EncoderToken(i), Encoder2Body(profiles[i], i),
                   Encoder2Attributes(profiles[i]));
  }
  // An empty result is a fault only if a token was given; a plain request to a camera without
  // profiles gets an empty list.
  if (out.empty() && (!configToken.empty() || !profileToken.empty()))
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoConfig", "The requested configuration does not exist");
  return Ok(Reply("GetVideoEncoderConfigurationsResponse", out));
}

OperationReply GetVideoEncoderConfigurationOptions(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  const auto profiles = c.camera.Profiles();
  const std::string configToken = soap::ChildText(c.request, "ConfigurationToken");
  const std::string profileToken = soap::ChildText(c.request, "ProfileToken");
  // The configuration token takes precedence over the profile token, and with neither the first
  // encoder's options are reported. Either lookup can turn this negative, which is refused below.
  int i = 0;
  if (!configToken.empty())
    i = MediaOperations::EncoderIndex(profiles, configToken);
  else if (!profileToken.empty())
    i = MediaOperations::ProfileIndex(profiles, profileToken);
  if (i < 0)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoConfig", "The requested configuration does not exist");
  std::string resolutions;
  // Only the resolutions depend on the chosen encoder; all other ranges in the reply are
  // constants.
  for (const auto& [w, h] : MediaOperations::Resolutions(c, static_cast<size_t>(i)))
    resolutions += El("tt:ResolutionsAvailable", Int("tt:Width", w) + Int("tt:Height", h));
  const std::string body = El("tt:QualityRange", Int("tt:Min", kQualityMin) + Int("tt:Max", kQualityMax)) +
                           resolutions +
                           El("tt:BitrateRange", Int("tt:Min", kBitrateMinKbps) + Int("tt:Max", kBitrateMaxKbps));
  // Written as minimum and maximum in one attribute, here GovLengthRange="1 150".
  const std::string gov =
      " GovLengthRange=\"" + std::to_string(kGovLengthMin) + " " + std::to_string(kGovLengthMax) + "\"";
  const std::string rates = std::string(" FrameRatesSupported=\"") + kFrameRates + "\"";
  // One Options element per encoding, all sharing the same body. The encodings listed here should
  // match those SetVideoEncoderConfiguration accepts.
  std::string out;
  out += "<tr2:Options" + gov + rates + " ProfilesSupported=\"Baseline Main High\" ConstantBitRateSupported=\"true\">" +
         Val("tt:Encoding", "H264") + body + "</tr2:Options>";
  out += "<tr2:Options" + gov + rates + " ProfilesSupported=\"Main\" ConstantBitRateSupported=\"true\">" +
         Val("tt:Encoding", "H265") + body + "</tr2:Options>";
  // JPEG has no groups of pictures and no H.264 or H.265 profiles, so both attributes are left
  // out.
  out += "<tr2:Options" + rates + " ConstantBitRateSupported=\"false\">" + Val("tt:Encoding", "JPEG") + body +
         "</tr2:Options>";
  return Ok(Reply("GetVideoEncoderConfigurationOptionsResponse", out));
}

OperationReply GetAudioDecoderConfigurationOptions(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  // Tests the same scenario flag that decides whether GetProfiles lists an audio decoder.
  if (!c.camera.GetScenario().audio)
    return FaultReply("env:Receiver", "ter:ActionNotSupported/ter:AudioOutputNotSupported",
                      "The camera has no audio output");
  return Ok(
      Reply("GetAudioDecoderConfigurationOptionsResponse",
            El("tr2:Options", Val("tt:Encoding", "PCMU") + El("tt:BitrateList", Int("tt:Items", kG711BitrateKbps)) +
                                  El("tt:SampleRateList", Int("tt:Items", kG711SampleRateKhz)))));
}

OperationReply SetVideoEncoderConfiguration(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  pugi::xml_node config = soap::Child(c.request, "Configuration");
  const std::string token = config.attribute("token").as_string();
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::EncoderIndex(profiles, token);
  if (i < 0)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoConfig", "The requested configuration does not exist");
  // Copies the stored values first, so an absent GovLength, RateControl part or Quality keeps its
  // present setting. Encoding, width and height have no such fallback: if missing they become
  // empty or 0 and the check below refuses the request.
  ProfileSpec values = profiles[static_cast<size_t>(i)];
  values.encoding = soap::ChildText(config, "Encoding");
  values.govLength = config.attribute("GovLength").as_int(values.govLength);
  pugi::xml_node resolution = soap::Child(config, "Resolution");
  values.width = soap::Child(resolution, "Width").text().as_int();
  values.height = soap::Child(resolution, "Height").text().as_int();
  if (pugi::xml_node rate = soap::Child(config, "RateControl")) {
    // Read as a float because clients may send a fractional rate, then cut to a whole number: 12.5
    // becomes 12, and 0.5 becomes 0, which is refused.
    values.frameRate =
        static_cast<int>(soap::Child(rate, "FrameRateLimit").text().as_float(static_cast<float>(values.frameRate)));
    values.bitrateKbps = soap::Child(rate, "BitrateLimit").text().as_int(values.bitrateKbps);
  }
  values.quality = static_cast<int>(soap::Child(config, "Quality").text().as_float(static_cast<float>(values.quality)));
  if (pugi::xml_node rate = soap::Child(config, "RateControl"))
    values.constantBitRate = rate.attribute("ConstantBitRate").as_bool(values.constantBitRate);
  const bool knownEncoding = values.encoding == "H264" || values.encoding == "H265" || values.encoding == "JPEG";
  // The limits are inclusive: a GovLength of 150 passes and 151 is refused, as is a quality of 0
  // or 7.
  if (!knownEncoding || values.width <= 0 || values.height <= 0 || values.govLength < kGovLengthMin ||
      values.govLength > kGovLengthMax || values.frameRate <= 0 || values.quality < kQualityMin ||
      values.quality > kQualityMax)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:ConfigModify",
                      "The configuration parameters are not possible to set");
  // Reached only with checked values, so a refused request leaves the encoder as it was.
  c.camera.UpdateEncoder(token, values);
  return Ok(Reply("SetVideoEncoderConfigurationResponse", ""));
}

// Checks the profile token and confirms; the camera model is only read.
OperationReply SetSynchronizationPoint(OperationContext& c) {
  if (!c.Announces("media2")) return Disabled();
  if (MediaOperations::ProfileIndex(c.camera.Profiles(), soap::ChildText(c.request, "ProfileToken")) < 0)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
  return Ok(Reply("SetSynchronizationPointResponse", ""));
}

struct Entry {
  const char* operation;
  OperationHandler handler;
};
// Register walks this table, so a new handler needs just a line here. The name is the operation it
// is registered under.
constexpr Entry kEntries[] = {
    {"GetProfiles", GetProfiles},
    {"GetStreamUri", GetStreamUri},
    {"GetVideoSourceConfigurations", GetVideoSourceConfigurations},
    {"GetVideoEncoderConfigurations", GetVideoEncoderConfigurations},
    {"GetVideoEncoderConfigurationOptions", GetVideoEncoderConfigurationOptions},
    {"GetAudioDecoderConfigurationOptions", GetAudioDecoderConfigurationOptions},
    {"SetVideoEncoderConfiguration", SetVideoEncoderConfiguration},
    {"SetVideoSourceConfiguration", SetVideoSourceConfiguration},
    {"SetSynchronizationPoint", SetSynchronizationPoint},
};
}  // namespace

// Uses the same "media2" service name that the handlers pass to Announces.
void Media2Operations::Register(OperationTable& table) {
  for (const auto& e : kEntries) table.Add("media2", e.operation, e.handler);
}

}  // namespace fakecam
