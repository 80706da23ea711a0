#include "webapi/UniviewCGI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/DebugOutput.h"
#include "webapi/AdapterRequest.h"
#include "webapi/AspectRatio.h"
#include "webapi/JsonValue.h"

namespace {

namespace json = webapi::json;
using webapi::json::Index;
using webapi::json::Int32OrZero;
using webapi::json::IsObject0x;
using webapi::json::Member;

// Reply buffers: most replies fit the first, the time mode's the second; both grow to an announced length.
constexpr std::uint32_t kReplyBytes = 4096;
constexpr std::uint32_t kTimeModeReplyBytes = 1024;
// Longest URL formatted (host of at most 255 characters and a path).
constexpr std::size_t kMaxUrlChars = 512;
// Resolutions the capability text keeps per stream.
constexpr std::size_t kMaxTextResolutions = 20;
// Streams the capability text always describes, whatever the camera reports.
constexpr int kTextStreams = 2;
// The LAPI's time synchronisation mode for a clock set by hand, and its body.
constexpr std::string_view kSyncModeBody = "{\"Mode\":5}";
// Frame-rate layer of a stream that lists no resolution.
constexpr int kDefaultFrameRateLayer = 30;
// Streams the camera's first two entries stand for, which are always switched on.
constexpr Json::ArrayIndex kAlwaysEnabledStreams = 2;
// The frame rate an MJPEG stream is sent with, at constant bitrate.
constexpr std::int32_t kMjpegFrameRate = 5;
// Rate-control codes of a settings entry for this camera.
constexpr std::int32_t kVbr = 1, kCbr = 2, kSmart = 3;
// Codec codes of a settings entry.
constexpr std::int32_t kH264 = 0, kH265 = 1, kMjpeg = 2;

// Request fills these formats with host, port and channel, in that order. A format without a third
// placeholder ignores the channel, which is why such calls pass 0.
constexpr const char* kCapabilities = "http://%s:%d/LAPI/V1.0/Channels/%d/Media/Video/Capabilities";
constexpr const char* kChannelDetailInfos = "http://%s:%d/LAPI/V1.0/Channels/System/ChannelDetailInfos";
constexpr const char* kDetailInfos = "http://%s:%d/LAPI/V1.0/Channels/%d/Media/Video/Streams/DetailInfos";
constexpr const char* kMode = "http://%s:%d/LAPI/V1.0/Channels/%d/Media/Video/Mode";
constexpr const char* kSyncMode = "http://%s:%d/LAPI/V1.0/System/Time/SyncMode";
// The video-mode body carries its numbers as quoted digits.
constexpr const char* kModeBody = "{\"Resolution\":{\"Width\":\"%d\", \"Height\":\"%d\"}, \"FrameRate\":\"%d\"}";

constexpr const char* kCodecs[] = {"H265", "H264", "MJPEG"};

// Cuts the result at 511 characters plus the terminating zero. The capability text uses it for
// single lines too, so resolution lists, which can grow long, are appended outside the call and
// are not bound by that limit.
std::string Format(const char* format, auto... values) {
  char text[kMaxUrlChars];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The comma goes before each item except the first, so an empty list gives an empty text and one
// item gives no comma.
std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

std::string Size(const Json::Value& resolution) {
  return Format("%dx%d", Int32OrZero(Member(resolution, "Width")), Int32OrZero(Member(resolution, "Height")));
}

// Stream 0 lists the video modes (a resolution repeated for several frame rates once); stream 1 the
// second stream's resolution capabilities.
std::vector<std::string> Resolutions(const Json::Value& data, int stream) {
  std::vector<std::string> sizes;
  if (stream == 0) {
    const Json::Value& modes = Member(data, "VideoModeInfoList");
    const auto count = static_cast<std::size_t>(std::max(0, Int32OrZero(Member(data, "VideoModeNum"))));
    // Only neighbours are compared: 2592x1944 at 20 fps, 2592x1944 at 25 fps and 1920x1080 at 30
    // fps give two sizes, but a size that returns after a different one is listed again. Starting
    // from "0x0" drops leading modes without a size.
    std::string previous = "0x0";
    // The announced number and the real array length both bound the loop, so a count larger than
    // the list cannot read past its end. The limit of 20 applies to the sizes kept, not to the
    // modes looked at.
    for (std::size_t k = 0; k < count && modes.isArray() && k < modes.size() && sizes.size() < kMaxTextResolutions;
         ++k) {
      const std::string size = Size(Member(modes[Json::ArrayIndex(k)], "Resolution"));
      if (size != previous) sizes.push_back(size);
      previous = size;
    }
    return sizes;
  }
  // Index 1 is the second stream. Its list names each resolution by itself, so nothing is compared
  // with the previous entry here.
  const Json::Value& second = Index(Member(data, "StreamCapabilityList"), 1);
  const Json::Value& list = Member(second, "ResolutionCapabilityList");
  const auto count = static_cast<std::size_t>(std::max(0, Int32OrZero(Member(second, "ResolutionNum"))));
  for (std::size_t k = 0; k < count && list.isArray() && k < list.size() && sizes.size() < kMaxTextResolutions; ++k)
    sizes.push_back(Size(list[Json::ArrayIndex(k)]));
  return sizes;
}

std::string CapabilityText(const Json::Value& data) {
  std::string text = "nCam=1\n" + Format("StreamTotal=%d\n", kTextStreams);
  std::string tag;  // the ratio tag of the first resolution with a size, for every stream
  for (int n = 0; n < kTextStreams; ++n) {
    const std::vector<std::string> sizes = Resolutions(data, n);
    const std::string list = Join(sizes);
    const int maxFrameRate =
        Int32OrZero(Member(Index(Member(data, "StreamCapabilityList"), Json::ArrayIndex(n)), "MaxFrameRate"));
    text += Format("Stream%02d.CodecType=H265,H264,MJPEG\n", n);
    text += Format("Stream%02d.ResolutionType=", n) + list + "\n";
    for (const std::string& size : sizes) text += Format("Stream%02d.%s=%s\n", n, size.c_str(), size.c_str());
    for (const char* codec : kCodecs) {
      text += Format("Stream%02d.%s.Resolution=", n, codec) + list + "\n";
      for (const std::string& size : sizes)
        if (tag.empty()) tag = webapi::AspectRatioTag(size);
    }
    for (const char* codec : kCodecs) {
      text += Format("Stream%02d.%s.Resolution.Ratio=%s\n", n, codec, tag.c_str());
      text += Format("Stream%02d.%s.Resolution.Ratio.%s=", n, codec, tag.c_str()) + list + "\n";
    }
    for (const std::string& size : sizes) {
      text += Format("Stream%02d.All.%s.FPS=", n, size.c_str());
      text += webapi::FrameRatesDownFrom(maxFrameRate) + "\n";
    }
    text += Format("Stream%02d.GOP=5,250\n", n);
    for (const char* codec : kCodecs)
      text += Format(std::strcmp(codec, "MJPEG") == 0 ? "Stream%02d.RateControl.%s=VBR\n"
                                                      : "Stream%02d.RateControl.%s=VBR,CBR,SmartStreaming\n",
                     n, codec);
    for (const char* codec : kCodecs) {
      text += Format("VBR.%s.Bitrate=128,16384\n", codec);
      for (const std::string& size : sizes)
        text += Format("VBR.%s.Bitrate.Default.%s=128,16384\n", codec, size.c_str());
    }
    text += Format("CBR.FPS.LAYER=%d\n", sizes.empty() ? kDefaultFrameRateLayer : maxFrameRate);
    for (const std::string& size : sizes) {
      text += Format("CBR.%s.%d.Bitrate=128,16384\n", size.c_str(), maxFrameRate);
      text += Format("CBR.%s_CUSTOMIZED.Bitrate=128,16384\n", size.c_str());
    }
  }
  return text;
}

// Camera codes and the settings block's, both ways.
std::int32_t CodecOf(std::int32_t encodeFormat) {
  // Format 1 becomes codec 0 and format 2 becomes codec 1; every other number is taken as MJPEG.
  return encodeFormat == 1 ? kH264 : encodeFormat == 2 ? kH265 : kMjpeg;
}
// Undoes CodecOf for codecs 0, 1 and 2, giving 1, 2 and 0. A codec outside that range is sent as
// H264.
std::int32_t EncodeFormatOf(std::int32_t codec) { return codec == kH265 ? 2 : codec == kMjpeg ? 0 : 1; }
// Camera quality 1..10 (1 best) against the block's 1..5.
std::int32_t QualityOf(std::int32_t imageQuality) { return 5 - (imageQuality - 1) / 2; }
// Two camera steps share one block step because of the integer division above: 1 and 2 read as 5,
// 9 and 10 read as 1. Writing back picks the better of the pair, so 5 becomes 1 and 1 becomes 9; a
// camera value of 10 therefore returns as 9.
std::int32_t ImageQualityOf(std::int32_t quality) { return 11 - 2 * quality; }

void ReadEntry(const Json::Value& encode, VendorStreamEntry& entry) {
  entry.codec = CodecOf(Int32OrZero(Member(encode, "EncodeFormat")));
  entry.width = Int32OrZero(Member(Member(encode, "Resolution"), "Width"));
  entry.height = Int32OrZero(Member(Member(encode, "Resolution"), "Height"));
  entry.gop = Int32OrZero(Member(encode, "IFrameInterval"));
  // Smart encoding is tested first because it overrides the bitrate type: with SmartEncodeMode 1
  // the value of BitRateType no longer matters.
  if (Int32OrZero(Member(encode, "SmartEncodeMode")) == 1)
    entry.rateControl = kSmart;
  else
    entry.rateControl = Int32OrZero(Member(encode, "BitRateType")) == 1 ? kVbr : kCbr;
  // The quality is filled in for variable bitrate alone; in the other modes the entry keeps the
  // value it had.
  if (entry.rateControl == kVbr) entry.quality = QualityOf(Int32OrZero(Member(encode, "ImageQuality")));
  const std::int32_t frameRate = Int32OrZero(Member(encode, "FrameRate"));
  const std::int32_t bitRate = Int32OrZero(Member(encode, "BitRate"));
  // The camera has one frame rate and one bitrate, while the entry has a pair per rate-control
  // mode. Filling all three pairs means a caller who then switches the mode still sends the
  // camera's present numbers.
  entry.rc1FrameRate = entry.rc2FrameRate = entry.rc3FrameRate = frameRate;
  entry.rc1Bitrate = entry.rc2Bitrate = entry.rc3Bitrate = bitRate;
}

// Writes one entry into the camera's stream element; true when its resolution changed. frameRate
// gets the largest frame rate written so far.
bool WriteEntry(VendorStreamEntry& entry, Json::Value& stream, std::uint32_t& frameRate) {
  // A non-const lookup, so the edits land in the caller's document and a missing element is
  // created. The stream must be a JSON object, which SetVideoSetting checks before the call.
  Json::Value& encode = stream["VideoEncodeInfo"];
  encode["EncodeFormat"] = EncodeFormatOf(entry.codec);
  // These values are stored in the caller's entry as well, so after the call the block shows what
  // was sent for MJPEG and not what was asked for.
  if (entry.codec == kMjpeg) {
    entry.rateControl = kCbr;
    entry.rc2FrameRate = kMjpegFrameRate;
  }
  bool resized = false;
  const Json::Value& resolution = Member(encode, "Resolution");
  // Zero means "leave as it is" in this function, here and for GOP, quality, frame rate and
  // bitrate. A size is written only when both sides are set and at least one differs from the
  // camera's.
  if (entry.width != 0 && entry.height != 0 &&
      (entry.width != Int32OrZero(Member(resolution, "Width")) ||
       entry.height != Int32OrZero(Member(resolution, "Height")))) {
    encode["Resolution"]["Width"] = entry.width;
    encode["Resolution"]["Height"] = entry.height;
    resized = true;
  }
  if (entry.gop != 0) encode["IFrameInterval"] = entry.gop;
  std::int32_t rate = 0, bits = 0;
  if (entry.rateControl == kVbr) {
    encode["BitRateType"] = 1;
    encode["SmartEncodeMode"] = 0;
    rate = entry.rc1FrameRate;
    bits = entry.rc1Bitrate;
    if (entry.quality != 0) encode["ImageQuality"] = ImageQualityOf(entry.quality);
  } else if (entry.rateControl == kSmart) {
    // BitRateType is left as the camera reported it, since smart encoding takes precedence over it
    // when read back.
    encode["SmartEncodeMode"] = 1;
    rate = entry.rc3FrameRate;
    bits = entry.rc3Bitrate;
  } else {
    encode["BitRateType"] = 0;
    encode["SmartEncodeMode"] = 0;
    rate = entry.rc2FrameRate;
    bits = entry.rc2Bitrate;
  }
  if (rate != 0) {
    encode["FrameRate"] = rate;
    // Accumulates over the calls for all streams: rates of 25 and 15 leave 25. A rate of zero is
    // neither sent nor counted.
    frameRate = std::max(frameRate, static_cast<std::uint32_t>(rate));
  }
  if (bits != 0) encode["BitRate"] = bits;
  return resized;
}

}  // namespace

void UniviewCGI::SetConnection(const std::string& host, int port, const std::string& user,
                               const std::string& password) {
  connection_.SetConnection(host, port, user, password);
}

// Uses the login passed in, not the stored connection; Request is the caller that supplies the
// stored one.
bool UniviewCGI::SendHttpRequest(const std::string& url, const std::string& verb, const std::string& user,
                                 const std::string& password, const void* body, std::uint32_t bodyLength,
                                 std::unique_ptr<char[]>& reply, std::uint32_t& replySize, const std::string& extra,
                                 std::string& replyHeaders, const std::string& extra2) {
  return client_.SendHttpRequest(url, verb, user, password, body, bodyLength, reply, replySize, extra, replyHeaders,
                                 extra2);
}

bool UniviewCGI::Request(const char* format, int channel, const char* verb, const std::string& body,
                         std::uint32_t capacity, std::string& reply) {
  const std::string url = Format(format, connection_.host.c_str(), connection_.port, channel);
  auto buffer = std::make_unique<char[]>(capacity);
  // Goes in as the buffer's capacity and comes back as the length of the reply. The buffer is
  // handed over by reference too, so the client can replace it with a larger one.
  std::uint32_t size = capacity;
  std::string headers;
  const bool ok =
      SendHttpRequest(url, verb, connection_.user, connection_.password, body.empty() ? nullptr : body.data(),
                      std::uint32_t(body.size()), buffer, size, {}, headers, {});
  // The reply is copied even when the exchange failed, so a caller may still look at the text; the
  // return value alone tells whether it succeeded.
  reply.assign(buffer.get(), size);
  return ok;
}

bool UniviewCGI::CheckChannelDetailInfos() {
  std::string reply;
  Json::Value root;
  if (!Request(kChannelDetailInfos, 0, "GET", {}, kReplyBytes, reply) || !json::Parse(reply, root)) return false;
  const Json::Value& response = Member(root, "Response");
  const Json::Value& text = Member(response, "ResponseString");
  // The type test comes before asString, which throws on an array or object.
  return !response.isNull() && text.isString() && text.asString() == "Succeed";
}

int UniviewCGI::ChannelOf(const VendorVideoSettings& settings) {
  // Selector 1 costs an extra exchange, as the channel detail query runs on each call; any other
  // selector is returned without asking the camera.
  if (settings.selector == 1 && !CheckChannelDetailInfos()) return 0;
  return settings.selector;
}

bool UniviewCGI::CapabilityTextOf(std::string_view reply, std::string& text) {
  Json::Value root;
  if (!json::Parse(reply, root)) return false;
  const Json::Value& data = Member(Member(root, "Response"), "Data");
  if (!IsObject0x(data)) {
    platform::DebugPrintf("[UniviewCGI] GetProfileInfo fail response: %s\n", std::string(reply).c_str());
    return false;
  }
  text = CapabilityText(data);
  return true;
}

bool UniviewCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  if (info == nullptr) return false;
  try {
    std::string reply;
    if (!Request(kCapabilities, static_cast<int>(info->channel), "GET", {}, kReplyBytes, reply)) return false;
    std::string text;
    if (!CapabilityTextOf(reply, text)) return false;
    webapi::HandOverCapabilityText(text, info);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool UniviewCGI::StreamSettingsOf(std::string_view reply, VendorVideoSettings& settings) {
  Json::Value root;
  if (!json::Parse(reply, root)) return false;
  const Json::Value& response = Member(root, "Response");
  const Json::Value& data = Member(response, "Data");
  const Json::Value& streams = Member(data, "VideoStreamInfos");
  if (response.isNull() || !IsObject0x(data) || streams.isNull()) return false;
  settings.streamCount = 0;
  for (Json::ArrayIndex i = 0; streams.isArray() && i < streams.size() && i < kVendorMaxStreams; ++i) {
    const Json::Value& stream = streams[i];
    if (Int32OrZero(Member(stream, "Enabled")) != 1) continue;
    ++settings.streamCount;
    VendorStreamEntry& entry = settings.streams[i];
    ReadEntry(Member(stream, "VideoEncodeInfo"), entry);
    platform::DebugPrintf(
        "[UniviewCGI] GetVideoSetting stream:%d, codec:%d, resolution:%dx%d, fps:%d, ratecontrol:%d, vbr "
        "bitrate:%d, cbr bitrate:%d, quality:%d\n",
        int(i), entry.codec, entry.width, entry.height, entry.rc1FrameRate, entry.rateControl, entry.rc1Bitrate,
        entry.rc2Bitrate, entry.quality);
  }
  return true;
}

bool UniviewCGI::GetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  try {
    std::string reply;
    const bool ok = Request(kDetailInfos, ChannelOf(*settings), "GET", {}, kReplyBytes, reply);
    StreamSettingsOf(reply, *settings);
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

bool UniviewCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  try {
    // Resolved once and reused for every request below, so that all of them address the same
    // channel and the detail query is not repeated.
    const int channel = ChannelOf(*settings);
    std::string reply;
    if (!Request(kDetailInfos, channel, "GET", {}, kReplyBytes, reply)) return false;
    // The count comes from the caller, so it is limited to the entries the block really has; a
    // negative one becomes 0 and edits no encoder settings.
    const int count = std::clamp(settings->streamCount, 0, static_cast<int>(kVendorMaxStreams));
    for (int i = 0; i < count; ++i) {
      const VendorStreamEntry& e = settings->streams[i];
      platform::DebugPrintf(
          "[UniviewCGI] SetVideoSetting stream:%d, codec:%d, resolution:%dx%d, ratecontrol:%d, vbr bitrate:%d, "
          "cbr bitrate:%d, quality:%d\n",
          i, e.codec, e.width, e.height, e.rateControl, e.rc1Bitrate, e.rc2Bitrate, e.quality);
    }
    Json::Value root;
    const bool parsed = json::Parse(reply, root);
    const Json::Value& streams = Member(Member(Member(root, "Response"), "Data"), "VideoStreamInfos");
    if (!parsed || !streams.isArray() || streams.empty()) {
      platform::OutputDebugString("[UniviewCGI] SetVideoSetting Media/Video/Streams/DetailInfos parse fail\n");
      return false;
    }
    // A copy of the Data part alone, because the PUT body is that object without the Response
    // wrapper around it.
    Json::Value document = Member(Member(root, "Response"), "Data");
    Json::Value& edited = document["VideoStreamInfos"];
    bool resized = false;
    std::uint32_t frameRate = 0;
    for (Json::ArrayIndex i = 0; i < edited.size(); ++i) {
      Json::Value& stream = edited[i];
      if (!stream.isObject()) continue;
      if (i < kAlwaysEnabledStreams) stream["Enabled"] = 1;
      // The index test must stand first, as it keeps WriteEntry inside the block's entries. The
      // flag is only ever raised, so an unchanged later stream cannot hide an earlier resize.
      if (static_cast<int>(i) < count && WriteEntry(settings->streams[i], stream, frameRate)) resized = true;
    }
    if (resized) {
      const VendorStreamEntry& main = settings->streams[0];
      std::string modeReply;
      const bool modeOk = Request(kMode, channel, "GET", {}, kReplyBytes, modeReply);
      platform::DebugPrintf("[UniviewCGI] SetVideoSetting ret:%d, Media/Video/Mode\n", modeOk ? 1 : 0);
      Json::Value mode;
      bool change = false;
      if (modeOk && json::Parse(modeReply, mode)) {
        const Json::Value& data = Member(Member(mode, "Response"), "Data");
        const Json::Value& resolution = Member(data, "Resolution");
        if (!resolution.isNull()) {
          const auto width = static_cast<std::uint32_t>(Int32OrZero(Member(resolution, "Width")));
          const auto height = static_cast<std::uint32_t>(Int32OrZero(Member(resolution, "Height")));
          const auto rate = static_cast<std::uint32_t>(Int32OrZero(Member(data, "FrameRate")));
          // The mode needs changing when the main stream no longer fits it or the largest written
          // frame rate differs. With a mode of 1920x1080 at 25, a main stream of 2592x1944 asks
          // for a change; 1280x720 at 25 does not.
          change = static_cast<std::uint32_t>(main.width) > width || static_cast<std::uint32_t>(main.height) > height ||
                   (frameRate > 0 && frameRate != rate);
        }
      }
      if (change) {
        std::string capsReply;
        const bool capsOk = Request(kCapabilities, channel, "GET", {}, kReplyBytes, capsReply);
        platform::DebugPrintf("[UniviewCGI] SetVideoSetting ret:%d, Media/Video/Capabilities\n", capsOk ? 1 : 0);
        Json::Value caps;
        const Json::Value* found = nullptr;
        if (capsOk && json::Parse(capsReply, caps)) {
          const Json::Value& modes = Member(Member(Member(caps, "Response"), "Data"), "VideoModeInfoList");
          // Walks from the last mode to the first and takes the first that covers width, height
          // and frame rate. For 1920x1080 at 25 and the list 2592x1944 at 30, 1920x1080 at 30,
          // 1280x720 at 60, the last fails on size and the middle one is taken. The decrement
          // inside the test keeps the unsigned index from wrapping, and an empty list ends at
          // once.
          for (Json::ArrayIndex k = modes.isArray() ? modes.size() : 0; k-- > 0;) {
            const Json::Value& candidate = modes[k];
            const Json::Value& size = Member(candidate, "Resolution");
            if (Int32OrZero(Member(size, "Width")) >= main.width &&
                Int32OrZero(Member(size, "Height")) >= main.height &&
                static_cast<std::uint32_t>(Int32OrZero(Member(candidate, "FrameRate"))) >= frameRate) {
              // Points into caps, so it is valid only while that document lives and stays
              // unchanged.
              found = &candidate;
              break;
            }
          }
        }
        // Without a covering mode the sensor mode stays as it is and the stream settings are still
        // sent.
        if (found != nullptr) {
          const Json::Value& size = Member(*found, "Resolution");
          const std::string body =
              Format(kModeBody, Int32OrZero(Member(size, "Width")), Int32OrZero(Member(size, "Height")),
                     Int32OrZero(Member(*found, "FrameRate")));
          std::string putReply;
          const bool putOk = Request(kMode, channel, "PUT", body, kReplyBytes, putReply);
          platform::DebugPrintf("[UniviewCGI] SetVideoSetting ret:%d, Media/Video/Mode\n", putOk ? 1 : 0);
        }
      }
    }
    std::string putReply;
    // Sent after the mode change, so a larger stream size reaches the camera once the new mode has
    // been requested. This exchange alone decides the result; a failed mode or capability request
    // above is just logged.
    return Request(kDetailInfos, channel, "PUT", json::Write(document, json::NonAscii::Escaped), kReplyBytes, putReply);
  } catch (const std::exception&) {
    return false;
  }
}

bool UniviewCGI::SetTimeSyncMode() {
  try {
    std::string reply;
    Json::Value root;
    if (!Request(kSyncMode, 0, "PUT", std::string(kSyncModeBody), kTimeModeReplyBytes, reply) ||
        !json::Parse(reply, root))
      return false;
    // Compared as a JSON value, type included: a missing code is null and does not equal 0,
    // whereas reading it through Int32OrZero would make it look like success.
    return Member(Member(root, "Response"), "StatusCode") == Json::Value(0);
  } catch (const std::exception&) {
    return false;
  }
}
