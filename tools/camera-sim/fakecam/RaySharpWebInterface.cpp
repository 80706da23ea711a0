#include "tools/camera-sim/fakecam/RaySharpWebInterface.h"

#include <algorithm>
#include <regex>

#include "tools/camera-sim/fakecam/CryptoText.h"

namespace fakecam {
namespace {

constexpr int kStatusUnauthorized = 401;
constexpr const char* kPrefix = "/API/";
constexpr const char* kChannel = "CH1";  // a camera of its own is channel 1
constexpr size_t kMaxSessions = 16;      // the camera's session table: a login beyond it is refused
constexpr size_t kTokenBytes = 16;
constexpr int kMaxGop = 150;
constexpr const char* kCodecs[] = {"H.264", "H.265"};
constexpr const char* kQualities[] = {"Highest", "Higher", "Medium", "Low", "Lower", "Lowest"};
constexpr const char* kRotations[] = {"0", "90", "180", "270"};
constexpr const char* kMirrors[] = {"Close", "HorizontalMirroring", "VerticalMirroring", "BothMirroring"};

struct StreamRange {
  const char* resolution;  // as the camera writes it: "1920 x 1080"
  int maxFps;
  int minKbps, maxKbps;
};
constexpr StreamRange kMainRanges[] = {{"1920 x 1080", 25, 512, 8192}, {"1280 x 720", 30, 256, 4096}};
constexpr StreamRange kSubRanges[] = {{"704 x 480", 30, 128, 2048}, {"640 x 360", 30, 64, 1024}};

Json::Value Success(const Json::Value& data = Json::Value()) {
  Json::Value reply;
  reply["result"] = "success";
  if (!data.isNull()) reply["data"] = data;
  return reply;
}

WebReply Reply(const Json::Value& value) { return web::JsonReply(value); }

WebReply Failed(const std::string& code) {
  Json::Value reply;
  reply["result"] = "failed";
  reply["error_code"] = code;
  return Reply(reply);
}

template <size_t N>
bool OneOf(const Json::Value& value, const char* const (&words)[N]) {
  return value.isString() && std::find(std::begin(words), std::end(words), value.asString()) != std::end(words);
}

Json::Value StreamObject(const char* codec, const char* resolution, int fps, int gop, const char* control, int kbps,
                         const char* quality) {
  Json::Value s;
  s["chn_index"] = kChannel;
  s["video_encode_type"] = codec;
  s["resolution"] = resolution;
  s["fps"] = fps;
  s["i_frame_interval"] = gop;
  s["bitrate_control"] = control;
  s["bitrate_mode"] = "UserDefined";
  s["bitrate"] = kbps;
  s["custom_bitrate"] = kbps;
  s["video_quality"] = quality;
  return s;
}

Json::Value ChannelData(const Json::Value& channel) {
  Json::Value data;
  data["channel_info"][kChannel] = channel;
  return data;
}

}  // namespace

RaySharpWebInterface::RaySharpWebInterface() {
  streams_[0] = StreamObject("H.264", "1920 x 1080", 25, 50, "VBR", 4096, "Higher");
  streams_[1] = StreamObject("H.264", "704 x 480", 15, 30, "CBR", 512, "Medium");
  image_["angle_rotation"] = "0";
  image_["mirror_mode"] = "Close";
  image_["brightness"] = 50;
}

bool RaySharpWebInterface::Serves(const std::string& path) const { return path.rfind(kPrefix, 0) == 0; }

WebReply RaySharpWebInterface::Handle(const WebRequest& request, const WebAccount& account) {
  if (request.method != "POST") return web::MethodNotAllowed("POST");
  std::lock_guard lock(mutex_);
  WebReply reply = Exchange(request, account);
  reply.openSessions = static_cast<int>(sessions_.size());
  return reply;
}

WebReply RaySharpWebInterface::Exchange(const WebRequest& request, const WebAccount& account) {
  const std::string path = request.Path();
  if (path == "/API/Web/Login") return Login(request, account);
  if (account.required && !InSession(request)) {
    WebReply refused = Failed("no_login");
    refused.status = kStatusUnauthorized;
    refused.authenticated = false;
    refused.headers.emplace_back("WWW-Authenticate", digest_.DigestChallenge());
    return refused;
  }
  if (path == "/API/Web/Logout") {
    const std::string token = request.Header("X-csrftoken");
    sessions_.erase(
        std::remove_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.token == token; }),
        sessions_.end());
    return Reply(Success());
  }
  return Answer(path, request.body);
}

WebReply RaySharpWebInterface::Login(const WebRequest& request, const WebAccount& account) {
  if (account.required && !digest_.VerifyDigest(request.Header("Authorization"), request.method, request.target,
                                                account.user, account.password)) {
    WebReply challenge = Failed("unauthorized");
    challenge.status = kStatusUnauthorized;
    challenge.authenticated = false;
    challenge.headers.emplace_back("WWW-Authenticate", digest_.DigestChallenge());
    return challenge;
  }
  if (sessions_.size() >= kMaxSessions) {
    // The account is right, but the camera has no room for one more session.
    WebReply full = Failed("session_full");
    full.status = kStatusUnauthorized;
    return full;
  }
  Session session{crypto::RandomHex(kTokenBytes), "session=" + crypto::RandomHex(kTokenBytes)};
  sessions_.push_back(session);
  WebReply reply = Reply(Success(Json::Value(Json::objectValue)));
  reply.headers.emplace_back("X-csrftoken", session.token);
  reply.headers.emplace_back("Set-Cookie", session.cookie + "; path=/; HttpOnly");
  return reply;
}

bool RaySharpWebInterface::InSession(const WebRequest& request) const {
  const std::string token = request.Header("X-csrftoken"), cookie = request.Header("Cookie");
  return std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& s) {
    return !token.empty() && s.token == token && cookie.find(s.cookie) != std::string::npos;
  });
}

WebReply RaySharpWebInterface::Answer(const std::string& path, const std::string& body) {
  Json::Value parsed;
  const bool hasBody = !body.empty();
  if (hasBody) {
    Json::CharReaderBuilder reader;
    std::string errors;
    std::unique_ptr<Json::CharReader> read(reader.newCharReader());
    if (!read->parse(body.data(), body.data() + body.size(), &parsed, &errors)) return Failed("invalid_json");
  }
  if (path == "/API/Login/DeviceInfo/Get") {
    Json::Value data;
    data["device_type"] = "IPC";
    data["channel_num"] = 1;
    data["software_version"] = "V8.2.4";
    return Reply(Success(data));
  }
  if (path == "/API/StreamConfig/MainStream/Get") return Reply(Success(ChannelData(streams_[0])));
  if (path == "/API/StreamConfig/SubStream/Get") return Reply(Success(ChannelData(streams_[1])));
  if (path == "/API/StreamConfig/MainStream/Range") return Reply(Success(Range(0)));
  if (path == "/API/StreamConfig/SubStream/Range") return Reply(Success(Range(1)));
  if (path == "/API/StreamConfig/MainStream/Set") return SetStream(0, parsed);
  if (path == "/API/StreamConfig/SubStream/Set") return SetStream(1, parsed);
  if (path == "/API/ChannelConfig/ImageControl/Get") return Reply(Success(ChannelData(image_)));
  if (path == "/API/ChannelConfig/ImageControl/Set") return SetImage(parsed);
  if (path == "/API/SystemConfig/DST/Get") {
    Json::Value data;
    data["dst_enable"] = dst_;
    data["dst_mode"] = "Week";
    return Reply(Success(data));
  }
  if (path == "/API/SystemConfig/DST/Set") {
    if (!parsed["data"]["dst_enable"].isBool()) return Failed("invalid_param");
    dst_ = parsed["data"]["dst_enable"].asBool();
    return Reply(Success());
  }
  if (path == "/API/SystemConfig/DateTime/Set") {
    const Json::Value& data = parsed["data"];
    static const std::regex kDate(R"(\d{4}-\d{2}-\d{2})"), kTime(R"(\d{2}:\d{2}:\d{2})"),
        kZone(R"(GMT([+-]\d{1,2}|\d):\d{2})");
    if (!data["date"].isString() || !data["time"].isString() || !data["time_zone"].isString() ||
        !std::regex_match(data["date"].asString(), kDate) || !std::regex_match(data["time"].asString(), kTime) ||
        !std::regex_match(data["time_zone"].asString(), kZone))
      return Failed("invalid_param");
    dateTime_ = data;
    return Reply(Success());
  }
  return web::NotFound();
}

Json::Value RaySharpWebInterface::Range(int index) const {
  Json::Value codecs(Json::arrayValue), resolutions(Json::arrayValue), fps(Json::arrayValue),
      bitrates(Json::arrayValue);
  for (const char* codec : kCodecs) codecs.append(codec);
  const auto add = [&](const StreamRange& range) {
    resolutions.append(range.resolution);
    Json::Value rates(Json::arrayValue);
    for (int f = 1; f <= range.maxFps; ++f) rates.append(f);
    fps.append(rates);
    Json::Value kbps;
    kbps["min"] = range.minKbps;
    kbps["max"] = range.maxKbps;
    bitrates.append(kbps);
  };
  if (index == 0)
    for (const auto& range : kMainRanges) add(range);
  else
    for (const auto& range : kSubRanges) add(range);
  Json::Value info;
  info["resolution"]["type"] = "enum";
  info["resolution"]["items"] = resolutions;
  info["fps"]["type"] = "array";
  info["fps"]["ranges"] = fps;
  info["custom_bitrate"]["type"] = "int32";
  info["custom_bitrate"]["ranges"] = bitrates;
  Json::Value items;
  items["video_encode_type"]["type"] = "enum";
  items["video_encode_type"]["items"] = codecs;
  items["streaminfo"]["type"] = "array";
  items["streaminfo"]["items"].append(info);
  items["i_frame_interval"]["type"] = "object";
  for (const char* codec : kCodecs) {
    items["i_frame_interval"]["items"][codec]["min"] = 1;
    items["i_frame_interval"]["items"][codec]["max"] = kMaxGop;
  }
  Json::Value data;
  data["channel_info"]["type"] = "object";
  data["channel_info"]["items"][kChannel]["type"] = "object";
  data["channel_info"]["items"][kChannel]["items"] = items;
  return data;
}

WebReply RaySharpWebInterface::SetStream(int index, const Json::Value& body) {
  const Json::Value& sent = body["data"]["channel_info"][kChannel];
  if (!sent.isObject()) return Failed("invalid_param");
  Json::Value next = streams_[index];
  for (const auto& name : sent.getMemberNames()) next[name] = sent[name];
  const auto begin = index == 0 ? std::begin(kMainRanges) : std::begin(kSubRanges);
  const auto end = index == 0 ? std::end(kMainRanges) : std::end(kSubRanges);
  const auto range = std::find_if(begin, end, [&](const StreamRange& r) {
    return next["resolution"].isString() && next["resolution"].asString() == r.resolution;
  });
  const Json::Value& fps = next["fps"];
  const Json::Value& gop = next["i_frame_interval"];
  const Json::Value& kbps = next["custom_bitrate"];
  const bool valid = range != end && OneOf(next["video_encode_type"], kCodecs) && fps.isInt() && fps.asInt() >= 1 &&
                     fps.asInt() <= range->maxFps && gop.isInt() && gop.asInt() >= 1 && gop.asInt() <= kMaxGop &&
                     kbps.isInt() && kbps.asInt() >= range->minKbps && kbps.asInt() <= range->maxKbps &&
                     (next["bitrate_control"] == "VBR" || next["bitrate_control"] == "CBR") &&
                     OneOf(next["video_quality"], kQualities) && next["chn_index"] == kChannel;
  if (!valid) return Failed("invalid_param");
  next["bitrate"] = kbps;
  streams_[index] = next;
  return Reply(Success());
}

WebReply RaySharpWebInterface::SetImage(const Json::Value& body) {
  const Json::Value& sent = body["data"]["channel_info"][kChannel];
  if (!sent.isObject()) return Failed("invalid_param");
  Json::Value next = image_;
  for (const auto& name : sent.getMemberNames()) next[name] = sent[name];
  if (!OneOf(next["angle_rotation"], kRotations) || !OneOf(next["mirror_mode"], kMirrors))
    return Failed("invalid_param");
  image_ = next;
  return Reply(Success());
}

Json::Value RaySharpWebInterface::Stream(int index) const {
  std::lock_guard lock(mutex_);
  return streams_[index == 0 ? 0 : 1];
}

Json::Value RaySharpWebInterface::Image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

Json::Value RaySharpWebInterface::DateTime() const {
  std::lock_guard lock(mutex_);
  return dateTime_;
}

int RaySharpWebInterface::OpenSessions() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(sessions_.size());
}

}  // namespace fakecam
