#include "webapi/MilesightCGI.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "httpauth/HttpEncoding.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "webapi/AESCipher.h"
#include "webapi/AdapterKeys.h"
#include "webapi/AdapterRequest.h"
#include "webapi/JsonValue.h"

using webapi::Format;
namespace json = webapi::json;

namespace {

// The longest first password the camera takes.
constexpr std::size_t kMaxActivationPassword = 32;
// The AES-256 key: the key text followed by zero bytes.
constexpr std::size_t kActivationKeyBytes = 32;
// AES works on blocks of this many bytes; the password is padded to whole blocks (PKCS#7).
constexpr std::size_t kAesBlock = 16;
// The camera's capability reply describes these two streams.
constexpr int kCapabilityStreams = 2;
// The GOP range of every stream.
constexpr const char* kGopRange = "1,120";
// Bitrates (kbit/s) offered for the main and the sub stream.
constexpr const char* kMainBitrates =
    "16,32,64,128,256,512,640,768,1024,1536,2048,3072,4096,5120,6144,7168,8192,10240,"
    "12288,14336,16384";
constexpr const char* kSubBitrates = "16,32,64,128,256,384,512,640,768,1024,1536,2048";

// Names the members wanted in the reply. Every name in kMainFields and kSubFields, and the
// switches and qualities ConfigurationOf reads, must appear here.
constexpr const char* kSettingsQuery =
    "/ipc_config?JSON&maincodec&maincodecres&framerate1&bitrate1&ratecontrol1&smartstreamswitch&smartstreamlevel"
    "&ipratio1&h264priprofile&jpegpriquality&pristreamh&pristreamw&vbrpriquality&enablesubstream&subcodec&subcodecres"
    "&framerate2&bitrate2&ratecontrol2&subsmartstream&subsmartlevel&ipratio2&h264secprofile&jpegsecquality"
    "&substreamh&substreamw&vbrsecquality";
// The path already holds its question mark and first parameter, so each piece added by
// StreamParameters starts with an ampersand.
constexpr const char* kSetVideoPath = "/cgi-bin/operator/operator.cgi?action=set.video.general";

// The camera's codec names and the names of their members in the capability reply.
struct CodecName {
  const char* text;
  const char* member;
};
// The order matters: AppendStream takes the first two entries for every stream and the third only
// when the reply has it.
constexpr std::array<CodecName, 3> kCodecs = {{{"H264", "h264"}, {"H265", "h265"}, {"MJPEG", "mjpeg"}}};

// The camera's numbers are any 32-bit values: the multiples are taken 64 bits wide.
std::string RatioTag(int width, int height) {
  const std::int64_t wide = width;
  const std::int64_t high = height;
  if (wide == high) return "1_1";
  if (wide == 2 * high) return "2_1";
  if (wide == 4 * high) return "4_1";
  return "16_9";
}

struct Size {
  std::string text;  // "WxH"
  int frameRate = 0;
};

// Reads one codec's sizes; a missing codec or list gives an empty result. A given ratio is
// overwritten by each entry, so the last size decides it, and an empty list leaves it as it was.
std::vector<Size> SizesOf(const Json::Value& codec, std::string* ratio) {
  std::vector<Size> sizes;
  const Json::Value& list = json::Member(codec, "resolution");
  for (Json::ArrayIndex i = 0; i < json::Size(list); ++i) {
    const Json::Value& entry = json::Index(list, i);
    const int width = json::Int(json::Member(entry, "width"));
    const int height = json::Int(json::Member(entry, "height"));
    sizes.push_back({Format("%dx%d", width, height), json::Int(json::Member(entry, "frame_rate"))});
    if (ratio != nullptr) *ratio = RatioTag(width, height);
  }
  return sizes;
}

std::vector<std::string> Texts(const std::vector<Size>& sizes) {
  std::vector<std::string> texts;
  for (const auto& s : sizes) texts.push_back(s.text);
  return texts;
}

// Adds one stream's capability lines. The H.264 sizes also serve as the stream's general size list
// and supply the frame rates. The ratio is passed by reference and keeps its value from stream to
// stream.
void AppendStream(std::string& text, int index, const Json::Value& stream, std::string& ratio) {
  const std::string prefix = Format("Stream%02d.", index);
  // H.264 and H.265 are listed without looking at the reply, MJPEG only when the stream has that
  // member. The pointers refer to the constant table, so they stay valid.
  std::vector<const CodecName*> codecs = {&kCodecs[0], &kCodecs[1]};
  if (!json::Member(stream, "mjpeg").isNull()) codecs.push_back(&kCodecs[2]);
  text += prefix + (codecs.size() == 3 ? "CodecType=H264,H265,MJPEG\n" : "CodecType=H264,H265\n");
  const std::vector<Size> h264 = SizesOf(json::Member(stream, "h264"), nullptr);
  text += prefix + "ResolutionType=" + webapi::JoinComma(Texts(h264)) + "\n";
  for (const auto& s : h264) text += prefix + s.text + "=" + s.text + "\n";
  std::vector<std::vector<std::string>> sizesOf;
  for (const CodecName* codec : codecs) {
    // sizesOf grows in step with codecs, so the same index finds a codec and its sizes in the
    // loops below.
    sizesOf.push_back(Texts(SizesOf(json::Member(stream, codec->member), &ratio)));
    text += prefix + codec->text + ".Resolution=" + webapi::JoinComma(sizesOf.back()) + "\n";
  }
  // A second loop is needed because the ratio is settled only after all codecs are read; every
  // codec of the stream then gets the same one, taken from the last size seen.
  for (std::size_t c = 0; c < codecs.size(); ++c) {
    text += prefix + codecs[c]->text + ".Resolution.Ratio=" + ratio + "\n";
    text += prefix + codecs[c]->text + ".Resolution.Ratio." + ratio + "=" + webapi::JoinComma(sizesOf[c]) + "\n";
  }
  for (const auto& s : h264) {
    // Each size has its own top frame rate in the reply, and the list of rates offered is derived
    // from it.
    text += prefix + "All." + s.text + ".FPS=" + webapi::FrameRatesDownFrom(s.frameRate) + "\n";
  }
  text += prefix + "GOP=" + kGopRange + "\n";
  for (const CodecName* codec : codecs) text += prefix + "RateControl." + codec->text + "=VBR,CBR,SmartStreaming\n";
  const char* bitrates = index == 0 ? kMainBitrates : kSubBitrates;
  for (const char* mode : {"VBR.", "CBR."}) {
    for (std::size_t c = 0; c < codecs.size(); ++c)
      for (const auto& size : sizesOf[c])
        text += mode + std::string(codecs[c]->text) + "." + size + ".Bitrate=" + bitrates + "\n";
  }
}

// A member of the configuration reply as text: the camera sends strings; a number is taken as its
// decimal text, any other type as empty.
std::string Field(const Json::Value& config, const char* key) {
  // Callers compare the result with texts such as "1", so a camera that sends the number 1 is
  // treated like one that sends the string.
  const Json::Value& value = json::Member(config, key);
  if (value.isString()) return json::Text(value);
  if (json::IsInteger(value)) return std::to_string(json::Int(value));
  return {};
}

int FieldNumber(const Json::Value& config, const char* key) { return webapi::ReplyNumber(Field(config, key)); }

// The member names of one stream of the configuration reply.
struct StreamFields {
  const char* codec;
  const char* width;
  const char* height;
  const char* gop;
  const char* frameRate;
  const char* bitrate;
  const char* smart;
  const char* rateControl;
};
// The values are matched to StreamFields by position, so a member added or moved there must be
// moved in both tables; a mix-up would still compile.
constexpr StreamFields kMainFields = {"maincodec",  "pristreamw", "pristreamh",        "ipratio1",
                                      "framerate1", "bitrate1",   "smartstreamswitch", "ratecontrol1"};
constexpr StreamFields kSubFields = {"subcodec",   "substreamw", "substreamh",     "ipratio2",
                                     "framerate2", "bitrate2",   "subsmartstream", "ratecontrol2"};

// Fills one entry from the members named in f. Only the frame rate and bitrate of the mode in
// force are stored, and quality only for variable bitrate; the other modes' fields keep what the
// caller's block held.
void ReadStream(const Json::Value& config, const StreamFields& f, int quality, VendorStreamEntry& entry) {
  const std::string codec = Field(config, f.codec);
  entry.codec = codec == "1" ? kVendorCodecMjpeg : codec == "3" ? kVendorCodecH265 : kVendorCodecH264;
  entry.width = FieldNumber(config, f.width);
  entry.height = FieldNumber(config, f.height);
  entry.gop = FieldNumber(config, f.gop);
  // The camera counts its frame rates from 0.
  const int frameRate = FieldNumber(config, f.frameRate) + 1;
  const int bitrate = FieldNumber(config, f.bitrate);
  // Smart streaming is tested first, so a stream with it switched on is reported as mode 3
  // whatever its rate-control member says.
  if (Field(config, f.smart) == "1") {
    entry.rateControl = 3;
    entry.rc3FrameRate = frameRate;
    entry.rc3Bitrate = bitrate;
  } else if (Field(config, f.rateControl) == "1") {
    entry.rateControl = 1;
    entry.rc1FrameRate = frameRate;
    entry.rc1Bitrate = bitrate;
    entry.quality = quality;
  } else {
    // Anything but "1" counts as constant bitrate, a missing member included.
    entry.rateControl = 2;
    entry.rc2FrameRate = frameRate;
    entry.rc2Bitrate = bitrate;
  }
}

// Builds one stream's part of the write request, with i counted from 0. Zero values are left out,
// so nothing is sent for them. Stream 0 with H.264, no size, mode 2, 25 fps, GOP 50 and bitrate
// 4096 gives codec_0=0, framerate_0=25, gop_0=50, ratecontrol_mode_0=0, smart_stream_enable_0=0
// and targetbitrate_0=4096, each name prefixed with media_profile_.
std::string StreamParameters(int i, const VendorStreamEntry& e) {
  std::string p = Format("&media_profile_codec_%d=%d", i,
                         e.codec == kVendorCodecH265    ? 3
                         : e.codec == kVendorCodecMjpeg ? 2
                                                        : 0);
  // Width and height go together or not at all; a lone width would leave the camera with half a
  // resolution.
  if (e.width != 0 && e.height != 0)
    p += Format("&media_profile_resolution_width_%d=%d&media_profile_resolution_height_%d=%d", i, e.width, i, e.height);
  const int frameRate = e.rateControl == 1   ? e.rc1FrameRate
                        : e.rateControl == 2 ? e.rc2FrameRate
                        : e.rateControl == 3 ? e.rc3FrameRate
                                             : 0;
  if (frameRate != 0) p += Format("&media_profile_framerate_%d=%d", i, frameRate);
  if (e.gop != 0) p += Format("&media_profile_gop_%d=%d", i, e.gop);
  if (e.rateControl == 1) {
    // Both plain modes also send the smart-stream switch as 0, because setting the rate-control
    // mode does not by itself clear that separate parameter in the request.
    p += Format("&media_profile_ratecontrol_mode_%d=1&media_profile_smart_stream_enable_%d=0", i, i);
    // The block's scale runs the other way from the camera's: 5 is sent as 0, 3 and 4 as 1, and 1
    // or 2 as 2. ConfigurationOf maps 0, 1 and 2 back to 5, 3 and 1, so a 4 reads back as 3.
    p += Format("&media_profile_vbr_quality_%d=%d", i, e.quality == 5 ? 0 : e.quality < 3 ? 2 : 1);
    if (e.rc1Bitrate != 0) p += Format("&media_profile_ratecontrol_targetbitrate_%d=%d", i, e.rc1Bitrate);
  } else if (e.rateControl == 2) {
    p += Format("&media_profile_ratecontrol_mode_%d=0&media_profile_smart_stream_enable_%d=0", i, i);
    if (e.rc2Bitrate != 0) p += Format("&media_profile_ratecontrol_targetbitrate_%d=%d", i, e.rc2Bitrate);
  } else if (e.rateControl == 3) {
    p += Format("&media_profile_smart_stream_enable_%d=1", i);
  }
  return p;
}

// Tag of the adapter's own diagnostic lines.
constexpr const char* kTag = "[MilesightCGI] ";
// The camera answers an operator write it refuses with a text that begins with this word (and
// status 200), one it took with "OK".
constexpr const char* kRefusedWord = "Error";

// A write is done when the camera answered 200 and its reply does not refuse it; a reply that
// gives no verdict leaves the answer to the HTTP status.
bool Written(const webapi::AdapterReply& reply, const char* operation) {
  return webapi::WrittenUnlessRefused(reply, kRefusedWord, kTag, operation);
}

}  // namespace

void MilesightCGI::SetConnection(const std::string& host, int port, const std::string& user,
                                 const std::string& password) {
  connection_.SetConnection(host, port, user, password);
}

// Encrypts the new password with AES-256 in CBC mode and sends it together with the text the key
// was made from. The randomkey parameter and the key must come from the same keyText, so the tick
// count is read once and reused.
bool MilesightCGI::ActivateDevice(const std::string& newPassword) {
  try {
    // Checked before anything is encrypted or sent; the count is in bytes, not characters.
    if (newPassword.size() > kMaxActivationPassword) return false;
    const webapi::AdapterKeys keys = webapi::Keys();
    // The key: the prefix and the tick count (printed as a signed number), then zero bytes.
    const std::string keyText =
        (keys.milesightKeyPrefix + std::to_string(static_cast<std::int32_t>(platform::GetTickCount())))
            .substr(0, kActivationKeyBytes);
    std::array<std::uint8_t, kActivationKeyBytes> key{};
    // keyText was cut to 32 bytes above, so the copy fits; the array starts zeroed, which supplies
    // the trailing zero bytes of a shorter text.
    std::memcpy(key.data(), keyText.data(), keyText.size());
    std::array<std::uint8_t, webapi::AESCipher::kIvBytes> iv{};
    // The smaller of the two sizes is copied: a longer text is cut and a shorter one leaves zero
    // bytes at the end.
    std::memcpy(iv.data(), keys.milesightIv.data(), std::min(keys.milesightIv.size(), iv.size()));

    // The pad length runs from 1 to 16 and is also the value of each pad byte. Ten bytes get six
    // bytes of value 6; a password of exactly 16 bytes gets a whole extra block, without which the
    // receiver could not tell padding from text.
    const std::size_t pad = kAesBlock - newPassword.size() % kAesBlock;
    std::vector<std::uint8_t> padded(newPassword.begin(), newPassword.end());
    padded.insert(padded.end(), pad, static_cast<std::uint8_t>(pad));
    const webapi::AESCipher cipher(webapi::AESCipher::kAes256);
    const std::vector<std::uint8_t> encrypted = cipher.EncryptCBC(padded, key, iv);
    // The padded password and the key bytes are overwritten once the cipher text exists; moving
    // this above EncryptCBC would encrypt zeros.
    std::fill(padded.begin(), padded.end(), 0);
    key.fill(0);

    const std::string path = "/camera-cgi/activedevice.cgi?randomkey=" + keyText +
                             "&encrypt_password=" + webapi::Base64Encode(encrypted.data(), encrypted.size());
    // Sent with Credentials::None, unlike the two other direct requests here, since this call is
    // what gives the camera its first password.
    return webapi::SendAdapterRequest(client_, connection_, "GET", path, {}, webapi::Credentials::None).ok;
  } catch (...) {
    return false;
  }
}

bool MilesightCGI::SetImageOrientation(std::int32_t code) {
  try {
    const int rotation = code == 2 ? 1 : code == 4 ? 2 : code == 5 ? 3 : 0;
    return Written(
        webapi::SendAdapterRequest(
            client_, connection_, "GET",
            Format("/cgi-bin/operator/operator.cgi?action=set.camera.setting&imaging_settings_image_rotation=%d",
                   rotation)),
        "SetImageOrientation");
  } catch (...) {
    return false;
  }
}

bool MilesightCGI::CapabilityTextOf(std::string_view reply, std::string& text) {
  Json::Value root;
  if (!json::Parse(reply, root)) return false;
  text = "nCam=1\n" + Format("StreamTotal=%d\n", kCapabilityStreams);
  std::string ratio = "16_9";
  // A stream missing from the reply reads as null and still gets its lines, with empty size lists.
  // It then shows the ratio left by the stream before it, or the starting 16_9.
  for (int s = 0; s < kCapabilityStreams; ++s) AppendStream(text, s, json::Member(root, Format("stream_%d", s)), ratio);
  return true;
}

bool MilesightCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  return webapi::FetchCapabilityText(client_, connection_, "POST",
                                     "/cgi-bin/operator/operator.cgi?action=get.video.framerate", &CapabilityTextOf,
                                     kTag, info);
}

bool MilesightCGI::ConfigurationOf(std::string_view reply, VendorVideoSettings& settings) {
  Json::Value root;
  if (!json::Parse(reply, root)) return false;
  // The settings are in the first element of the config_par array. A reply without it gives null
  // here, which the next check turns into false before the block is touched.
  const Json::Value& config = json::Index(json::Member(root, "config_par"), 0);
  if (!config.isObject()) return false;
  // The sub stream counts only when its switch reads "1"; otherwise the second entry keeps its old
  // contents, and streamCount tells the caller not to use it.
  settings.streamCount = Field(config, "enablesubstream") == "1" ? 2 : 1;
  const int mainQuality = FieldNumber(config, "vbrpriquality");
  ReadStream(config, kMainFields, mainQuality == 0 ? 5 : mainQuality == 1 ? 3 : 1, settings.streams[0]);
  if (settings.streamCount == 2) {
    const std::string subQuality = Field(config, "vbrsecquality");
    // The sub stream's quality is compared as text, so a missing or unknown value becomes the
    // middle quality 3. For the main stream an unknown number such as 7 becomes 1.
    ReadStream(config, kSubFields, subQuality == "0" ? 5 : subQuality == "2" ? 1 : 3, settings.streams[1]);
  }
  return true;
}

bool MilesightCGI::GetVideoSetting(VendorVideoSettings* settings) {
  return webapi::FetchSettings(client_, connection_, "POST", kSettingsQuery, &ConfigurationOf, kTag, settings);
}

bool MilesightCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr || settings->streamCount <= 0) return false;
  try {
    std::string parameters;
    const int count = std::min(settings->streamCount, kVendorMaxStreams);
    for (int i = 0; i < count; ++i) parameters += StreamParameters(i, settings->streams[i]);
    return Written(webapi::SendAdapterRequest(client_, connection_, "GET", kSetVideoPath + parameters),
                   "SetVideoSetting");
  } catch (...) {
    return false;
  }
}
