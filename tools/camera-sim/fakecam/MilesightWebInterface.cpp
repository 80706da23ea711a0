#include "tools/camera-sim/fakecam/MilesightWebInterface.h"

#include <json/json.h>

#include <algorithm>
#include <string_view>

namespace fakecam {
namespace {

constexpr const char* kRealm = "Milesight IPC";
constexpr const char* kOperator = "/cgi-bin/operator/operator.cgi";
constexpr const char* kConfig = "/ipc_config";
constexpr std::string_view kProfileKey = "media_profile_";  // a write's keys: "media_profile_<field>_<stream>"
constexpr const char* kError = "Error: invalid parameter\n";
constexpr int kMaxGop = 120;
constexpr int kMinBitrate = 16;  // kbit/s range of the encoder
constexpr int kMaxBitrate = 16384;
constexpr int kMaxRotation = 3;  // 0 none, 1 180 degrees, 2 mirror, 3 flip
// The write's codec codes.
constexpr int kWriteH264 = 0;
constexpr int kWriteMjpeg = 2;
constexpr int kWriteH265 = 3;

}  // namespace

MilesightWebInterface::MilesightWebInterface()
    : sizes_{{{1920, 1080, 25}, {1280, 720, 30}}, {{704, 576, 25}, {640, 360, 30}}},
      streams_{{kCodecH264, 1920, 1080, 25, 50, 4096, 0, 0, 1}, {kCodecH264, 640, 360, 15, 30, 512, 1, 0, 2}} {}

bool MilesightWebInterface::Serves(const std::string& path) const { return path == kOperator || path == kConfig; }

WebReply MilesightWebInterface::Handle(const WebRequest& request, const WebAccount& account) {
  if (!web::BasicAccepted(request, account)) return web::BasicChallenge(kRealm);
  std::lock_guard lock(mutex_);
  if (request.Path() == kConfig) {
    if (request.method != "POST" && request.method != "GET") return web::MethodNotAllowed("GET, POST");
    return web::JsonReply(Configuration(request.Query()));
  }
  const auto items = web::QueryItems(request.Query());
  const auto action = items.find("action");
  if (action == items.end()) return {200, kError, {}};
  if (action->second == "get.video.framerate") return web::JsonReply(FrameRateTable());
  if (action->second == "set.video.general") return SetVideo(items);
  if (action->second == "set.camera.setting") {
    const auto value = items.find("imaging_settings_image_rotation");
    int rotation = 0;
    if (value == items.end() || !web::ToInt(value->second, rotation) || rotation > kMaxRotation)
      return {200, kError, {}};
    rotation_ = rotation;
    return {200, "OK\n", {}};
  }
  return {200, kError, {}};
}

Json::Value MilesightWebInterface::FrameRateTable() const {
  Json::Value table;
  table["stream_count"] = static_cast<int>(sizes_.size());
  for (size_t s = 0; s < sizes_.size(); ++s) {
    Json::Value list(Json::arrayValue);
    for (const Size& size : sizes_[s]) {
      Json::Value entry;
      entry["width"] = size.width;
      entry["height"] = size.height;
      entry["frame_rate"] = size.frameRate;
      list.append(entry);
    }
    Json::Value& stream = table["stream_" + std::to_string(s)];
    for (const char* codec : {"h264", "h265", "mjpeg"}) stream[codec]["resolution"] = list;
  }
  return table;
}

Json::Value MilesightWebInterface::Configuration(const std::string& query) const {
  // Every value is a text; the frame rate is the index of the rate (frames per second less one).
  Json::Value all;
  const auto put = [&](const Stream& s, const char* codec, const char* width, const char* height, const char* fps,
                       const char* bitrate, const char* rate, const char* smart, const char* gop) {
    all[codec] = std::to_string(s.codec);
    all[width] = std::to_string(s.width);
    all[height] = std::to_string(s.height);
    all[fps] = std::to_string(s.fps - 1);
    all[bitrate] = std::to_string(s.bitrate);
    all[rate] = std::to_string(s.rateControl);
    all[smart] = std::to_string(s.smart);
    all[gop] = std::to_string(s.gop);
  };
  put(streams_[0], "maincodec", "pristreamw", "pristreamh", "framerate1", "bitrate1", "ratecontrol1",
      "smartstreamswitch", "ipratio1");
  put(streams_[1], "subcodec", "substreamw", "substreamh", "framerate2", "bitrate2", "ratecontrol2", "subsmartstream",
      "ipratio2");
  all["vbrpriquality"] = std::to_string(streams_[0].quality);
  all["vbrsecquality"] = std::to_string(streams_[1].quality);
  all["enablesubstream"] = subStream_ ? "1" : "0";
  all["maincodecres"] = std::to_string(streams_[0].width) + "*" + std::to_string(streams_[0].height);
  all["subcodecres"] = std::to_string(streams_[1].width) + "*" + std::to_string(streams_[1].height);
  for (const char* key : {"smartstreamlevel", "subsmartlevel"}) all[key] = "1";
  for (const char* key : {"h264priprofile", "h264secprofile"}) all[key] = "2";
  for (const char* key : {"jpegpriquality", "jpegsecquality"}) all[key] = "80";
  // The reply holds the keys the query asks for ("JSON" asks for the form).
  Json::Value asked(Json::objectValue);
  for (const auto& [key, unused] : web::QueryItems(query))
    if (all.isMember(key)) asked[key] = all[key];
  Json::Value reply;
  reply["config_par"].append(asked);
  return reply;
}

WebReply MilesightWebInterface::SetVideo(const std::map<std::string, std::string>& items) {
  const WebReply refused{200, kError, {}};
  std::vector<Stream> next = streams_;
  for (const auto& [key, text] : items) {
    if (key == "action") continue;
    // "media_profile_<field>_<stream>"
    const size_t last = key.rfind('_');
    int index = 0, value = 0;
    if (key.rfind(kProfileKey, 0) != 0 || last == std::string::npos || !web::ToInt(key.substr(last + 1), index) ||
        index >= static_cast<int>(next.size()) || !web::ToInt(text, value))
      return refused;
    const std::string field = key.substr(kProfileKey.size(), last - kProfileKey.size());
    Stream& s = next[index];
    if (field == "codec" && (value == kWriteH264 || value == kWriteMjpeg || value == kWriteH265))
      s.codec = value == kWriteMjpeg ? kCodecMjpeg : value;
    else if (field == "resolution_width")
      s.width = value;
    else if (field == "resolution_height")
      s.height = value;
    else if (field == "framerate" && value >= 1)
      s.fps = value;
    else if (field == "gop" && value >= 1 && value <= kMaxGop)
      s.gop = value;
    else if (field == "ratecontrol_mode" && value <= 1)
      s.rateControl = value;
    else if (field == "smart_stream_enable" && value <= 1)
      s.smart = value;
    else if (field == "vbr_quality" && value <= 2)
      s.quality = value;
    else if (field == "ratecontrol_targetbitrate" && value >= kMinBitrate && value <= kMaxBitrate)
      s.bitrate = value;
    else
      return refused;
  }
  for (size_t i = 0; i < next.size(); ++i) {
    const auto& sizes = sizes_[i];
    const auto size = std::find_if(sizes.begin(), sizes.end(), [&](const Size& z) {
      return z.width == next[i].width && z.height == next[i].height;
    });
    if (size == sizes.end() || next[i].fps > size->frameRate) return refused;
  }
  streams_ = next;
  return {200, "OK\n", {}};
}

std::vector<MilesightWebInterface::Stream> MilesightWebInterface::Streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

int MilesightWebInterface::Rotation() const {
  std::lock_guard lock(mutex_);
  return rotation_;
}

}  // namespace fakecam
