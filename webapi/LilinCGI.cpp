#include "webapi/LilinCGI.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/DebugOutput.h"
#include "webapi/AdapterRequest.h"
#include "webapi/XmlDom.h"

using webapi::Format;
using webapi::XmlDocument;
using webapi::XmlNode;

namespace {

// The camera lists at most this many sizes per stream.
constexpr std::size_t kMaxSizes = 20;
// Frame rates and GOP range every Lilin stream offers.
constexpr const char* kFrameRates = "30,29,28,27,26,25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1";
constexpr const char* kGopRange = "1,30";
// Bitrates (kbit/s) of the first, the second and every further stream.
constexpr const char* kBitrates[] = {
    "1024,1536,2048,3072,4096,5120,6144,7168,8192,9216,10240,11264,12288",
    "128,256,384,512,768,1024,1536,2048,3072,4096,5120",
    "128,256,384,512,768,1024",
};
// The camera's codec codes.
constexpr int kCameraH264 = 1;
constexpr int kCameraMjpeg = 2;
constexpr int kCameraH265 = 3;

int Number(const XmlNode& node) { return webapi::ReplyNumber(node.Text()); }

// Tag of the adapter's own diagnostic lines.
constexpr const char* kTag = "[LilinCGI] ";
// The camera answers a write it refuses with this word (and status 200), one it took with "OK".
constexpr const char* kRefusedWord = "NG";

// A write is done when the camera answered 200 and its reply does not refuse it; a reply that
// gives no verdict leaves the answer to the HTTP status.
bool Written(const webapi::AdapterReply& reply, const char* operation) {
  return webapi::WrittenUnlessRefused(reply, kRefusedWord, kTag, operation);
}

// Adds one stream's lines as key=value text. Codecs and sizes are collected first because nearly
// every later line is a combination of the two lists. The index counts from 0, so the first
// stream's keys start with "Stream00.".
void AppendStream(std::string& text, int index, const XmlNode& stream) {
  const std::string prefix = Format("Stream%02d.", index);
  std::vector<std::string> codecs;
  if (Number(stream.Child("limit_h265")) == 1) codecs.push_back("h265");
  if (Number(stream.Child("limit_h264")) == 1) codecs.push_back("h264");
  if (Number(stream.Child("limit_jpeg")) == 1) codecs.push_back("jpeg");
  std::vector<std::string> sizes;
  // The size limit is tested on the list built so far, so entries past the twentieth are never
  // read.
  for (std::size_t i = 0; i < stream.ChildCount("res") && sizes.size() < kMaxSizes; ++i) {
    const std::string res = stream.Child("res", i).Text();
    const std::size_t comma = res.find(',');
    // Only the part before the first comma is the size. An entry without a comma is stored as an
    // empty text and still counts towards the limit.
    sizes.push_back(comma == std::string::npos ? std::string() : res.substr(0, comma));
  }
  const std::string list = webapi::JoinComma(sizes);
  text += prefix + "CodecType=" + webapi::JoinComma(codecs) + "\n";
  text += prefix + "ResolutionType=" + list + "\n";
  for (const auto& s : sizes) text += prefix + s + "=" + s + "\n";
  for (const auto& c : codecs) {
    text += prefix + c + ".Resolution=" + list + "\n";
    text += prefix + c + ".Resolution.Ratio=16_9\n";
    text += prefix + c + ".Resolution.Ratio.16_9=" + list + "\n";
  }
  for (const auto& s : sizes) text += prefix + "All." + s + ".FPS=" + kFrameRates + "\n";
  text += prefix + "GOP=" + kGopRange + "\n";
  // The index is held to the last table row: streams 0 and 1 have their own bitrates, and stream 4
  // gives min(4, 2) = 2, the row shared by all further streams.
  const char* bitrates = kBitrates[std::min<std::size_t>(static_cast<std::size_t>(index), std::size(kBitrates) - 1)];
  for (const auto& c : codecs) {
    text += prefix + "RateControl." + c + "=VBR,CBR\n";
    for (const auto& s : sizes) text += "CBR." + c + "." + s + ".Bitrate=" + bitrates + "\n";
  }
}

// Builds one stream's part of the write query. A zero field is left out, so the request says
// nothing about it. Stream 1 with H.264, 1920x1080, GOP 30 and constant bitrate at 25 fps and 4096
// gives
// stream1_etype=1&stream1_width=1920&stream1_height=1080&stream1_hgop=30&stream1_hcbr=1&stream1_fps=25&stream1_hbrate=4096.
std::string StreamQuery(int n, const VendorStreamEntry& e, bool first) {
  // A codec value that is neither H.265 nor MJPEG is sent as H.264.
  const int codec = e.codec == kVendorCodecH265    ? kCameraH265
                    : e.codec == kVendorCodecMjpeg ? kCameraMjpeg
                                                   : kCameraH264;
  std::string q = Format("%sstream%d_etype=%d", first ? "" : "&", n, codec);
  if (e.width != 0) q += Format("&stream%d_width=%d", n, e.width);
  if (e.height != 0) q += Format("&stream%d_height=%d", n, e.height);
  if (e.gop != 0) q += Format("&stream%d_hgop=%d", n, e.gop);
  // The block keeps a separate frame rate and bitrate per mode, so the mode picks which pair is
  // sent. With any other mode neither the mode nor a rate goes into the query.
  if (e.rateControl == 1 || e.rateControl == 2) {
    const bool vbr = e.rateControl == 1;
    q += Format("&stream%d_hcbr=%d", n, vbr ? 0 : 1);
    const int fps = vbr ? e.rc1FrameRate : e.rc2FrameRate;
    const int bitrate = vbr ? e.rc1Bitrate : e.rc2Bitrate;
    if (fps != 0) q += Format("&stream%d_fps=%d", n, fps);
    if (bitrate != 0) q += Format("&stream%d_hbrate=%d", n, bitrate);
  }
  return q;
}

}  // namespace

void LilinCGI::SetConnection(const std::string& host, int port, const std::string& user, const std::string& password) {
  connection_.SetConnection(host, port, user, password);
}

bool LilinCGI::CapabilityTextOf(std::string_view reply, std::string& text) {
  XmlDocument document;
  // On a reply that does not parse, text is left as the caller passed it; it is replaced only
  // after this check.
  if (!document.Parse(reply)) return false;
  const XmlNode list = document.Document().Child("get_resolution");
  const std::size_t count = list.ChildCount("stream");
  text = "nCam=1\n" + Format("StreamTotal=%zu\n", count);
  for (std::size_t j = 0; j < count; ++j) AppendStream(text, static_cast<int>(j), list.Child("stream", j));
  return true;
}

bool LilinCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  return webapi::FetchCapabilityText(client_, connection_, "GET", "/get_sresolution_list", &CapabilityTextOf, kTag,
                                     info);
}

bool LilinCGI::EncodeInfoOf(std::string_view reply, VendorVideoSettings& settings) {
  XmlDocument document;
  if (!document.Parse(reply)) return false;
  const XmlNode info = document.Document().Child("stream_info");
  // The limit keeps the index inside the block's stream array however many streams the reply
  // lists.
  const std::size_t count = std::min<std::size_t>(info.ChildCount("stream"), kVendorMaxStreams);
  settings.streamCount = static_cast<int32_t>(count);
  // Carried from one stream to the next when a stream does not give them.
  int frameRate = 0;
  // Both values live outside the loop on purpose: if stream 1 gives 30 fps and stream 2 has no fps
  // element, stream 2 is also reported with 30.
  int bitrate = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const XmlNode stream = info.Child("stream", i);
    VendorStreamEntry& e = settings.streams[i];
    const int codec = Number(stream.Child("encode_etype"));
    e.codec = codec == kCameraMjpeg ? kVendorCodecMjpeg : codec == kCameraH265 ? kVendorCodecH265 : kVendorCodecH264;
    e.width = Number(stream.Child("width"));
    e.height = Number(stream.Child("height"));
    e.gop = Number(stream.Child("h264_gop"));
    // Read before the rate-control check, so a stream without h264_bcontrol still passes its frame
    // rate on to the next one. Its bitrate is not passed on, because that is read after the check.
    if (const XmlNode fps = stream.Child("fps")) frameRate = Number(fps);
    const XmlNode control = stream.Child("h264_bcontrol");
    // Without the control element the entry's mode and rates keep what the caller's block held;
    // codec, size and GOP are already stored.
    if (!control) continue;
    if (const XmlNode kbps = stream.Child("bitrate_kbps")) bitrate = Number(kbps);
    const int mode = Number(control);
    // The camera's 0 is variable bitrate (block mode 1) and its 1 is constant bitrate (block mode
    // 2), the reverse of the hcbr value in StreamQuery. Any other number leaves the mode
    // untouched.
    if (mode == 0) e.rateControl = 1;
    if (mode == 1) e.rateControl = 2;
    // Both modes' fields are filled, so a caller that switches the mode and writes the block back
    // sends the current rates with it.
    e.rc1FrameRate = e.rc2FrameRate = frameRate;
    e.rc1Bitrate = e.rc2Bitrate = bitrate;
  }
  return true;
}

bool LilinCGI::GetVideoSetting(VendorVideoSettings* settings) {
  return webapi::FetchSettings(client_, connection_, "GET", "/get_sencode_info", &EncodeInfoOf, kTag, settings);
}

bool LilinCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  try {
    std::string query;
    const int count = std::clamp(settings->streamCount, 0, kVendorMaxStreams);
    for (int i = 0; i < count; ++i) query += StreamQuery(i + 1, settings->streams[i], query.empty());
    return Written(webapi::SendAdapterRequest(client_, connection_, "GET", "/set_sencode_info?" + query),
                   "SetVideoSetting");
  } catch (...) {
    return false;
  }
}
