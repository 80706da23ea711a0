#include "webapi/TVTCGI.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "httpauth/HttpEncoding.h"
#include "httpauth/MD5.h"
#include "platform/DebugOutput.h"
#include "webapi/AESECB.h"
#include "webapi/AdapterKeys.h"
#include "webapi/AdapterRequest.h"
#include "webapi/XmlDom.h"

using webapi::Format;
using webapi::XmlDocument;
using webapi::XmlNode;

namespace {

// The longest first password the camera takes: it must fit one AES block.
constexpr std::size_t kMaxActivationPassword = 16;
// The activation key is AES-128.
constexpr std::size_t kActivationKeyBytes = 16;
// AES-128's expanded key.
constexpr std::size_t kExpandedKeyBytes = 176;
// The GOP range every TVT stream offers.
constexpr const char* kGopRange = "5,250";
// Content type of a settings document written back.
constexpr const char* kXmlContentHeader = "Content-Type: application/xml; charset=utf-8\r\n";
// The declarations the camera expects: the image-setting documents put "?>" right after the
// encoding, the activation and cruise documents after one blank.
constexpr const char* kImageDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr const char* kSpacedDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
// The element of a mirror or flip switch that reads off with its factory default.
constexpr const char* kSwitchOffTemplate = "<%s type=\"boolean\" default=\"false\">false</%s>";

// The five bitrates (kbit/s) offered per size and codec.
struct BitrateRow {
  // Compared as text with the camera's own size names, so the spelling must match exactly, with a
  // small x and no blanks.
  std::vector<std::string_view> sizes;
  const char* h265;
  const char* h264;
  const char* mjpeg;  // null: no MJPEG line for these sizes
};

// Built once, on the first call, and kept until the program ends, so the pointers that RowOf hands
// out stay valid.
const std::array<BitrateRow, 6>& BitrateRows() {
  static const std::array<BitrateRow, 6> rows = {{
      {{"2592x1944", "2590x1944", "2592x1520", "2560x1440"},
       "1536,2048,3072,5120,7168",
       "2048,3072,4096,6144,8192",
       nullptr},
      {{"2304x1296"}, "1024,1536,2048,4096,6144", "1024,1536,2048,4096,6144", nullptr},
      {{"1920x1080"}, "768,1024,1536,3072,4096", "1024,2048,3072,4096,6144", nullptr},
      {{"1280x720"}, "256,512,1024,1536,2048", "512,1024,1536,2048,4096", "2048,4096,6144,7168,8192"},
      {{"704x480", "640x480", "640x360"}, "128,256,512,768,1024", "256,512,768,1024,2048", "1536,2048,4096,6144,8192"},
      {{"352x240", "480x240"}, "64,128,256,512,768", "128,256,512,768,1024", "768,1024,2048,3072,4096"},
  }};
  return rows;
}

// Null for a size that no row lists; the capability text then has no bitrate line for it.
const BitrateRow* RowOf(std::string_view size) {
  for (const auto& row : BitrateRows())
    if (std::find(row.sizes.begin(), row.sizes.end(), size) != row.sizes.end()) return &row;
  return nullptr;
}

std::string Lower(std::string text) {
  // The detour through unsigned char is needed because tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

int Number(const std::string& text) { return webapi::ReplyNumber(text); }

// Quality words of the camera for the codes 1 (best) to 5.
constexpr std::array<const char*, 5> kQualityWords = {"highest", "higher", "medium", "lower", "lowest"};

// sizes and maxFrameRates run in parallel: entry k of one belongs to entry k of the other, and
// AppendStream relies on that.
struct StreamCaps {
  std::vector<std::string> codecs;  // without the smart-stream variants
  bool smart = false;               // h264plus or h265plus offered
  std::vector<std::string> sizes;
  std::vector<int> maxFrameRates;  // one per size
};

StreamCaps ReadStreamCaps(const XmlNode& stream) {
  StreamCaps caps;
  const XmlNode codecs = stream.Child("encodeTypeCaps");
  for (std::size_t i = 0; i < codecs.ChildCount(); ++i) {
    const std::string name = codecs.ChildAt(i).Text();
    if (name.empty()) continue;
    // The plus variants are not codecs of their own in the capability text. They only set the flag
    // that later adds SmartStreaming to the rate control line.
    if (name == "h264plus" || name == "h265plus") {
      caps.smart = true;
    } else {
      caps.codecs.push_back(name);
    }
  }
  const XmlNode sizes = stream.Child("resolutionCaps");
  for (std::size_t i = 0; i < sizes.ChildCount(); ++i) {
    const XmlNode size = sizes.ChildAt(i);
    // An empty size is skipped before either list grows, which keeps the two lists the same
    // length.
    if (size.Text().empty()) continue;
    caps.sizes.push_back(size.Text());
    caps.maxFrameRates.push_back(Number(size.Attribute("maxFrameRate")));
  }
  return caps;
}

// Appends one stream's block of lines to text. Index 0 gives the prefix "Stream00."; a size
// "1280x720" gives "Stream00.1280x720=1280x720" and, for each codec, a place in its resolution
// list.
void AppendStream(std::string& text, int index, const StreamCaps& caps) {
  const std::string prefix = Format("Stream%02d.", index);
  const std::string sizes = webapi::JoinComma(caps.sizes);
  text += prefix + "CodecType=" + webapi::JoinComma(caps.codecs) + "\n";
  text += prefix + "ResolutionType=" + sizes + "\n";
  for (const auto& size : caps.sizes) text += prefix + size + "=" + size + "\n";
  for (const auto& codec : caps.codecs) text += prefix + codec + ".Resolution=" + sizes + "\n";
  for (const auto& codec : caps.codecs) {
    // Every size is listed under the 16_9 ratio, whatever its real proportions, so 640x480 appears
    // there too.
    text += prefix + codec + ".Resolution.Ratio=16_9\n";
    text += prefix + codec + ".Resolution.Ratio.16_9=" + sizes + "\n";
  }
  for (std::size_t k = 0; k < caps.sizes.size(); ++k) {
    text += prefix + "All." + caps.sizes[k] + ".FPS=" + webapi::FrameRatesDownFrom(caps.maxFrameRates[k]) + "\n";
  }
  text += prefix + "GOP=" + kGopRange + "\n";
  for (const auto& codec : caps.codecs) {
    const bool h265 = codec == "h265";
    if (h265 || codec == "h264") {
      // One plus variant is enough to offer SmartStreaming for both h264 and h265, since the flag
      // does not remember which of them was seen.
      text += prefix + "RateControl." + codec + (caps.smart ? "=VBR,CBR,SmartStreaming\n" : "=VBR,CBR\n");
      for (const auto& size : caps.sizes) {
        const BitrateRow* row = RowOf(size);
        if (row == nullptr) continue;
        const char* rates = h265 ? row->h265 : row->h264;
        // The rates depend on codec and size alone, so these lines carry no stream prefix, and CBR
        // and VBR get the same five values. For h265 at 1280x720 that is
        // "CBR.h265.1280x720.Bitrate = 256,512,1024,1536,2048".
        text += "CBR." + codec + "." + size + ".Bitrate = " + rates + "\n";
        text += "VBR." + codec + "." + size + ".Bitrate = " + rates + "\n";
      }
    } else if (codec == "mjpeg") {
      text += prefix + "RateControl." + codec + "=VBR\n";
      for (const auto& size : caps.sizes) {
        const BitrateRow* row = RowOf(size);
        if (row != nullptr && row->mjpeg != nullptr)
          text += "VBR." + codec + "." + size + ".Bitrate = " + row->mjpeg + "\n";
      }
    }
  }
}

// Tag of the adapter's own diagnostic lines.
constexpr const char* kTag = "[TVTCGI] ";

// Reads an error-free reply into a document; logs the failure of one that does not parse.
bool ParseReply(XmlDocument& document, const webapi::AdapterReply& reply, const char* operation) {
  // The logging call runs only when parsing failed, and its answer then becomes the result.
  return document.Parse(reply.body) || webapi::LogUnreadableReply(kTag, operation);
}

// What a reply says of the request it answers. The camera answers a command with a `config`
// element whose `status` attribute reads "success" or names the failure ("failed", with an
// `errorCode`), and answers that with status 200 as well.
enum class Verdict {
  Success,  // status "success": the camera did it
  Refused,  // another status: the camera did not do it
  Silent,   // no status, or no document: the reply tells nothing either way
};

Verdict VerdictOf(const XmlDocument& document) {
  const XmlNode config = document.Document().Child("config");
  if (!config.HasAttribute("status")) return Verdict::Silent;
  return config.Attribute("status") == "success" ? Verdict::Success : Verdict::Refused;
}

// A write is done when the camera answered 200 and its reply does not refuse it; a reply that
// gives no verdict leaves the answer to the HTTP status.
bool Written(const webapi::AdapterReply& reply, const char* operation) {
  if (!reply.ok) return false;
  XmlDocument document;
  if (!document.Parse(reply.body) || VerdictOf(document) != Verdict::Refused) return true;
  return webapi::LogRefusedRequest(kTag, operation, reply.body);
}

XmlNode StreamsOf(const XmlDocument& document) { return document.Document().Child("config").Child("streams"); }

// Caps the camera's stream count at kVendorMaxStreams, because the callers use it as the bound for
// indexing the settings block's streams.
std::size_t StoredStreams(const XmlNode& streams) {
  return std::min<std::size_t>(streams.ChildCount(), kVendorMaxStreams);
}

// Replaces an element's text when the element is there and holds one.
void Replace(const XmlNode& stream, std::string_view name, const std::string& text) {
  // A missing or empty element is left alone, so the document keeps the structure the camera sent
  // and gains no elements.
  XmlNode element = stream.Child(name);
  if (element && element.HasText()) element.SetText(text);
}

// Each rate control mode has its own frame rate field. Any other mode gives 0, which ChangeStream
// takes as "keep the camera's value".
int FrameRateOf(const VendorStreamEntry& entry) {
  switch (entry.rateControl) {
    case 1: return entry.rc1FrameRate;
    case 2: return entry.rc2FrameRate;
    case 3: return entry.rc3FrameRate;
    default: return 0;
  }
}

// Carries one entry of the settings block into the camera's stream element. Zero in size, frame
// rate, GOP or bitrate means not set and leaves the camera's text as it is.
void ChangeStream(const XmlNode& stream, const VendorStreamEntry& entry) {
  const bool smart = entry.rateControl == 3;
  // Smart mode is expressed through the codec name. Smart with a codec other than H.264 or H.265
  // matches no branch, so the encodeType stays unchanged.
  if (smart && entry.codec == kVendorCodecH264) {
    Replace(stream, "encodeType", "h264plus");
  } else if (smart && entry.codec == kVendorCodecH265) {
    Replace(stream, "encodeType", "h265plus");
  } else if (!smart) {
    const char* codec = entry.codec == kVendorCodecH265 ? "h265" : entry.codec == kVendorCodecMjpeg ? "mjpeg" : "h264";
    Replace(stream, "encodeType", codec);
  }
  if (entry.width != 0 && entry.height != 0) Replace(stream, "resolution", Format("%dx%d", entry.width, entry.height));
  const int frameRate = FrameRateOf(entry);
  // Stays 0 unless a frame rate is really written, and then no longer holds back a positive GOP
  // below.
  int written = 0;
  XmlNode frameRateElement = stream.Child("frameRate");
  if (frameRate != 0 && frameRateElement && frameRateElement.HasText()) {
    frameRateElement.SetText(std::to_string(frameRate));
    written = frameRate;
  }
  // A GOP shorter than the frame rate just written is not sent: with 25 frames per second, 20 is
  // left out and 50 is written.
  if (entry.gop != 0 && entry.gop >= written) Replace(stream, "GOP", std::to_string(entry.gop));
  if (entry.rateControl == 1) Replace(stream, "bitRateType", "VBR");
  if (entry.rateControl == 2) Replace(stream, "bitRateType", "CBR");
  // Quality goes out with VBR only, and a bitrate with VBR or CBR. In smart mode the camera's
  // bitrate type, quality and bitrate stay as they were read.
  if (entry.rateControl == 1) {
    if (entry.quality >= 1 && entry.quality <= 5) Replace(stream, "quality", kQualityWords[entry.quality - 1]);
    if (entry.rc1Bitrate != 0) Replace(stream, "maxBitRate", std::to_string(entry.rc1Bitrate));
  } else if (entry.rateControl == 2) {
    if (entry.rc2Bitrate != 0) Replace(stream, "maxBitRate", std::to_string(entry.rc2Bitrate));
  }
}

// The 16-byte activation key, built afresh for each activation from its settings.
std::array<std::uint8_t, kExpandedKeyBytes> ActivationKey() {
  const webapi::AdapterKeys keys = webapi::Keys();
  std::array<std::uint8_t, kExpandedKeyBytes> key{};
  std::string text;
  // The placeholder is replaced by hand, so other percent signs in the pattern stay plain text. A
  // pattern without a placeholder is used as it is.
  const std::size_t at = keys.tvtActivationKeyPattern.find("%s");
  if (at == std::string::npos) {
    text = keys.tvtActivationKeyPattern;
  } else {
    text = keys.tvtActivationKeyPattern.substr(0, at) + keys.tvtActivationKeyText +
           keys.tvtActivationKeyPattern.substr(at + 2);
  }
  // Only the first 16 bytes are filled: a shorter text is followed by zeros, a longer one is cut.
  // The rest of the array is room for the key expansion.
  std::memcpy(key.data(), text.data(), std::min(text.size(), kActivationKeyBytes));
  return key;
}

}  // namespace

void TVTCGI::SetConnection(const std::string& host, int port, const std::string& user, const std::string& password) {
  connection_.SetConnection(host, port, user, password);
}

// Sends the new password in two forms, as an upper-case MD5 in hex and as one AES-encrypted block
// in hex. The request carries no credentials.
bool TVTCGI::ActivateDevice(const std::string& newPassword) {
  try {
    // This check has to precede the copy into block, which holds exactly 16 bytes. An empty
    // password passes it and encrypts a block of zeros.
    if (newPassword.size() > kMaxActivationPassword) return false;
    const webapi::Md5Digest digest = webapi::Md5Of(newPassword);
    std::string md5 = webapi::BytesToHex(digest);
    for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Starts as zeros, so a password of 10 characters is followed by 6 zero bytes before
    // encryption.
    std::array<std::uint8_t, kMaxActivationPassword> block{};
    std::memcpy(block.data(), newPassword.data(), newPassword.size());
    std::array<std::uint8_t, kExpandedKeyBytes> key = ActivationKey();
    webapi::AESECB aes;
    aes.Init();
    const std::size_t expanded = aes.ExpandKey(key, kActivationKeyBytes);
    // Encrypts block in place; the hex text below is taken from the same array. The key array has
    // by now been expanded, and only the part reported by ExpandKey is passed on.
    aes.Encrypt(block, std::span<const std::uint8_t>(key.data(), expanded));
    const std::string encrypted = webapi::BytesToHex(block);
    key.fill(0);

    const std::string body = std::string(kSpacedDeclaration) + "<config version=\"1.0\" xmlns=\"" +
                             webapi::Keys().tvtNamespace +
                             "\"><userPassword><password type=\"string\" encryptType=\"md5\" maxLen=\"63\">"
                             "<![CDATA[" +
                             md5 +
                             "]]></password>"
                             "<onvifPassword type=\"string\" encryptType=\"aes\" maxLen=\"63\">"
                             "<![CDATA[" +
                             encrypted + "]]></onvifPassword></userPassword></config>";
    return webapi::SendAdapterRequest(client_, connection_, "POST", "/ActiveDeviceConfig", body,
                                      webapi::Credentials::None)
        .ok;
  } catch (...) {
    return false;
  }
}

bool TVTCGI::PostImageSetting(const std::string& element) {
  const std::string body =
      std::string(kImageDeclaration) + "<config><image>" + element + "</image><cfgFile>normal</cfgFile></config>";
  return Written(webapi::SendAdapterRequest(client_, connection_, "POST", "/SetImageConfig/1", body),
                 "SetImageOrientation");
}

bool TVTCGI::SetImageOrientation(std::int32_t code) {
  try {
    auto rotation = [this](int angle) {
      return PostImageSetting(Format("<imageRotao type=\"imageRotaoMode\" default=\"0\">%d</imageRotao>", angle));
    };
    if (code < 0) return rotation(0);
    switch (code) {
      case 0: {
        // All three are sent whatever one of them answers; the picture is normal only when the
        // camera took every one.
        const bool mirror = PostImageSetting("<mirrorSwitch>false</mirrorSwitch>");
        const bool flip = PostImageSetting("<flipSwitch>false</flipSwitch>");
        const bool rotated = rotation(0);
        return mirror && flip && rotated;
      }
      case 1: return rotation(90);
      case 2: return rotation(180);
      case 3: return rotation(270);
      case 4:
      case 5: {
        const char* name = code == 4 ? "mirrorSwitch" : "flipSwitch";
        const webapi::AdapterReply current =
            webapi::SendAdapterRequest(client_, connection_, "POST", "/GetImageConfig/1");
        const bool off = current.ok && Has(current.body, Format(kSwitchOffTemplate, name, name));
        return PostImageSetting(Format("<%s>%s</%s>", name, off ? "true" : "false", name));
      }
      default: return false;
    }
  } catch (...) {
    return false;
  }
}

bool TVTCGI::CapabilityTextOf(std::string_view reply, std::string& text) {
  XmlDocument document;
  // Leaves before text is touched, so a reply that does not parse keeps the caller's text
  // unchanged.
  if (!document.Parse(reply)) return false;
  const XmlNode list = document.Document().Child("config").Child("streamList");
  text = "nCam=1\n" + Format("StreamTotal=%zu\n", list.ChildCount());
  for (std::size_t i = 0; i < list.ChildCount(); ++i)
    AppendStream(text, static_cast<int>(i), ReadStreamCaps(list.ChildAt(i)));
  return true;
}

bool TVTCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  // CapabilityTextOf is passed along as the converter from the camera's reply to the text that
  // ends up in info.
  return webapi::FetchCapabilityText(client_, connection_, "POST", "/GetStreamCaps", &CapabilityTextOf, kTag, info);
}

bool TVTCGI::GetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  // Selector 0 asks for "/GetVideoStreamConfig/1". StreamConfigOf is passed along to fill the
  // block from the reply.
  return webapi::FetchSettings(client_, connection_, "POST", Format("/GetVideoStreamConfig/%d", settings->selector + 1),
                               &StreamConfigOf, kTag, settings);
}

// Fills the block's entries from the camera's document. Entries beyond the stream count keep their
// old contents, as do fields for which a stream has no usable element.
bool TVTCGI::StreamConfigOf(std::string_view reply, VendorVideoSettings& settings) {
  XmlDocument document;
  if (!document.Parse(reply)) return false;
  const XmlNode streams = StreamsOf(document);
  const std::size_t count = StoredStreams(streams);
  settings.streamCount = static_cast<int32_t>(count);
  // Carried from one stream to the next when a stream lacks the element.
  int frameRate = 0;
  int quality = 0;
  int maxBitRate = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const XmlNode stream = streams.ChildAt(i);
    VendorStreamEntry& entry = settings.streams[i];
    const std::string encodeType = Lower(stream.Child("encodeType").Text());
    // The plus names are tested first because "h265plus" also contains "h265". The codec field
    // drops the variant; it survives as rate control 3 below. An unknown or missing name reads as
    // H.264.
    if (Has(encodeType, "h264plus")) {
      entry.codec = kVendorCodecH264;
    } else if (Has(encodeType, "h265plus")) {
      entry.codec = kVendorCodecH265;
    } else if (Has(encodeType, "jpg") || Has(encodeType, "jpeg")) {
      entry.codec = kVendorCodecMjpeg;
    } else if (Has(encodeType, "h265")) {
      entry.codec = kVendorCodecH265;
    } else {
      entry.codec = kVendorCodecH264;
    }
    int width = 0;
    int height = 0;
    // Both numbers are needed; with a text such as "1920" the entry keeps the size it had.
    if (std::sscanf(stream.Child("resolution").Text().c_str(), "%dx%d", &width, &height) == 2) {
      entry.width = width;
      entry.height = height;
    }
    entry.gop = Number(stream.Child("GOP").Text());
    // If stream 0 reports 25 and stream 1 has no frameRate element, stream 1 also gets 25.
    if (const XmlNode e = stream.Child("frameRate")) frameRate = Number(e.Text());
    if (const XmlNode e = stream.Child("maxBitRate")) maxBitRate = Number(e.Text());
    if (const XmlNode e = stream.Child("quality")) {
      const std::string word = Lower(e.Text());
      // A word outside the table gives 0; only a missing element lets the previous stream's
      // quality carry over.
      quality = 0;
      for (std::size_t q = 0; q < kQualityWords.size(); ++q)
        if (word == kQualityWords[q]) quality = static_cast<int>(q) + 1;
    }
    const XmlNode type = stream.Child("bitRateType");
    // Without a bitrate type the rate control fields stay untouched, but the values read above
    // still carry over to the next stream.
    if (!type) continue;
    const std::string rate = Lower(type.Text());
    // The smart codec decides before the bitrate type is looked at, so an h265plus stream marked
    // CBR is still reported as mode 3.
    if (encodeType == "h265plus" || encodeType == "h264plus") {
      entry.rateControl = 3;
      entry.rc3FrameRate = frameRate;
      entry.rc3Bitrate = maxBitRate;
    } else if (Has(rate, "vbr")) {
      entry.rateControl = 1;
      entry.quality = quality;
      entry.rc1FrameRate = frameRate;
      entry.rc1Bitrate = maxBitRate;
    } else if (Has(rate, "cbr")) {
      entry.rateControl = 2;
      entry.rc2FrameRate = frameRate;
      entry.rc2Bitrate = maxBitRate;
    }
  }
  return true;
}

bool TVTCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  try {
    return WriteVideoSetting(settings);
  } catch (...) {
    return false;
  }
}

bool TVTCGI::WriteVideoSetting(VendorVideoSettings* settings) {
  const int number = settings->selector + 1;
  const webapi::AdapterReply reply =
      webapi::SendAdapterRequest(client_, connection_, "POST", Format("/GetVideoStreamConfig/%d", number));
  if (!reply.ok) return false;
  XmlDocument document;
  // Without the camera's own document there is nothing to change and send back.
  if (!ParseReply(document, reply, "SetVideoSetting")) return false;
  const XmlNode streams = StreamsOf(document);
  const std::size_t count = StoredStreams(streams);
  settings->streamCount = static_cast<int32_t>(count);
  for (std::size_t i = 0; i < count; ++i) ChangeStream(streams.ChildAt(i), settings->streams[i]);
  return Written(webapi::SendAdapterRequest(client_, connection_, "POST", Format("/SetVideoStreamConfig/%d", number),
                                            document.Serialize(), webapi::Credentials::Adapter, kXmlContentHeader),
                 "SetVideoSetting");
}

bool TVTCGI::RunCruise(std::uint32_t index, bool start) {
  try {
    const std::string body =
        std::string(kSpacedDeclaration) + Format("<cruiseInfo><id>%u</id></cruiseInfo>", index + 1);
    const webapi::AdapterReply reply =
        webapi::SendAdapterRequest(client_, connection_, "POST", start ? "/PtzRunCruise" : "/PtzStopCruise", body);
    if (!reply.ok) return false;
    XmlDocument document;
    if (!ParseReply(document, reply, "RunCruise")) return false;
    // Only a cruise the camera says it started or stopped counts.
    return VerdictOf(document) == Verdict::Success;
  } catch (...) {
    return false;
  }
}

// Maps the camera's word to a mode: smart 0, whiteLight 1, irLight 2. A null mode is allowed and
// still gives the result.
bool TVTCGI::GetIllumination(std::int32_t kind, std::int32_t* mode, std::int32_t channel) {
  try {
    const webapi::AdapterReply reply =
        webapi::SendAdapterRequest(client_, connection_, "POST", Format("/GetImageConfigEx/%d", channel + 1));
    bool result = reply.ok;
    XmlDocument document;
    // For another kind the request has already been sent; the result then tells only whether it
    // succeeded, and mode stays unset.
    if (kind != kIlluminationKind || !document.Parse(reply.body)) return result;
    const XmlNode element =
        document.Document().Child("config").Child("image").Child("illumination").Child("illuminationMode");
    const std::string text = element.Text();
    if (text == "irLight") {
      if (mode != nullptr) *mode = 2;
    } else if (text == "whiteLight") {
      if (mode != nullptr) *mode = 1;
    } else if (text == "smart") {
      if (mode != nullptr) *mode = 0;
    } else {
      // An unknown word sets -1, while a missing or empty element leaves mode as it was; both give
      // false.
      if (!text.empty() && mode != nullptr) *mode = -1;
      result = false;
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool TVTCGI::SetIllumination(std::int32_t kind, const std::int32_t* mode, std::int32_t channel) {
  try {
    if (kind != kIlluminationKind || mode == nullptr) return false;
    const char* word = *mode == 0 ? "smart" : *mode == 1 ? "whiteLight" : "irLight";
    const std::string body = std::string(kImageDeclaration) + "<config><image><illumination><illuminationMode>" + word +
                             "</illuminationMode></illumination></image><cfgFile>normal</cfgFile></config>";
    return Written(
        webapi::SendAdapterRequest(client_, connection_, "POST", Format("/SetImageConfig/%d", channel + 1), body),
        "SetIllumination");
  } catch (...) {
    return false;
  }
}
