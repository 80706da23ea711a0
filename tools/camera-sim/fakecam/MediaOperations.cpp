/*
 * Answers the media1 SOAP requests by assembling XML text from the camera's profile list and its
 * scenario. Register puts the handlers of kEntries into the operation table; a handler that needs
 * a profile or encoder resolves the request's token to a position in Profiles() and returns a 200
 * reply or a fault. That position is the shared key: it selects the profile, and
 * CameraModel::EncoderToken derives the encoder token from it, so the list must stay in order
 * between lookup and output. SetVideoEncoderConfiguration is the one handler that passes new
 * values to the camera, and it checks them first.
 */
#include "tools/camera-sim/fakecam/MediaOperations.h"

#include <algorithm>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SnapshotPicture.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::Bool;
using soap::El;
using soap::Int;
using soap::Val;

// Sizes an encoder of the camera can produce, largest first.
constexpr std::pair<int, int> kStandardResolutions[] = {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1280, 720},
                                                        {704, 576},   {640, 360},   {352, 288}};
// The quality, GOP length and frame rate limits are used twice: the options reply advertises them
// and SetVideoEncoderConfiguration enforces them. Keeping both on these constants means a client
// that stays within the advertised range is not refused for these values.
constexpr int kQualityMin = 1;  // media1 quality range of the encoder options
constexpr int kQualityMax = 6;
constexpr int kGovLengthMin = 1;  // GOP lengths the encoder accepts
constexpr int kGovLengthMax = 150;
constexpr int kFrameRateMin = 1;  // frame rates the sensor offers
constexpr int kFrameRateMax = 30;
constexpr int kBitrateMinKbps = 32;  // encoder bitrate range
constexpr int kBitrateMaxKbps = 16384;
// Reported as the UseCount of the video source configurations, not enforced as a limit in the
// handlers below.
constexpr int kMaxProfiles = 10;    // profiles the camera can hold
constexpr int kMotionColumns = 22;  // cell layout of the motion detector
constexpr int kMotionRows = 18;
constexpr int kG711BitrateKbps = 64;  // G.711: 8 bits at 8 kHz
constexpr int kG711SampleRateKhz = 8;
constexpr int kSharedUseCount = 2;    // configurations every profile shares: main and sub stream
constexpr int kOwnUseCount = 1;       // a profile's own encoder configuration
constexpr int kOutputLevel = 10;      // speaker volume reported for the audio output
constexpr int kEncodingInterval = 1;  // every frame is encoded

OperationReply Ok(std::string body) { return {200, std::move(body)}; }
std::string Reply(const std::string& name, const std::string& inner) { return El("trt:" + name, inner); }

// The result starts with a space, so it can follow an element name or another attribute directly.
// The value is escaped here; callers pass it raw.
std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + soap::Escape(value) + "\"";
}

// Only H264 and MPEG4 get a codec block; for JPEG the string stays empty and adds nothing. The
// elements follow the sequence of the ONVIF schema, which strict clients validate, so new ones
// cannot simply go at the end. The index only numbers the name, from one: index 0 gives
// VideoEncoderConfig_1. The token is an attribute that the caller adds.
std::string VideoEncoderBody(const ProfileSpec& p, size_t index) {
  std::string codec;
  if (p.encoding == "H264") codec = El("tt:H264", Int("tt:GovLength", p.govLength) + Val("tt:H264Profile", "Main"));
  if (p.encoding == "MPEG4") codec = El("tt:MPEG4", Int("tt:GovLength", p.govLength) + Val("tt:Mpeg4Profile", "SP"));
  return Val("tt:Name", "VideoEncoderConfig_" + std::to_string(index + 1)) + Int("tt:UseCount", kOwnUseCount) +
         Val("tt:Encoding", p.encoding) + El("tt:Resolution", Int("tt:Width", p.width) + Int("tt:Height", p.height)) +
         Int("tt:Quality", p.quality) +
         El("tt:RateControl", Int("tt:FrameRateLimit", p.frameRate) + Int("tt:EncodingInterval", kEncodingInterval) +
                                  Int("tt:BitrateLimit", p.bitrateKbps)) +
         codec + El("tt:Multicast", MediaOperations::MulticastBody()) + Val("tt:SessionTimeout", "PT60S");
}

std::string AudioOutputConfigurationBody() {
  return Val("tt:Name", "AudioOutputConfig") + Int("tt:UseCount", kSharedUseCount) +
         Val("tt:OutputToken", CameraModel::kAudioOutputToken) +
         Val("tt:SendPrimacy", "www.onvif.org/ver20/HalfDuplex/Auto") + Int("tt:OutputLevel", kOutputLevel);
}

std::string AudioDecoderConfigurationBody() {
  return Val("tt:Name", "AudioDecoderConfig") + Int("tt:UseCount", kSharedUseCount);
}

// The token is escaped through Attr, but the body is inserted as it is, so it must already be
// finished XML.
std::string Element(const std::string& name, const std::string& token, const std::string& body) {
  return "<" + name + Attr("token", token) + ">" + body + "</" + name + ">";
}

// The index must be the position of p in the camera's profile list, because the encoder token and
// name are derived from it and not stored in the profile. Audio and PTZ parts appear only when the
// scenario has them, while the analytics configuration is written for every profile. The sequence
// is the one the ONVIF schema gives for a profile, with the extension last.
std::string ProfileXml(const OperationContext& c, const ProfileSpec& p, size_t index) {
  const Scenario& s = c.camera.GetScenario();
  std::string inner = Val("tt:Name", p.name);
  inner += Element("tt:VideoSourceConfiguration", CameraModel::kVideoSourceConfigToken,
                   MediaOperations::VideoSourceConfigurationBody());
  if (s.audio)
    inner += Element("tt:AudioSourceConfiguration", CameraModel::kAudioSourceConfigToken,
                     MediaOperations::AudioSourceConfigurationBody());
  inner += Element("tt:VideoEncoderConfiguration", CameraModel::EncoderToken(index), VideoEncoderBody(p, index));
  if (s.audio)
    inner += Element("tt:AudioEncoderConfiguration", CameraModel::kAudioEncoderToken,
                     MediaOperations::AudioEncoderConfigurationBody());
  inner += Element("tt:VideoAnalyticsConfiguration", CameraModel::kAnalyticsConfigToken,
                   MediaOperations::AnalyticsConfigurationBody());
  if (s.ptz)
    inner += Element("tt:PTZConfiguration", CameraModel::kPtzConfigToken, MediaOperations::PtzConfigurationBody());
  if (s.audio)
    inner += El(
        "tt:Extension",
        Element("tt:AudioOutputConfiguration", CameraModel::kAudioOutputConfigToken, AudioOutputConfigurationBody()) +
            Element("tt:AudioDecoderConfiguration", CameraModel::kAudioDecoderToken, AudioDecoderConfigurationBody()));
  // The outer element is written by hand because it has a second attribute besides the token.
  // GetProfile relies on the text beginning and ending with exactly this element name, without
  // leading or trailing characters.
  return "<trt:Profiles" + Attr("token", p.token) + " fixed=\"true\">" + inner + "</trt:Profiles>";
}

// Blames the sender, since the token came from the request. The subcode carries the general and
// the specific ONVIF code, separated by a slash.
OperationReply NoProfile() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoProfile", "The requested profile does not exist");
}
OperationReply NoConfig() {
  return FaultReply("env:Sender", "ter:InvalidArgVal/ter:NoConfig", "The requested configuration does not exist");
}

OperationReply GetProfiles(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  std::string out;
  for (size_t i = 0; i < profiles.size(); ++i) out += ProfileXml(c, profiles[i], i);
  return Ok(Reply("GetProfilesResponse", out));
}

// Reuses the XML of the list reply and renames only the outer element, because the single reply
// uses the singular name. The inner configurations are therefore identical in both replies.
OperationReply GetProfile(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::ProfileIndex(profiles, soap::ChildText(c.request, "ProfileToken"));
  if (i < 0) return NoProfile();
  std::string xml = ProfileXml(c, profiles[static_cast<size_t>(i)], static_cast<size_t>(i));
  // Only the opening name is replaced, so the token and fixed attributes behind it survive.
  xml.replace(0, std::string("<trt:Profiles").size(), "<trt:Profile");
  // The closing tag is located from the current end of the string. The replacement above has
  // already shortened the text by one character, so an offset computed before it would be wrong.
  xml.replace(xml.size() - std::string("</trt:Profiles>").size(), std::string::npos, "</trt:Profile>");
  return Ok(Reply("GetProfileResponse", xml));
}

OperationReply GetStreamUri(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::ProfileIndex(profiles, soap::ChildText(c.request, "ProfileToken"));
  if (i < 0) return NoProfile();
  // A zero timeout with both invalidation flags false tells the client that the URI stays valid,
  // so it need not ask again after a connection or a reboot.
  return Ok(Reply("GetStreamUriResponse",
                  El("trt:MediaUri", Val("tt:Uri", MediaOperations::StreamUri(c, profiles[static_cast<size_t>(i)])) +
                                         Bool("tt:InvalidAfterConnect", false) + Bool("tt:InvalidAfterReboot", false) +
                                         Val("tt:Timeout", "PT0S"))));
}

// The frame rate comes from the first entry of Profiles(), but the resolution comes from the
// scenario, so the reported sensor size does not follow encoder changes. Both lists must hold at
// least one profile, as front() is undefined on an empty one.
OperationReply GetVideoSources(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  const ProfileSpec& main = profiles.front();
  std::string out;
  // At least one source is reported: a scenario value of 0 still gives one, and 3 gives the tokens
  // for indexes 0 to 2.
  for (int i = 0; i < std::max(1, c.camera.GetScenario().videoSources); ++i)
    out += "<trt:VideoSources" + Attr("token", CameraModel::VideoSourceToken(static_cast<size_t>(i))) + ">" +
           Int("tt:Framerate", main.frameRate) +
           El("tt:Resolution", Int("tt:Width", c.camera.GetScenario().profiles.front().width) +
                                   Int("tt:Height", c.camera.GetScenario().profiles.front().height)) +
           "</trt:VideoSources>";
  return Ok(Reply("GetVideoSourcesResponse", out));
}

// Lists the configurations the camera keeps, so tokens, source tokens and rotation come from its
// state and not from the fixed body used inside the profiles.
OperationReply GetVideoSourceConfigurations(OperationContext& c) {
  std::string out;
  for (const auto& config : c.camera.SourceConfigs())
    out += MediaOperations::VideoSourceConfigurationXml("trt:Configurations", config);
  return Ok(Reply("GetVideoSourceConfigurationsResponse", out));
}

OperationReply GetVideoEncoderConfigurations(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  std::string out;
  for (size_t i = 0; i < profiles.size(); ++i)
    out += Element("trt:Configurations", CameraModel::EncoderToken(i), VideoEncoderBody(profiles[i], i));
  return Ok(Reply("GetVideoEncoderConfigurationsResponse", out));
}

// The found index supplies both the token and the body, which keeps the two consistent with the
// list reply.
OperationReply GetVideoEncoderConfiguration(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::EncoderIndex(profiles, soap::ChildText(c.request, "ConfigurationToken"));
  if (i < 0) return NoConfig();
  const auto index = static_cast<size_t>(i);
  return Ok(Reply("GetVideoEncoderConfigurationResponse", Element("trt:Configuration", CameraModel::EncoderToken(index),
                                                                  VideoEncoderBody(profiles[index], index))));
}

// Both bounds are inclusive; passing the same number twice announces a fixed value, as is done for
// the encoding interval.
std::string Range(const char* name, int min, int max) { return El(name, Int("tt:Min", min) + Int("tt:Max", max)); }

// The configuration token takes precedence over the profile token, and a request with neither gets
// the options of the first profile. Either lookup gives the same kind of index, because encoder i
// belongs to profile i.
OperationReply GetVideoEncoderConfigurationOptions(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  int i = 0;
  const std::string configToken = soap::ChildText(c.request, "ConfigurationToken");
  const std::string profileToken = soap::ChildText(c.request, "ProfileToken");
  if (!configToken.empty())
    i = MediaOperations::EncoderIndex(profiles, configToken);
  else if (!profileToken.empty())
    i = MediaOperations::ProfileIndex(profiles, profileToken);
  // The fault names the kind of token that was looked up. With both tokens empty the index is
  // still 0, so this line is passed.
  if (i < 0) return configToken.empty() ? NoProfile() : NoConfig();
  std::string resolutions;
  for (const auto& [w, h] : MediaOperations::Resolutions(c, static_cast<size_t>(i)))
    resolutions += El("tt:ResolutionsAvailable", Int("tt:Width", w) + Int("tt:Height", h));
  const std::string common = resolutions + Range("tt:GovLengthRange", kGovLengthMin, kGovLengthMax) +
                             Range("tt:FrameRateRange", kFrameRateMin, kFrameRateMax) +
                             Range("tt:EncodingIntervalRange", kEncodingInterval, kEncodingInterval);
  const std::string profilesSupported = Val("tt:H264ProfilesSupported", "Baseline") +
                                        Val("tt:H264ProfilesSupported", "Main") +
                                        Val("tt:H264ProfilesSupported", "High");
  // JPEG has no GOP and no H.264 profiles, so its block repeats only the resolutions, frame rate
  // and interval.
  const std::string jpeg = resolutions + Range("tt:FrameRateRange", kFrameRateMin, kFrameRateMax) +
                           Range("tt:EncodingIntervalRange", kEncodingInterval, kEncodingInterval);
  const std::string bitrate = Range("tt:BitrateRange", kBitrateMinKbps, kBitrateMaxKbps);
  // The JPEG and H264 blocks appear twice on purpose: the basic types of the ONVIF schema have no
  // bitrate, and the versions inside the extension repeat the same content with the bitrate range
  // added.
  return Ok(Reply("GetVideoEncoderConfigurationOptionsResponse",
                  El("trt:Options", Range("tt:QualityRange", kQualityMin, kQualityMax) + El("tt:JPEG", jpeg) +
                                        El("tt:H264", common + profilesSupported) +
                                        El("tt:Extension", El("tt:JPEG", jpeg + bitrate) +
                                                               El("tt:H264", common + profilesSupported + bitrate)))));
}

// Changes one encoder: it finds the profile by configuration token, overlays the request on a copy
// of the current values, checks the result and only then hands it to the camera. A refused request
// therefore leaves the camera as it was.
OperationReply SetVideoEncoderConfiguration(OperationContext& c) {
  pugi::xml_node config = soap::Child(c.request, "Configuration");
  const std::string token = config.attribute("token").as_string();
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::EncoderIndex(profiles, token);
  if (i < 0) return NoConfig();
  // Starting from the current values lets optional elements that are absent keep their setting.
  ProfileSpec values = profiles[static_cast<size_t>(i)];
  // Encoding, width and height have no fallback. When absent they read as an empty string or 0,
  // which the check below refuses, so a client has to send them.
  values.encoding = soap::ChildText(config, "Encoding");
  pugi::xml_node resolution = soap::Child(config, "Resolution");
  values.width = soap::Child(resolution, "Width").text().as_int();
  values.height = soap::Child(resolution, "Height").text().as_int();
  // Quality is a float in ONVIF but an int in the profile, so the fraction is cut off before the
  // range check: 4.7 becomes 4, 6.9 is accepted as 6, and 0.9 becomes 0 and is refused.
  values.quality = static_cast<int>(soap::Child(config, "Quality").text().as_float(static_cast<float>(values.quality)));
  pugi::xml_node rate = soap::Child(config, "RateControl");
  if (rate) {
    // pugixml returns the given default only when the element has no text. Text that is not a
    // number reads as 0, which for the frame rate is then refused as below the minimum.
    values.frameRate = soap::Child(rate, "FrameRateLimit").text().as_int(values.frameRate);
    values.bitrateKbps = soap::Child(rate, "BitrateLimit").text().as_int(values.bitrateKbps);
  }
  // The GOP length is taken from whichever codec block is present, regardless of the chosen
  // encoding; with both present, MPEG4 is read last and wins. A JPEG request without such a block
  // keeps the old length.
  for (const char* codec : {"H264", "MPEG4"})
    if (pugi::xml_node block = soap::Child(config, codec))
      values.govLength = soap::Child(block, "GovLength").text().as_int(values.govLength);
  // The comparison is case-sensitive, so h264 in lower case is refused.
  const bool knownEncoding = values.encoding == "H264" || values.encoding == "JPEG" || values.encoding == "MPEG4";
  if (!knownEncoding || values.width <= 0 || values.height <= 0 || values.frameRate < kFrameRateMin ||
      values.frameRate > kFrameRateMax || values.govLength < kGovLengthMin || values.govLength > kGovLengthMax ||
      values.quality < kQualityMin || values.quality > kQualityMax)
    return FaultReply("env:Sender", "ter:InvalidArgVal/ter:ConfigModify",
                      "The configuration parameters are not possible to set");
  // The camera is addressed by token here, the same one that EncoderIndex has just matched.
  c.camera.UpdateEncoder(token, values);
  return Ok(Reply("SetVideoEncoderConfigurationResponse", ""));
}

// Without audio the list is empty but the call succeeds, since having no configurations is a valid
// answer to a list request. GetAudioOutputs does the same, while the decoder options answer with a
// fault.
OperationReply GetAudioEncoderConfigurations(OperationContext& c) {
  if (!c.camera.GetScenario().audio) return Ok(Reply("GetAudioEncoderConfigurationsResponse", ""));
  return Ok(
      Reply("GetAudioEncoderConfigurationsResponse", Element("trt:Configurations", CameraModel::kAudioEncoderToken,
                                                             MediaOperations::AudioEncoderConfigurationBody())));
}

OperationReply GetAudioOutputs(OperationContext& c) {
  if (!c.camera.GetScenario().audio) return Ok(Reply("GetAudioOutputsResponse", ""));
  return Ok(
      Reply("GetAudioOutputsResponse", "<trt:AudioOutputs" + Attr("token", CameraModel::kAudioOutputToken) + "/>"));
}

// Uses the receiver code, because the request is well formed and it is the camera that lacks the
// feature.
OperationReply NoAudio() {
  return FaultReply("env:Receiver", "ter:ActionNotSupported/ter:AudioOutputNotSupported",
                    "The camera has no audio output");
}

// Both lists hold a single item, 64 kbps and 8 kHz, the only combination G.711 has here. The same
// constants fill the audio encoder configuration.
OperationReply GetAudioDecoderConfigurationOptions(OperationContext& c) {
  if (!c.camera.GetScenario().audio) return NoAudio();
  const std::string g711 = El("tt:G711DecOptions", El("tt:Bitrate", Int("tt:Items", kG711BitrateKbps)) +
                                                       El("tt:SampleRateRange", Int("tt:Items", kG711SampleRateKhz)));
  return Ok(Reply("GetAudioDecoderConfigurationOptionsResponse", El("trt:Options", g711)));
}

OperationReply GetVideoAnalyticsConfigurations(OperationContext&) {
  return Ok(
      Reply("GetVideoAnalyticsConfigurationsResponse", Element("trt:Configurations", CameraModel::kAnalyticsConfigToken,
                                                               MediaOperations::AnalyticsConfigurationBody())));
}

// The profile token goes into the query string, so each profile gets its own address under the
// shared snapshot path. The base URL comes from the request context, unlike the stream URI, which
// is built from the options.
OperationReply GetSnapshotUri(OperationContext& c) {
  const auto profiles = c.camera.Profiles();
  const int i = MediaOperations::ProfileIndex(profiles, soap::ChildText(c.request, "ProfileToken"));
  if (i < 0) return NoProfile();
  const std::string uri = c.baseUrl + kSnapshotPath + "?token=" + profiles[static_cast<size_t>(i)].token;
  return Ok(Reply("GetSnapshotUriResponse",
                  El("trt:MediaUri", Val("tt:Uri", uri) + Bool("tt:InvalidAfterConnect", false) +
                                         Bool("tt:InvalidAfterReboot", false) + Val("tt:Timeout", "PT0S"))));
}

// Checks the profile token and acknowledges; the handler itself changes nothing in the camera.
OperationReply SetSynchronizationPoint(OperationContext& c) {
  if (MediaOperations::ProfileIndex(c.camera.Profiles(), soap::ChildText(c.request, "ProfileToken")) < 0)
    return NoProfile();
  return Ok(Reply("SetSynchronizationPointResponse", ""));
}

// Pairs the operation name, as looked up in the table, with its handler.
struct Entry {
  const char* operation;
  OperationHandler handler;
};
// A handler is reachable through its row here, and the name must match the request's operation
// exactly, including case.
constexpr Entry kEntries[] = {
    {"GetProfiles", GetProfiles},
    {"GetProfile", GetProfile},
    {"GetStreamUri", GetStreamUri},
    {"GetVideoSources", GetVideoSources},
    {"GetVideoSourceConfigurations", GetVideoSourceConfigurations},
    {"GetVideoEncoderConfigurations", GetVideoEncoderConfigurations},
    {"GetVideoEncoderConfiguration", GetVideoEncoderConfiguration},
    {"GetVideoEncoderConfigurationOptions", GetVideoEncoderConfigurationOptions},
    {"SetVideoEncoderConfiguration", SetVideoEncoderConfiguration},
    {"GetAudioEncoderConfigurations", GetAudioEncoderConfigurations},
    {"GetAudioOutputs", GetAudioOutputs},
    {"GetAudioDecoderConfigurationOptions", GetAudioDecoderConfigurationOptions},
    {"GetVideoAnalyticsConfigurations", GetVideoAnalyticsConfigurations},
    {"SetSynchronizationPoint", SetSynchronizationPoint},
    {"GetSnapshotUri", GetSnapshotUri},
};
}  // namespace

// The service name must be the one that OperationTable::ServiceOfNamespace returns for the media1
// namespace; otherwise the lookup would not find these entries.
void MediaOperations::Register(OperationTable& table) {
  for (const auto& e : kEntries) table.Add("media", e.operation, e.handler);
}

// The first match wins if tokens are duplicated. The result is signed for the sake of -1, so
// callers must test for a negative value before casting to size_t, where it would become a huge
// index.
int MediaOperations::ProfileIndex(const std::vector<ProfileSpec>& profiles, const std::string& token) {
  for (size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].token == token) return static_cast<int>(i);
  return -1;
}

// Encoder tokens are computed from positions, not read from the profiles, so the whole list in
// camera order must be passed. A filtered or sorted copy would yield the index of a different
// encoder.
int MediaOperations::EncoderIndex(const std::vector<ProfileSpec>& profiles, const std::string& token) {
  for (size_t i = 0; i < profiles.size(); ++i)
    if (CameraModel::EncoderToken(i) == token) return static_cast<int>(i);
  return -1;
}

// The limit is the scenario's profile, not the current one, so an encoder that was set to a
// smaller size can still be offered its full size again. The scenario must contain at least one
// profile.
std::vector<std::pair<int, int>> MediaOperations::Resolutions(const OperationContext& c, size_t index) {
  const auto& original = c.camera.GetScenario().profiles;
  // Indexes past the scenario's list fall back to its last profile: with two profiles, index 5
  // uses profile 1.
  const ProfileSpec& max = original[std::min(index, original.size() - 1)];
  std::vector<std::pair<int, int>> out;
  bool hasOwn = false;
  for (const auto& r : kStandardResolutions) {
    // Both sides have to fit. For an original of 640x480, 704x576 is too large and 640x360 and
    // 352x288 remain.
    if (r.first > max.width || r.second > max.height) continue;
    out.push_back(r);
    hasOwn = hasOwn || (r.first == max.width && r.second == max.height);
  }
  // A size outside the standard list is still offered. In the 640x480 example it goes to the
  // front, which keeps the order largest first, because no kept size exceeds it on either side.
  if (!hasOwn) out.insert(out.begin(), {max.width, max.height});
  return out;
}

std::string MediaOperations::StreamUri(const OperationContext& c, const ProfileSpec& profile) {
  if (c.options.streamUri) return c.options.streamUri(profile.token, profile.streamPath);
  return DefaultStreamUri(c.options, profile.streamPath);
}

// Describes the fixed default source and ignores the kept configurations;
// VideoSourceConfigurationXml writes those.
std::string MediaOperations::VideoSourceConfigurationBody() {
  return Val("tt:Name", "VideoSourceConfig") + Int("tt:UseCount", kMaxProfiles) +
         Val("tt:SourceToken", CameraModel::kVideoSourceToken) +
         "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>";
}

std::string MediaOperations::VideoSourceConfigurationXml(const std::string& element,
                                                         const CameraModel::SourceConfig& config) {
  // Stays empty when the configuration has no rotation, and then no extension is written. A
  // negative degree means that no angle is given, so only the mode appears, while 0 is a real
  // angle and is written.
  std::string rotate;
  if (config.hasRotate)
    rotate =
        El("tt:Extension", El("tt:Rotate", Val("tt:Mode", config.rotateMode) +
                                               (config.degree >= 0 ? Int("tt:Degree", config.degree) : std::string())));
  return Element(element, config.token,
                 Val("tt:Name", config.token) + Int("tt:UseCount", kMaxProfiles) +
                     Val("tt:SourceToken", config.sourceToken) +
                     "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>" + rotate);
}

std::string MediaOperations::AudioSourceConfigurationBody() {
  return Val("tt:Name", "AudioSourceConfig") + Int("tt:UseCount", kSharedUseCount) +
         Val("tt:SourceToken", CameraModel::kAudioSourceToken);
}

// ONVIF expects the bitrate in kbps and the sample rate in kHz, so the values are 64 and 8 and not
// 64000 and 8000.
std::string MediaOperations::AudioEncoderConfigurationBody() {
  return Val("tt:Name", "AudioEncoderConfig") + Int("tt:UseCount", kSharedUseCount) + Val("tt:Encoding", "G711") +
         Int("tt:Bitrate", kG711BitrateKbps) + Int("tt:SampleRate", kG711SampleRateKhz) +
         El("tt:Multicast", MulticastBody()) + Val("tt:SessionTimeout", "PT60S");
}

std::string MediaOperations::AnalyticsConfigurationBody() {
  // The transformation maps cells to the ONVIF range from -1 to 1, which is 2 wide: 2 / 22 columns
  // is 0.090909 and 2 / 18 rows is 0.111111. Column 22 thus lands at 22 * 0.090909 - 1, about 1.
  // The scale is literal text, so it must be recalculated when kMotionColumns or kMotionRows
  // changes.
  const std::string layout = "<tt:CellLayout Columns=\"" + std::to_string(kMotionColumns) + "\" Rows=\"" +
                             std::to_string(kMotionRows) +
                             "\"><tt:Transformation><tt:Translate x=\"-1.000000\" y=\"-1.000000\"/>"
                             "<tt:Scale x=\"0.090909\" y=\"0.111111\"/></tt:Transformation></tt:CellLayout>";
  return Val("tt:Name", "VideoAnalyticsConfig") + Int("tt:UseCount", kSharedUseCount) +
         El("tt:AnalyticsEngineConfiguration",
            "<tt:AnalyticsModule Name=\"MyCellMotionModule\" Type=\"tt:CellMotionEngine\"><tt:Parameters>"
            "<tt:SimpleItem Name=\"Sensitivity\" Value=\"60\"/><tt:ElementItem Name=\"Layout\">" +
                layout + "</tt:ElementItem></tt:Parameters></tt:AnalyticsModule>") +
         El("tt:RuleEngineConfiguration",
            "<tt:Rule Name=\"MyMotionDetectorRule\" Type=\"tt:CellMotionDetector\"><tt:Parameters>"
            "<tt:SimpleItem Name=\"MinCount\" Value=\"5\"/><tt:SimpleItem Name=\"AlarmOnDelay\" Value=\"1000\"/>"
            "<tt:SimpleItem Name=\"AlarmOffDelay\" Value=\"1000\"/><tt:SimpleItem Name=\"ActiveCells\" "
            "Value=\"0P8A8A==\"/></tt:Parameters></tt:Rule>");
}

// Names default spaces for absolute and continuous moves only. The timeout is an ISO 8601 duration
// of five seconds; this body merely reports it.
std::string MediaOperations::PtzConfigurationBody() {
  return Val("tt:Name", "PTZConfig") + Int("tt:UseCount", kSharedUseCount) +
         Val("tt:NodeToken", CameraModel::kPtzNodeToken) +
         Val("tt:DefaultAbsolutePantTiltPositionSpace",
             "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace") +
         Val("tt:DefaultAbsoluteZoomPositionSpace", "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace") +
         Val("tt:DefaultContinuousPanTiltVelocitySpace",
             "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace") +
         Val("tt:DefaultContinuousZoomVelocitySpace",
             "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace") +
         Val("tt:DefaultPTZTimeout", "PT5S");
}

// The ONVIF schema requires a multicast element in encoder configurations, so one is written even
// though no group is set up: the zero address, port and TTL with auto start off say so.
std::string MediaOperations::MulticastBody() {
  return El("tt:Address", Val("tt:Type", "IPv4") + Val("tt:IPv4Address", "0.0.0.0")) + Int("tt:Port", 0) +
         Int("tt:TTL", 0) + Bool("tt:AutoStart", false);
}

}  // namespace fakecam
