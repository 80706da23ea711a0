#include "tools/camera-sim/fakecam/LilinWebInterface.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

namespace fakecam {
namespace {

constexpr const char* kRealm = "LILIN IPCAM";
constexpr int kMaxFps = 30;  // the sensor's frame rate
constexpr int kMaxGop = 150;
constexpr int kMinKbps = 64;
constexpr int kMaxKbps = 12288;
constexpr std::string_view kStreamKey = "stream";  // a write's keys: "stream<n>_<field>"
constexpr const char* kPaths[] = {"/get_sresolution_list", "/get_sencode_info", "/set_sencode_info"};

}  // namespace

LilinWebInterface::LilinWebInterface()
    : caps_{{true, true, true, {{1920, 1080}, {1280, 720}}}, {true, true, false, {{720, 480}, {640, 360}}}},
      streams_{{kEtypeH264, 1920, 1080, 25, 25, 1, 4096}, {kEtypeH264, 640, 360, 15, 15, 0, 512}} {}

bool LilinWebInterface::Serves(const std::string& path) const {
  return std::find(std::begin(kPaths), std::end(kPaths), path) != std::end(kPaths);
}

WebReply LilinWebInterface::Handle(const WebRequest& request, const WebAccount& account) {
  if (request.method != "GET") return web::MethodNotAllowed("GET");
  if (!web::BasicAccepted(request, account)) return web::BasicChallenge(kRealm);
  std::lock_guard lock(mutex_);
  const std::string path = request.Path();
  if (path == "/get_sresolution_list") return web::XmlReply(ResolutionList());
  if (path == "/get_sencode_info") return web::XmlReply(EncodeInfo());
  return SetEncode(request.Query());
}

std::string LilinWebInterface::ResolutionList() const {
  std::ostringstream text;
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_resolution>";
  for (const StreamCaps& caps : caps_) {
    text << "<stream><limit_h265>" << caps.h265 << "</limit_h265><limit_h264>" << caps.h264
         << "</limit_h264><limit_jpeg>" << caps.jpeg << "</limit_jpeg>";
    for (const auto& [w, h] : caps.sizes) text << "<res>" << w << "x" << h << "," << kMaxFps << "</res>";
    text << "</stream>";
  }
  text << "</get_resolution>";
  return text.str();
}

std::string LilinWebInterface::EncodeInfo() const {
  std::ostringstream text;
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><stream_info>";
  for (const Stream& s : streams_)
    text << "<stream><encode_etype>" << s.etype << "</encode_etype><width>" << s.width << "</width><height>" << s.height
         << "</height><fps>" << s.fps << "</fps><h264_gop>" << s.gop << "</h264_gop><h264_bcontrol>" << s.bitrateControl
         << "</h264_bcontrol><bitrate_kbps>" << s.bitrateKbps << "</bitrate_kbps></stream>";
  text << "</stream_info>";
  return text.str();
}

WebReply LilinWebInterface::SetEncode(const std::string& query) {
  const WebReply refused{200, "NG\n", {}};
  std::vector<Stream> next = streams_;
  for (const auto& [key, text] : web::QueryItems(query)) {
    // "stream<n>_<field>" with n from 1.
    int n = 0, value = 0;
    const size_t underscore = key.find('_');
    if (key.rfind(kStreamKey, 0) != 0 || underscore == std::string::npos ||
        !web::ToInt(key.substr(kStreamKey.size(), underscore - kStreamKey.size()), n) || n < 1 ||
        n > static_cast<int>(next.size()) || !web::ToInt(text, value))
      return refused;
    Stream& s = next[n - 1];
    const std::string field = key.substr(underscore + 1);
    if (field == "etype" && (value == kEtypeH264 || value == kEtypeMjpeg || value == kEtypeH265))
      s.etype = value;
    else if (field == "width")
      s.width = value;
    else if (field == "height")
      s.height = value;
    else if (field == "hgop" && value >= 1 && value <= kMaxGop)
      s.gop = value;
    else if (field == "hcbr" && (value == 0 || value == 1))
      s.bitrateControl = value;
    else if (field == "fps" && value >= 1 && value <= kMaxFps)
      s.fps = value;
    else if (field == "hbrate" && value >= kMinKbps && value <= kMaxKbps)
      s.bitrateKbps = value;
    else
      return refused;
  }
  for (size_t i = 0; i < next.size(); ++i) {
    const auto& sizes = caps_[i].sizes;
    const bool codec = (next[i].etype == kEtypeH264 && caps_[i].h264) ||
                       (next[i].etype == kEtypeH265 && caps_[i].h265) ||
                       (next[i].etype == kEtypeMjpeg && caps_[i].jpeg);
    if (!codec || std::find(sizes.begin(), sizes.end(), std::make_pair(next[i].width, next[i].height)) == sizes.end())
      return refused;
  }
  streams_ = next;
  return {200, "OK\n", {}};
}

std::vector<LilinWebInterface::Stream> LilinWebInterface::Streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

}  // namespace fakecam
