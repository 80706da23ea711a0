#include "webapi/RaySharpCGI.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/DebugOutput.h"
#include "webapi/AdapterRequest.h"
#include "webapi/AspectRatio.h"
#include "webapi/JsonValue.h"

using webapi::Format;
using webapi::SendAdapterRequest;
namespace json = webapi::json;

namespace {

constexpr const char* kLoginBody = "{\"data\":{\"oem_type\":313}}";
// Body of a stream read: the camera answers every channel's settings.
constexpr const char* kStreamReadBody = "{\"version\": \"1.0\",\"data\" : {}}";
// The settings document version the camera takes back.
constexpr const char* kVersion = "1.0";
// HeaderText looks for these as exact text, blank and letter case included. A reply that writes
// the field differently yields an empty value.
constexpr const char* kTokenField = "X-csrftoken: ";
constexpr const char* kCookieField = "Set-Cookie: ";

// The text of a request body; text outside ASCII goes as its bytes stand.
std::string Body(const Json::Value& document) { return json::Write(document, json::NonAscii::AsIs); }
// The main and sub stream: the streams this camera has.
constexpr int kStreams = 2;
constexpr std::array<const char*, kStreams> kStreamNames = {"MainStream", "SubStream"};
// Quality words of the camera for the codes 1 (best) to 5.
constexpr std::array<const char*, 5> kQualityWords = {"Highest", "Higher", "Medium", "Lower", "Lowest"};
// Frame-rate layer of the camera's constant bitrate, the same for every camera.
constexpr const char* kCbrLayerLine = "CBR.FPS.LAYER=30\n";

// Lists that replace a square-image camera's sub-stream ranges, which such cameras do not fill.
constexpr const char* kFallbackResolutions =
    "[\"480 x 480\",\"720 x 720\",\"1088 x 1088\",\"640 x 480\",\"1280 x 960\"]";
constexpr const char* kFallbackFpsLong = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]";
constexpr const char* kFallbackFpsShort = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";
constexpr const char* kFallbackBitrate = "{\"min\":128, \"max\":4096, \"default_value\":4096}";
// The first three fallback resolutions are square and go up to 25 frames per second.
constexpr Json::ArrayIndex kFallbackSquareSizes = 3;
// Must equal the number of entries in kFallbackResolutions, because UseFallbackLists builds this
// many rate lists and bitrate ranges to go with them.
constexpr Json::ArrayIndex kFallbackSizes = 5;

// The host counts channels from 0 and the camera's keys count from 1, so channel 0 gives "CH1".
std::string ChannelKey(std::int32_t channel) { return Format("CH%d", channel + 1); }

// The text after field up to the first ';' or line end, without CR or LF.
std::string HeaderText(const std::string& headers, const char* field, bool stopAtSemicolon) {
  const std::size_t at = headers.find(field);
  if (at == std::string::npos) return {};
  const std::size_t from = at + std::char_traits<char>::length(field);
  // With stopAtSemicolon, "Set-Cookie: id=7; Path=/" gives "id=7". A field that is absent has
  // already given empty text, which callers cannot tell from an empty value.
  const std::size_t end = headers.find_first_of(stopAtSemicolon ? ";\r\n" : "\r\n", from);
  std::string text = headers.substr(from, end == std::string::npos ? std::string::npos : end - from);
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

bool ParseReply(const webapi::AdapterReply& reply, Json::Value& out, const char* operation) {
  if (json::Parse(reply.body, out)) return true;
  platform::DebugPrintf("[RaySharpCGI] %s: the camera's reply is no JSON text\n", operation);
  return false;
}

// A reply that arrived well is not enough: its body must also be JSON whose "result" is "success".
bool Succeeded(const webapi::AdapterReply& reply) {
  Json::Value root;
  return reply.ok && json::Parse(reply.body, root) && json::TextIs(json::Member(root, "result"), "success");
}

std::string Without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

// The rate control decides which pair of rate fields is filled: rc1 for VBR, rc2 for anything
// else, while the other pair keeps what the block held. Width and height likewise keep their old
// values when the resolution does not have the form "1920 x 1080".
void ReadEntry(const Json::Value& c, VendorStreamEntry& entry) {
  const std::string codec = json::Text(json::Member(c, "video_encode_type"));
  // A codec name other than H.265 and MJPEG counts as H.264.
  entry.codec = codec == "H.265" ? kVendorCodecH265 : codec == "MJPEG" ? kVendorCodecMjpeg : kVendorCodecH264;
  int width = 0;
  int height = 0;
  if (std::sscanf(json::Text(json::Member(c, "resolution")).c_str(), "%d x %d", &width, &height) == 2) {
    entry.width = width;
    entry.height = height;
  }
  entry.gop = json::Int(json::Member(c, "i_frame_interval"));
  // The bitrate stands in a different field when the user set it freely, so the mode has to be
  // read first.
  const bool custom = json::TextIs(json::Member(c, "bitrate_mode"), "UserDefined");
  const int bitrate = json::Int(json::Member(c, custom ? "custom_bitrate" : "bitrate"));
  const int fps = json::Int(json::Member(c, "fps"));
  if (json::TextIs(json::Member(c, "bitrate_control"), "VBR")) {
    entry.rateControl = 1;
    entry.rc1FrameRate = fps;
    entry.rc1Bitrate = bitrate;
    const std::string quality = json::Text(json::Member(c, "video_quality"));
    // Both "Low" and "Lower" read as 4, though ChangeEntry writes only "Lower". Text outside this
    // list becomes 5.
    entry.quality = quality == "Highest"                     ? 1
                    : quality == "Higher"                    ? 2
                    : quality == "Medium"                    ? 3
                    : quality == "Low" || quality == "Lower" ? 4
                                                             : 5;
  } else {
    entry.rateControl = 2;
    entry.rc2FrameRate = fps;
    entry.rc2Bitrate = bitrate;
  }
}

// The counterpart of ReadEntry. It edits the camera's own object in place, so fields not named
// here go back as they were read. A zero size, GOP, frame rate or bitrate leaves the camera's
// value alone. The codec has no such "keep" value: it is written on every call, as H.264 unless
// the entry asks for H.265 or MJPEG.
void ChangeEntry(Json::Value& c, const VendorStreamEntry& e, const std::string& key) {
  c["video_encode_type"] = e.codec == kVendorCodecH265 ? "H.265" : e.codec == kVendorCodecMjpeg ? "MJPEG" : "H.264";
  if (e.width != 0 && e.height != 0) c["resolution"] = Format("%d x %d", e.width, e.height);
  if (e.gop != 0) c["i_frame_interval"] = e.gop;
  if (e.rateControl == 1 || e.rateControl == 2) {
    const bool vbr = e.rateControl == 1;
    c["bitrate_control"] = vbr ? "VBR" : "CBR";
    const int fps = vbr ? e.rc1FrameRate : e.rc2FrameRate;
    const int bitrate = vbr ? e.rc1Bitrate : e.rc2Bitrate;
    if (fps != 0) c["fps"] = fps;
    // A bitrate goes out as a user-defined one: 3000 sets custom_bitrate to 3000 and switches the
    // mode, so that ReadEntry later picks the same field. The camera's own "bitrate" field is left
    // as read.
    if (bitrate != 0) {
      c["bitrate_mode"] = "UserDefined";
      c["custom_bitrate"] = bitrate;
    }
    // The range check guards the array index: quality 1 picks element 0, "Highest", and quality 5
    // picks element 4, "Lowest".
    if (vbr && e.quality >= 1 && e.quality <= 5) c["video_quality"] = kQualityWords[e.quality - 1];
  }
  c["chn_index"] = key;
}

// What a stream-range reply says of one stream.
struct StreamRange {
  std::vector<std::string> codecNames;   // as the camera writes them
  std::vector<std::string> resolutions;  // without blanks
  Json::Value fps;                       // one array of frame rates per resolution
  Json::Value bitrates;                  // one {min, max} per resolution
  Json::Value gop;                       // {codec name: {min, max}}
};

std::vector<std::string> TextItems(const Json::Value& list, char drop) {
  std::vector<std::string> items;
  for (Json::ArrayIndex i = 0; i < json::Size(list); ++i)
    items.push_back(Without(json::Text(json::Index(list, i)), drop));
  return items;
}

StreamRange ReadRange(const Json::Value& e) {
  StreamRange r;
  const Json::Value& items = json::Member(e, "items");
  // Dropping '\0' leaves ordinary names whole. The dots must survive here, because AppendStream
  // looks up the GOP range under the camera's own spelling.
  r.codecNames = TextItems(json::Path(items, {"video_encode_type", "items"}), '\0');
  // Only the first stream info entry is read, and its lists serve every codec of the stream. Frame
  // rates and bitrates belong to a resolution by position, so the three lists must keep their
  // order.
  const Json::Value& g = json::Index(json::Path(items, {"streaminfo", "items"}), 0);
  r.resolutions = TextItems(json::Path(g, {"resolution", "items"}), ' ');
  r.fps = json::Path(g, {"fps", "ranges"});
  r.bitrates = json::Path(g, {"custom_bitrate", "ranges"});
  r.gop = json::Path(items, {"i_frame_interval", "items"});
  return r;
}

// Resolutions, frame rates and bitrates are replaced together because they are matched by
// position. The codec names and GOP ranges stay those of the camera.
void UseFallbackLists(StreamRange& r) {
  Json::Value resolutions;
  json::Parse(kFallbackResolutions, resolutions);
  r.resolutions = TextItems(resolutions, ' ');
  r.fps = Json::Value(Json::arrayValue);
  r.bitrates = Json::Value(Json::arrayValue);
  for (Json::ArrayIndex k = 0; k < kFallbackSizes; ++k) {
    Json::Value fps;
    // Positions 0 to 2 get rates 1 to 25, positions 3 and 4 (640 x 480 and 1280 x 960) get 1 to
    // 15.
    json::Parse(k < kFallbackSquareSizes ? kFallbackFpsLong : kFallbackFpsShort, fps);
    r.fps.append(fps);
    Json::Value bitrate;
    json::Parse(kFallbackBitrate, bitrate);
    r.bitrates.append(bitrate);
  }
}

std::string RatioTagOf(const std::string& resolution) {
  // The camera's 3840x3000 sensor is offered as a 4:3 picture.
  if (resolution == "3840x3000") return "4_3";
  return webapi::AspectRatioTag(resolution);
}

// Gives the range of the k-th resolution as "min,max", "128,4096" for a fallback entry. If either
// bound is no integer the text is empty, and the caller's line then ends right after "Bitrate=".
std::string BitrateText(const Json::Value& ranges, Json::ArrayIndex k) {
  const Json::Value& range = json::Index(ranges, k);
  const Json::Value& min = json::Member(range, "min");
  const Json::Value& max = json::Member(range, "max");
  if (!json::IsInteger(min) || !json::IsInteger(max)) return {};
  return Format("%d,%d", json::Int(min), json::Int(max));
}

// Adds one stream's lines to text. The square flag links the calls: the main stream sets it when
// one of its sizes is 1:1, and the sub stream's call then swaps in the fallback lists, so stream 0
// must be handled first. r is a copy, which lets the swap happen without touching the caller's
// data.
void AppendStream(std::string& text, int index, StreamRange r, bool& square) {
  if (index == 1 && square) UseFallbackLists(r);
  const std::string prefix = Format("Stream%02d.", index);
  std::vector<std::string> codecs;
  // The dot separates the parts of a key in this text, so "H.265" becomes "H265" in keys and in
  // the codec list.
  for (const auto& name : r.codecNames) codecs.push_back(Without(name, '.'));
  const std::string all = webapi::JoinComma(r.resolutions);
  text += prefix + "CodecType=" + webapi::JoinComma(codecs) + "\n";
  text += prefix + "ResolutionType=" + all + "\n";
  for (const auto& res : r.resolutions)
    if (!res.empty()) text += prefix + res + "=" + res + "\n";
  for (const auto& c : codecs) text += prefix + c + ".Resolution=" + all + "\n";

  // tags and groups run in parallel: groups[t] holds the sizes that share tags[t], in the order
  // the camera listed them. A size without a tag is missing from the ratio lines but still stands
  // in ResolutionType.
  std::vector<std::string> tags;
  std::vector<std::vector<std::string>> groups;
  for (const auto& res : r.resolutions) {
    const std::string tag = RatioTagOf(res);
    if (tag.empty()) continue;
    if (tag == "1_1") square = true;
    const auto at = std::find(tags.begin(), tags.end(), tag);
    if (at == tags.end()) {
      tags.push_back(tag);
      groups.push_back({res});
    } else {
      groups[static_cast<std::size_t>(at - tags.begin())].push_back(res);
    }
  }
  for (const auto& c : codecs) {
    text += prefix + c + ".Resolution.Ratio=" + webapi::JoinComma(tags) + "\n";
    for (std::size_t t = 0; t < tags.size(); ++t)
      text += prefix + c + ".Resolution.Ratio." + tags[t] + "=" + webapi::JoinComma(groups[t]) + "\n";
  }
  for (std::size_t k = 0; k < r.resolutions.size(); ++k) {
    const auto index32 = static_cast<Json::ArrayIndex>(k);
    text += prefix + "All." + r.resolutions[k] + ".FPS=";
    // If the camera lists fewer rate arrays than sizes, the first size without one gets an empty
    // FPS value and the loop ends. With three sizes and one array, the second line is empty and
    // the third is not written.
    if (index32 >= json::Size(r.fps)) {
      text += "\n";
      break;
    }
    const Json::Value& list = json::Index(r.fps, index32);
    std::vector<std::string> rates;
    for (Json::ArrayIndex i = 0; i < json::Size(list); ++i)
      rates.push_back(std::to_string(json::Int(json::Index(list, i))));
    text += webapi::JoinComma(rates) + "\n";
  }
  // The first codec's GOP range stands for the whole stream. The lookup needs the name with its
  // dot, hence codecNames and not codecs. Without two integer bounds the line is left out.
  if (!r.codecNames.empty()) {
    const Json::Value& range = json::Member(r.gop, r.codecNames.front());
    const Json::Value& min = json::Member(range, "min");
    const Json::Value& max = json::Member(range, "max");
    if (json::IsInteger(min) && json::IsInteger(max))
      text += prefix + Format("GOP=%d,%d\n", json::Int(min), json::Int(max));
  }
  auto bitrateLines = [&](const std::string& head) {
    for (const auto& c : codecs) {
      for (std::size_t k = 0; k < r.resolutions.size(); ++k) {
        if (r.resolutions[k].empty()) continue;
        text += head + c + "." + r.resolutions[k] +
                ".Bitrate=" + BitrateText(r.bitrates, static_cast<Json::ArrayIndex>(k)) + "\n";
      }
    }
  };
  // The main stream's ranges appear twice, once without a stream prefix:
  // "VBR.H265.1920x1080.Bitrate=" and also "Stream00.VBR.H265.1920x1080.Bitrate=". The sub stream
  // gets only the prefixed form.
  if (index == 0) {
    bitrateLines("VBR.");
    text += kCbrLayerLine;
    bitrateLines("CBR.");
  }
  bitrateLines(prefix + "VBR.");
  bitrateLines(prefix + "CBR.");
}

}  // namespace

void RaySharpCGI::SetConnection(const std::string& host, int port, const std::string& user,
                                const std::string& password) {
  connection_.SetConnection(host, port, user, password);
}

// Built from the current token_ and cookie_ at each call, so it must be called after Login has
// stored them and before Logout clears them.
std::string RaySharpCGI::JsonHeaders() const {
  return "X-csrftoken:" + token_ + "\r\nCookie:" + cookie_ + "\r\nContent-Type:application/json\r\n";
}

std::string RaySharpCGI::PlainHeaders() const { return "X-csrftoken:" + token_ + "\r\nCookie:" + cookie_ + "\r\n"; }

// An offset of 330 gives "GMT+5:30" and -210 gives "GMT-3:30". West of Greenwich the sign is taken
// off first, since division and remainder of a negative number would both carry a minus.
std::string RaySharpCGI::ZoneText(std::int32_t offsetMinutes) {
  if (offsetMinutes >= 1) return Format("GMT+%d:%02d", offsetMinutes / 60, offsetMinutes % 60);
  if (offsetMinutes == 0) return "GMT0:00";
  // Widened before the sign change, because the smallest 32-bit value has no positive counterpart
  // in 32 bits.
  const long long west = -static_cast<long long>(offsetMinutes);
  return Format("GMT-%lld:%02lld", west / 60, west % 60);
}

bool RaySharpCGI::Login() {
  try {
    const webapi::AdapterReply login = SendAdapterRequest(client_, connection_, "POST", "/API/Web/Login", kLoginBody);
    if (!login.ok) {
      Json::Value root;
      json::Parse(login.body, root);
      const std::string code = json::Text(json::Member(root, "error_code"));
      if (!code.empty()) platform::DebugPrintf("[RaySharpCGI] Login refused: %s\n", code.c_str());
      return false;
    }
    // The token ends at the line end, the cookie at its first attribute; neither may carry a line
    // end into the header lines of the following requests.
    token_ = HeaderText(login.headers, kTokenField, false);
    cookie_ = HeaderText(login.headers, kCookieField, true);
    if (SendAdapterRequest(client_, connection_, "POST", "/API/Login/DeviceInfo/Get", {}, webapi::Credentials::None,
                           JsonHeaders())
            .ok)
      return true;
    // The login opened a session on the camera: it is closed before giving up.
    Logout();
    return false;
  } catch (...) {
    return false;
  }
}

// Token and cookie are cleared even when the request fails or throws, so no later request carries
// those of an ended session. The clearing must follow the request, whose headers still need both.
bool RaySharpCGI::Logout() {
  bool ok = false;
  try {
    ok = SendAdapterRequest(client_, connection_, "POST", "/API/Web/Logout", {}, webapi::Credentials::Adapter,
                            PlainHeaders())
             .ok;
  } catch (...) {
    ok = false;
  }
  token_.clear();
  cookie_.clear();
  return ok;
}

// Sends nothing and reports failure whatever the password.
bool RaySharpCGI::ActivateDevice(const std::string&) { return false; }

template <typename Step>
bool RaySharpCGI::InSession(Step step) {
  if (!Login()) return false;
  bool ok = false;
  try {
    ok = step();
  } catch (...) {
    ok = false;
  }
  // The camera keeps a small table of open sessions and refuses every login once it is full, so
  // the session is closed whatever the step did.
  Logout();
  return ok;
}

bool RaySharpCGI::SetImageOrientation(std::int32_t code, std::int32_t channel) {
  if (code != 0 && code != 2 && code != 4 && code != 5) return false;
  return InSession([&] { return ChangeOrientation(code, channel); });
}

bool RaySharpCGI::ChangeOrientation(std::int32_t code, std::int32_t channel) {
  const webapi::AdapterReply read =
      SendAdapterRequest(client_, connection_, "POST", "/API/ChannelConfig/ImageControl/Get", {},
                         webapi::Credentials::None, PlainHeaders());
  if (!read.ok) return false;
  Json::Value root;
  if (!ParseReply(read, root, "SetImageOrientation")) return false;
  if (!json::TextIs(json::Member(root, "result"), "success")) return false;
  Json::Value& channelInfo = root["data"]["channel_info"][ChannelKey(channel)];
  root["data"]["version"] = kVersion;
  if (code == 0) channelInfo["angle_rotation"] = "0";
  if (code == 2) channelInfo["angle_rotation"] = "180";
  if (code == 4 || code == 5) {
    const char* mirror = code == 4 ? "HorizontalMirroring" : "VerticalMirroring";
    channelInfo["mirror_mode"] = json::TextIs(json::Member(channelInfo, "mirror_mode"), mirror) ? "Close" : mirror;
  }
  const std::string body = Body(root);
  return Succeeded(SendAdapterRequest(client_, connection_, "POST", "/API/ChannelConfig/ImageControl/Set", body,
                                      webapi::Credentials::None, PlainHeaders()));
}

bool RaySharpCGI::SetDateTime(const platform::SystemTime& localTime, std::int32_t offsetMinutes) {
  return InSession([&] { return WriteDateTime(localTime, offsetMinutes); });
}

// Brings the camera's daylight-saving switch in line with the host's first, then sets date, time
// and zone. Only the second part decides the result.
bool RaySharpCGI::WriteDateTime(const platform::SystemTime& t, std::int32_t offsetMinutes) {
  const bool daylight = platform::GetTimeZoneInformation().daylightInForce;
  const webapi::AdapterReply dst = SendAdapterRequest(client_, connection_, "POST", "/API/SystemConfig/DST/Get", {},
                                                      webapi::Credentials::None, JsonHeaders());
  Json::Value root;
  // The switch is written only when it differs from the host's state. A failed read or write here
  // does not keep the clock from being set.
  if (dst.ok && json::Parse(dst.body, root) && json::TextIs(json::Member(root, "result"), "success") &&
      json::Bool(json::Path(root, {"data", "dst_enable"})) != daylight) {
    root["version"] = kVersion;
    root["data"]["dst_enable"] = daylight;
    SendAdapterRequest(client_, connection_, "POST", "/API/SystemConfig/DST/Set", Body(root), webapi::Credentials::None,
                       JsonHeaders());
  }
  Json::Value request(Json::objectValue);
  request["version"] = kVersion;
  Json::Value& data = request["data"];
  data["date_format"] = "YYYY-MM-DD";
  data["date"] = Format("%04d-%02d-%02d", t.year, t.month, t.day);
  data["time_format"] = 24;
  data["time"] = Format("%02d:%02d:%02d", t.hour, t.minute, t.second);
  data["time_zone"] = ZoneText(offsetMinutes);
  return Succeeded(SendAdapterRequest(client_, connection_, "POST", "/API/SystemConfig/DateTime/Set", Body(request),
                                      webapi::Credentials::None, JsonHeaders()));
}

bool RaySharpCGI::GetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  return InSession([&] { return ReadSettings(settings); });
}

// The main stream is required and the sub stream optional: when the latter cannot be read, the
// call still succeeds with streamCount 1. Both replies are fetched before the first entry is
// filled.
bool RaySharpCGI::ReadSettings(VendorVideoSettings* settings) {
  const std::string key = ChannelKey(settings->selector);
  std::array<Json::Value, kStreams> replies;
  const webapi::AdapterReply main = SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/MainStream/Get",
                                                       kStreamReadBody, webapi::Credentials::None, JsonHeaders());
  if (!main.ok) return false;
  if (!ParseReply(main, replies[0], "GetVideoSetting") ||
      !json::Path(replies[0], {"data", "channel_info", key}).isObject()) {
    // A reply without the channel marks the block as empty, whereas a failed request has already
    // returned and left the block as it was.
    settings->streamCount = 0;
    return false;
  }
  int count = 1;
  const webapi::AdapterReply sub = SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/SubStream/Get",
                                                      {}, webapi::Credentials::None, JsonHeaders());
  if (sub.ok && json::Parse(sub.body, replies[1]) && json::Path(replies[1], {"data", "channel_info", key}).isObject())
    count = 2;
  settings->streamCount = count;
  for (int i = 0; i < count; ++i)
    ReadEntry(json::Path(replies[static_cast<std::size_t>(i)], {"data", "channel_info", key}), settings->streams[i]);
  return true;
}

bool RaySharpCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr || settings->streamCount <= 0) return false;
  return InSession([&] { return WriteSettings(settings); });
}

bool RaySharpCGI::WriteSettings(VendorVideoSettings* settings) {
  const std::string key = ChannelKey(settings->selector);
  const int count = std::min(settings->streamCount, kStreams);
  // Every stream is written whatever the one before answered; the settings are written only when
  // the camera took each stream.
  bool allWritten = true;
  for (int i = 0; i < count; ++i) allWritten = WriteStream(i, key, settings->streams[i]) && allWritten;
  return allWritten;
}

bool RaySharpCGI::WriteStream(int index, const std::string& key, const VendorStreamEntry& entry) {
  const std::string stream = kStreamNames[static_cast<std::size_t>(index)];
  const webapi::AdapterReply read =
      SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/" + stream + "/Get", kStreamReadBody,
                         webapi::Credentials::None, JsonHeaders());
  if (!read.ok) return false;
  Json::Value root;
  // Without the camera's own document of the channel there is nothing to change and send back.
  if (!ParseReply(read, root, "SetVideoSetting") || !json::Path(root, {"data", "channel_info", key}).isObject())
    return false;
  root["version"] = kVersion;
  ChangeEntry(root["data"]["channel_info"][key], entry, key);
  return Succeeded(SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/" + stream + "/Set", Body(root),
                                      webapi::Credentials::None, JsonHeaders()));
}

bool RaySharpCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  if (info == nullptr) return false;
  return InSession([&] { return BuildProfileInfo(info); });
}

namespace {

// Range replies hold their channels one level deeper than settings replies:
// data.channel_info.items.CH1 here, data.channel_info.CH1 there.
const Json::Value& RangeOf(const Json::Value& root, const std::string& key) {
  return json::Path(root, {"data", "channel_info", "items", key});
}

}  // namespace

// Works on the reply texts alone, with no request and no session. A main reply without the channel
// gives false and leaves text untouched.
bool RaySharpCGI::CapabilityTextOf(std::string_view mainReply, std::string_view subReply, std::int32_t channel,
                                   std::string& text) {
  const std::string key = ChannelKey(channel);
  std::array<Json::Value, kStreams> replies;
  if (!json::Parse(mainReply, replies[0]) || !RangeOf(replies[0], key).isObject()) return false;
  // An unreadable sub reply is no failure; the text then describes one stream and says
  // StreamTotal=1.
  const int count = json::Parse(subReply, replies[1]) && RangeOf(replies[1], key).isObject() ? 2 : 1;
  text = "nCam=1\n" + Format("StreamTotal=%d\n", count);
  bool square = false;
  for (int i = 0; i < count; ++i)
    AppendStream(text, i, ReadRange(RangeOf(replies[static_cast<std::size_t>(i)], key)), square);
  return true;
}

// Both range requests must succeed here. A sub reply that arrives but lacks the channel still
// gives a one-stream text, while a failed sub request ends the call with false and nothing handed
// over.
bool RaySharpCGI::BuildProfileInfo(ProfileInfoBuffer* info) {
  const auto channel = static_cast<std::int32_t>(info->channel);
  const webapi::AdapterReply main =
      SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/MainStream/Range", {},
                         webapi::Credentials::None, PlainHeaders());
  if (!main.ok) return false;
  // Parsed only for the check below; CapabilityTextOf parses the same body again for its content.
  Json::Value root;
  if (!ParseReply(main, root, "GetProfileInfo")) return false;
  // Without the channel's ranges there is nothing to describe, and the sub stream is not asked.
  if (!RangeOf(root, ChannelKey(channel)).isObject()) return false;
  const webapi::AdapterReply sub = SendAdapterRequest(client_, connection_, "POST", "/API/StreamConfig/SubStream/Range",
                                                      {}, webapi::Credentials::None, PlainHeaders());
  if (!sub.ok) return false;
  std::string text;
  return CapabilityTextOf(main.body, sub.body, channel, text) && webapi::HandOverCapabilityText(text, info);
}
