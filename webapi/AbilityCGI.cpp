#include "webapi/AbilityCGI.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "httpauth/HttpEncoding.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "webapi/AESCipher.h"
#include "webapi/AdapterRequest.h"

namespace {

// Port of the camera's secure web interface, taken when the host gives none.
constexpr int kHttpsPort = 443;
// Reply buffers by operation: the login, the lists, the updates.
constexpr std::uint32_t kLoginReplyBytes = 4096;
constexpr std::uint32_t kListReplyBytes = 20480;
constexpr std::uint32_t kUpdateReplyBytes = 10240;
// A login reply this long or longer carries no session.
constexpr std::size_t kMaxLoginReplyChars = 200;
// Longest password the login's plain text can carry ("%02d" and the password).
constexpr std::size_t kMaxPasswordChars = 32;
// AES block and the key and IV sizes of the password encryption.
constexpr std::size_t kAesBlock = 16;
// Must stay at the AES-256 key size: EncryptCBC throws for any other length, which InSession would
// turn into a failed operation.
constexpr std::size_t kKeyBytes = 32;
// Resolutions the capability text keeps per stream.
constexpr std::size_t kMaxTextResolutions = 20;
// Frame-rate and GOP ranges when the camera names none.
constexpr int kDefaultMaxFrameRate = 30, kDefaultMinFrameRate = 1;
constexpr int kDefaultMaxGop = 120, kDefaultMinGop = 1;
// A GOP of 0 in a settings block is sent as this.
constexpr std::int32_t kDefaultGop = 30;
// Longest codec word of a VideoInfo value.
constexpr int kCodecWordChars = 31;
// Rate-control codes of a settings entry for this camera.
constexpr std::int32_t kVbr = 1, kCbr = 2;
// The only codec value treated as H.265; when settings are written, any other value goes out as
// h264.
constexpr std::int32_t kH265 = 1;
// Sensor values run from 0 to 100 in steps of 10.
constexpr int kSensorMinimum = 0, kSensorMaximum = 100, kSensorStep = 10;

constexpr const char* kSessionMarker = "SessionID=";
constexpr const char* kSecondStreamEnabled = "root.Image.I1.Enabled=yes";
constexpr const char* kCodecs[] = {"h264", "h265"};
// The position plus one is the quality number in a settings block, so VeryHigh is 1 and VeryLow is
// 5. Reordering changes both reading and writing.
constexpr std::array<const char*, 5> kQualityNames = {"VeryHigh", "High", "Normal", "Low", "VeryLow"};
// Bitrate ranges by size class: the listed sizes and their ranges, then the range of every other size.
constexpr const char* kLargeSizes = "[\"3840x2160\", \"2560x1440\", \"2560x1920\", \"2048x1536\"]";
constexpr const char* kMediumSizes = "[\"1920x1080\", \"1600x1200\", \"1280x1024\"]";

// Asks for both streams in one request, so GetVideoSetting can pick all its values from a single
// reply.
constexpr const char* kSettingsListPath =
    "cgi-bin/param.cgi?action=list&group=Image.I0.StreamCapabilities,Image.I0.Appearance,Image.I0.RateControl,"
    "Image.I0.Stream,Image.I1.Enabled,Image.I1.StreamCapabilities,Image.I1.Appearance,Image.I1.RateControl,"
    "Image.I1.Stream";

// Indexed by the code given to SetImageOrientation, so the order is part of that method's
// contract.
constexpr const char* kOrientations[] = {"Image.I0.Appearance.FlipType=off&Image.I0.Appearance.Rotation=0",
                                         "Image.I0.Appearance.Rotation=90",
                                         "Image.I0.Appearance.Rotation=180",
                                         "Image.I0.Appearance.Rotation=270",
                                         "Image.I0.Appearance.FlipType=horizontal",
                                         "Image.I0.Appearance.FlipType=vertical"};
// Indexed by the same sensor code as kSensorSets below; the two arrays must keep the same order,
// or a value would be read from one control and written to another.
constexpr const char* kSensorKeys[] = {"Brightness=", "Contrast=", "ColorDesaturation=", "Sharpness=", "Gamma="};
constexpr const char* kSensorSets[] = {"ImageSource.I0.Sensor.Brightness=%d", "ImageSource.I0.Sensor.Contrast=%d",
                                       "ImageSource.I0.Sensor.ColorDesaturation=%d",
                                       "ImageSource.I0.Sensor.Sharpness=%d", "ImageSource.I0.Sensor.Gamma=%d"};

// Runs snprintf twice, first to measure and then to write. The terminating zero lands on the
// string's own terminator, hence size() + 1. A formatting error gives an empty string. Formats
// often come from tables or conditions, so the arguments must be matched to them by hand.
std::string Format(const char* format, auto... values) {
  const int n = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, format, values...);
  return text;
}

// The leading decimal digits of a text as a number; 0 when there are none.
int LeadingNumber(std::string_view text) {
  // Stops at the first character that is not a digit, which is how a unit is dropped: "2048kbps"
  // gives 2048. A leading space or sign gives 0.
  long long value = 0;
  for (std::size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000000;
       ++i)
    value = value * 10 + (text[i] - '0');
  return static_cast<int>(value);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Finds ok in any letter case and anywhere in the reply, also inside a longer word.
bool HasOk(const std::string& reply) { return Lower(reply).find("ok") != std::string::npos; }

// The number after key, searched from at on; at moves past the key when it is found.
int NumberAfter(const std::string& text, const char* key, std::size_t& at) {
  // A miss sets the position to npos, and this test then makes every later call in the same chain
  // answer 0.
  if (at == std::string::npos) return 0;
  const std::size_t found = text.find(key, at);
  if (found == std::string::npos) {
    at = std::string::npos;
    return 0;
  }
  at = found + std::strlen(key);
  return LeadingNumber(std::string_view(text).substr(at));
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

const char* QualityName(std::int32_t quality) {
  // Numbers 1 to 5 map to the names in order, so 2 gives High; 0 and anything out of range give
  // Normal.
  return quality >= 1 && quality <= static_cast<int>(kQualityNames.size()) ? kQualityNames[quality - 1] : "Normal";
}

}  // namespace

AbilityCGI::AbilityCGI(AbilitySettings settings, webapi::HttpSettings http)
    : settings_(std::move(settings)), client_(webapi::AdapterKind::Ability, std::move(http)) {}

void AbilityCGI::SetConnection(const std::string& host, int port, const std::string& user,
                               const std::string& password) {
  // Port 0 stands for a port the host did not give.
  connection_.SetConnection(host, port == 0 ? kHttpsPort : port, user, password);
}

// Takes the first occurrence of the key and the text up to the line end. A value on a last line
// without a newline counts as missing, and an empty result does not tell a missing key from an
// empty value.
std::string AbilityCGI::GetValueAfterKey(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  const std::size_t end = text.find('\n', start);
  if (end == std::string::npos) return {};
  return text.substr(start, end - start);
}

std::string AbilityCGI::EncryptPassword(const std::string& keyText, const std::string& plain) const {
  std::array<std::uint8_t, kKeyBytes> key{};
  std::array<std::uint8_t, webapi::AESCipher::kIvBytes> iv{};
  webapi::HexToBytes(key, keyText);
  webapi::HexToBytes(iv, settings_.loginIv);
  std::vector<std::uint8_t> block(plain.begin(), plain.end());
  // Padding is always added, from 1 to 16 bytes that each hold the pad length, because EncryptCBC
  // refuses partial blocks. A plain text of 10 bytes gets 6 bytes of value 6; one of 16 bytes gets
  // a whole extra block of value 16.
  const std::size_t pad = kAesBlock - plain.size() % kAesBlock;
  block.insert(block.end(), pad, static_cast<std::uint8_t>(pad));
  const std::vector<std::uint8_t> cipher =
      webapi::AESCipher(webapi::AESCipher::kAes256).EncryptCBC(block, key, std::span<const std::uint8_t, 16>(iv));
  return webapi::Base64Encode(cipher.data(), cipher.size());
}

bool AbilityCGI::Request(const Session& session, const std::string& path, const char* verb, std::uint32_t capacity,
                         std::string& reply) {
  const std::string url =
      Format("%s://%s:%d/", session.https ? "https" : "http", connection_.host.c_str(), connection_.port) + path;
  auto buffer = std::make_unique<char[]>(capacity);
  // Goes in as the buffer's capacity and is used after the call as the length of the reply.
  std::uint32_t size = capacity;
  std::string headers;
  // The login runs with an empty id and therefore sends no session header.
  const std::string extra = session.id.empty() ? std::string() : "Sessionid: " + session.id + "\r\n";
  const bool ok = client_.SendHttpRequest(url, verb, connection_.user, connection_.password, nullptr, 0, buffer, size,
                                          extra, headers);
  // The reply is handed over even when the request failed, so callers must look at the returned
  // flag first.
  reply.assign(buffer.get(), size);
  return ok;
}

template <typename Step>
bool AbilityCGI::InSession(bool factoryCredentials, Step step) {
  // Each operation logs in anew and keeps no session for the next one. Exceptions from the login
  // or the step, such as a key of the wrong length or a failed allocation, end here as false and
  // do not reach the host.
  try {
    Session session;
    if (!Login(session.id, session.https, factoryCredentials)) return false;
    return step(static_cast<const Session&>(session));
  } catch (...) {
    return false;
  }
}

// Needs both a successful request and an ok in the body, since the camera can answer a request and
// still refuse the change.
bool AbilityCGI::UpdateAccepted(const Session& session, const std::string& path, std::uint32_t capacity) {
  std::string reply;
  return Request(session, path, "POST", capacity, reply) && HasOk(reply);
}

bool AbilityCGI::Login(std::string& sessionId, bool& https, bool factoryCredentials) {
  // The chosen pair goes into the login query only; Request still gives the client the
  // connection's own user and password.
  const std::string& user = factoryCredentials ? settings_.factoryUser : connection_.user;
  const std::string& password = factoryCredentials ? settings_.factoryPassword : connection_.password;
  sessionId.clear();
  // Refused before anything is sent; this also keeps the length within the two digits of the
  // prefix.
  if (password.size() > kMaxPasswordChars) return false;
  // The length comes first, in two digits: an eight-character password is encrypted as 08 followed
  // by the password.
  const std::string plain = Format("%02d", static_cast<int>(password.size())) + password;
  // The text sent as Salt is also the one that keys the encryption, so the two must come from the
  // same setting. Base64 can contain plus, slash and equals signs, which is why the encrypted text
  // is URL-encoded.
  const std::string path = "cgi-bin/pwdgrp.cgi?action=login&Name=" + webapi::UrlEncode(user) +
                           "&Salt=" + settings_.loginKey +
                           "&Pwd=" + webapi::UrlEncode(EncryptPassword(settings_.loginKey, plain));
  Session session;
  std::string reply;
  bool ok = Request(session, path, "POST", kLoginReplyBytes, reply);
  if (!ok) {
    // A camera without HTTPS, or whose certificate is refused, is asked over plain HTTP.
    session.https = false;
    ok = Request(session, path, "POST", kLoginReplyBytes, reply);
  }
  // Passes on the scheme that was used last, so the requests of the step go the same way as the
  // login.
  https = session.https;
  if (!ok || reply.size() >= kMaxLoginReplyChars) return false;
  const std::size_t marker = reply.find(kSessionMarker);
  if (marker == std::string::npos) return false;
  // The id goes into a header line: line ends are dropped, any other control character refuses it.
  for (const char c : reply.substr(marker + std::strlen(kSessionMarker))) {
    if (c == '\r' || c == '\n') continue;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      // Clears what was collected so far, so a refused login leaves no partial id behind.
      sessionId.clear();
      return false;
    }
    sessionId += c;
  }
  return true;
}

std::string AbilityCGI::CapabilityText(const std::string& reply) {
  const int streams = reply.find(kSecondStreamEnabled) != std::string::npos ? 2 : 1;
  std::string text = "nCam=1\n" + Format("StreamTotal=%d\n", streams);
  for (int n = 0; n < streams; ++n) {
    const std::string key = Format("root.Image.I%d.StreamCapabilities=h264:", n);
    const std::size_t keyAt = reply.find(key);
    std::string listText;
    std::vector<std::string> sizes;
    if (keyAt != std::string::npos) {
      const std::size_t start = keyAt + key.size();
      const std::size_t end = reply.find(';', start);
      listText = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
      for (std::size_t at = 0; at <= listText.size() && sizes.size() < kMaxTextResolutions;) {
        std::size_t comma = listText.find(',', at);
        if (comma == std::string::npos) comma = listText.size();
        if (comma > at) sizes.push_back(listText.substr(at, comma - at));
        at = comma + 1;
      }
    }
    const std::string list = Join(sizes);
    text += Format("Stream%02d.CodecType=h264,h265\n", n);
    text += Format("Stream%02d.ResolutionType=", n) + listText + "\n";
    for (const std::string& size : sizes) text += Format("Stream%02d.%s=%s\n", n, size.c_str(), size.c_str());
    for (const char* codec : kCodecs) text += Format("Stream%02d.%s.Resolution=", n, codec) + list + "\n";
    for (const char* codec : kCodecs) {
      text += Format("Stream%02d.%s.Resolution.Ratio=%s\n", n, codec, "0_0");
      text += Format("Stream%02d.%s.Resolution.Ratio.%s=", n, codec, "0_0") + list + "\n";
    }
    // Ranges follow the capability key in this order; once one is missing the rest keep their defaults.
    std::size_t at = keyAt;
    int maxRate = NumberAfter(reply, "Framerate:h264_max:", at);
    int minRate = NumberAfter(reply, "h264_min:", at);
    int maxGop = NumberAfter(reply, "Gop:h264_max:", at);
    int minGop = NumberAfter(reply, "h264_min:", at);
    if (maxRate == 0) maxRate = kDefaultMaxFrameRate;
    if (minRate == 0) minRate = kDefaultMinFrameRate;
    if (maxGop == 0) maxGop = kDefaultMaxGop;
    if (minGop == 0) minGop = kDefaultMinGop;
    for (const std::string& size : sizes) {
      text += Format("Stream%02d.All.%s.FPS=", n, size.c_str());
      text += webapi::FrameRatesDownFrom(maxRate, minRate) + "\n";
    }
    text += Format("Stream%02d.GOP=%d,%d\n", n, minGop, maxGop);
    for (const char* codec : kCodecs) text += Format("Stream%02d.RateControl.%s=VBR,CBR\n", n, codec);
    for (const char* mode : {"VBR", "CBR"}) {
      for (const char* codec : kCodecs) {
        for (const std::string& size : sizes) {
          const bool large = std::strstr(kLargeSizes, size.c_str()) != nullptr;
          const bool medium = !large && std::strstr(kMediumSizes, size.c_str()) != nullptr;
          text += Format("%s.%s.%s.Bitrate=%d,%d\n", mode, codec, size.c_str(), large ? 512 : 384,
                         large    ? 32768
                         : medium ? 16384
                                  : 8192);
        }
      }
    }
  }
  return text;
}

bool AbilityCGI::GetProfileInfo(ProfileInfoBuffer* info) {
  if (info == nullptr) return false;
  return InSession(false, [&](const Session& session) {
    std::string reply;
    if (!Request(session, "cgi-bin/param.cgi?action=list&group=Image.I0,Image.I1", "POST", kListReplyBytes, reply))
      return false;
    webapi::HandOverCapabilityText(CapabilityText(reply), info);
    return true;
  });
}

void AbilityCGI::VideoSettingsOf(const std::string& reply, VendorVideoSettings& settings) {
  settings.selector = 0;
  settings.streamCount = reply.find(kSecondStreamEnabled) != std::string::npos ? 2 : 1;
  for (int n = 0; n < settings.streamCount; ++n) {
    VendorStreamEntry& entry = settings.streams[n];
    const auto value = [&](const char* key) { return GetValueAfterKey(reply, Format(key, n)); };
    std::string info = value("root.Image.I%d.Appearance.VideoInfo=");
    if (!info.empty() && info.find(',') != std::string::npos) {
      std::replace(info.begin(), info.end(), ',', ' ');
      char word[kCodecWordChars + 1] = {};
      // The codec word is held to its buffer; width and height follow, split as the camera writes
      // them (a comma, now a blank) or by an X, the form older firmware lists.
      if (std::sscanf(info.c_str(), "%31s %d%*[Xx ]%d", word, &entry.width, &entry.height) >= 1)
        entry.codec = std::strcmp(word, "h265") == 0 ? kH265 : 0;
    }
    entry.gop = LeadingNumber(value("root.Image.I%d.Appearance.GOV="));
    const int frameRate = LeadingNumber(value("root.Image.I%d.Stream.FPS="));
    const std::string mode = value("root.Image.I%d.RateControl.Mode=");
    if (mode == "vbr")
      entry.rateControl = kVbr;
    else if (mode == "cbr")
      entry.rateControl = kCbr;
    entry.rc1FrameRate = frameRate;
    entry.rc1Bitrate = LeadingNumber(value("root.Image.I%d.RateControl.VBRBitrate="));
    const std::string quality = value("root.Image.I%d.RateControl.VideoQuality=");
    entry.quality = 0;
    for (std::size_t q = 0; q < kQualityNames.size(); ++q)
      if (quality == kQualityNames[q]) entry.quality = static_cast<std::int32_t>(q + 1);
    entry.rc2FrameRate = frameRate;
    entry.rc2Bitrate = LeadingNumber(value("root.Image.I%d.RateControl.CBRBitrate="));
  }
}

bool AbilityCGI::GetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr) return false;
  return InSession(false, [&](const Session& session) {
    std::string reply;
    if (!Request(session, kSettingsListPath, "POST", kListReplyBytes, reply)) return false;
    VideoSettingsOf(reply, *settings);
    return true;
  });
}

bool AbilityCGI::SetVideoSetting(VendorVideoSettings* settings) {
  if (settings == nullptr || settings->streamCount == 0) return false;
  return InSession(false, [&](const Session& session) {
    // Starts at zero because GetVideoSetting leaves fields alone when the camera does not name
    // them. That read logs in on its own, while the updates below go on using the outer session.
    VendorVideoSettings current{};
    if (!GetVideoSetting(&current)) {
      platform::OutputDebugString("[AbilityCGI] SetVideoSetting get current video setting fail.\n");
      return false;
    }
    // Keeps the index inside the array. A negative count becomes 0, which finds no change and
    // answers true without a write.
    const int count = std::clamp(settings->streamCount, 0, static_cast<int>(kVendorMaxStreams));
    std::string update;
    bool change = false;
    for (int n = 0; n < count; ++n) {
      VendorStreamEntry& e = settings->streams[n];
      // A stream the camera did not report is all zeros here, so nonzero wishes for it count as
      // changes.
      const VendorStreamEntry& c = current.streams[n];
      platform::DebugPrintf(
          "[AbilityCGI] SetVideoSetting stream:%d, codec:%d, resolution:%dx%d, ratecontrol:%d, vbr bitrate:%d "
          "fps:%d quality:%d, cbr bitrate:%d fps:%d, gop:%d\n",
          n, e.codec, e.width, e.height, e.rateControl, e.rc1Bitrate, e.rc1FrameRate, e.quality, e.rc2Bitrate,
          e.rc2FrameRate, e.gop);
      const bool vbr = e.rateControl == kVbr;
      // Only the fields of the wanted mode are compared and sent; every mode other than variable
      // is treated as constant.
      const std::int32_t frameRate = vbr ? e.rc1FrameRate : e.rc2FrameRate;
      const std::int32_t currentRate = vbr ? c.rc1FrameRate : c.rc2FrameRate;
      // A wanted 0 does not count as a change. The codec is compared directly instead, because its
      // 0 is a real value, h264.
      const auto differs = [](std::int32_t wanted, std::int32_t now) { return wanted != 0 && wanted != now; };
      change = change || e.codec != c.codec || differs(e.width, c.width) || differs(e.height, c.height) ||
               differs(frameRate, currentRate) || differs(e.gop, c.gop) || differs(e.rateControl, c.rateControl) ||
               (vbr ? differs(e.quality, c.quality) || differs(e.rc1Bitrate, c.rc1Bitrate)
                    : differs(e.rc2Bitrate, c.rc2Bitrate));
      // Done after the comparison, so a GOP left at 0 does not by itself cause an update. The
      // default is also written into the caller's block.
      if (e.gop == 0) e.gop = kDefaultGop;
      // The parameters of all streams are gathered into one update, so a change in one stream
      // sends the others again too.
      update += Format("&Image.I%d.Enabled=yes", n);
      update += Format(e.codec == kH265 ? "&Image.I%d.Appearance.VideoInfo=h265,%d,%d"
                                        : "&Image.I%d.Appearance.VideoInfo=h264,%d,%d",
                       n, e.width, e.height);
      update += Format("&Image.I%d.Stream.FPS=%d", n, frameRate);
      update += Format("&Image.I%d.Appearance.GOV=%d", n, e.gop);
      update += Format(vbr ? "&Image.I%d.RateControl.Mode=vbr" : "&Image.I%d.RateControl.Mode=cbr", n);
      if (vbr) {
        update += Format("&Image.I%d.RateControl.VideoQuality=%s", n, QualityName(e.quality));
        // The camera's format carries the unit; reading drops it again through LeadingNumber.
        update += Format("&Image.I%d.RateControl.VBRBitrate=%dkbps", n, e.rc1Bitrate);
      } else {
        update += Format("&Image.I%d.RateControl.CBRBitrate=%dkbps", n, e.rc2Bitrate);
      }
    }
    platform::DebugPrintf("[AbilityCGI] SetVideoSetting bNeedUpdate:%d\n", change ? 1 : 0);
    // Leaves before the first update request, so settings that already match do not disturb the
    // camera.
    if (!change) return true;
    std::string ignored;
    // The three requests go in this order: the trigger, the settings, then the finish. The answer
    // to the trigger is ignored, while a refused settings update ends the call before the finish
    // is sent.
    Request(session, "cgi-bin/param.cgi?action=update&Image.StreamStartTrigger=2", "POST", kUpdateReplyBytes, ignored);
    if (!UpdateAccepted(session, "cgi-bin/param.cgi?action=update" + update, kUpdateReplyBytes)) return false;
    std::string finish;
    return Request(session, "cgi-bin/param.cgi?action=update&Image.SettingFinish", "GET", kUpdateReplyBytes, finish) &&
           HasOk(finish);
  });
}

bool AbilityCGI::SetImageOrientation(int code) {
  return InSession(false, [&](const Session& session) {
    // An unknown code adds no parameter; the request is still sent, and the camera's reply decides
    // the result.
    const bool known = code >= 0 && code < static_cast<int>(std::size(kOrientations));
    return UpdateAccepted(session, std::string("cgi-bin/param.cgi?action=update&") + (known ? kOrientations[code] : ""),
                          kUpdateReplyBytes);
  });
}

bool AbilityCGI::GetSensorSetting(int code, int* value, int* minimum, int* maximum) {
  return InSession(false, [&](const Session& session) {
    std::string reply;
    if (!Request(session, "cgi-bin/param.cgi?action=list&group=ImageSource.I0.Sensor", "GET", kListReplyBytes, reply))
      return false;
    // The range is fixed and not read from the camera. It is filled in for unknown codes as well,
    // but only after the request succeeded.
    if (minimum != nullptr) *minimum = kSensorMinimum;
    if (maximum != nullptr) *maximum = kSensorMaximum;
    // The caller may ask for the range alone, with a null value pointer or a code outside the
    // table, and still gets true.
    if (code < 0 || code >= static_cast<int>(std::size(kSensorKeys)) || value == nullptr) return true;
    // When the key is missing, the value keeps what the caller had in it although the answer is
    // true.
    const std::size_t at = reply.find(kSensorKeys[code]);
    if (at != std::string::npos && at > 0)
      *value = LeadingNumber(std::string_view(reply).substr(at + std::strlen(kSensorKeys[code])));
    return true;
  });
}

bool AbilityCGI::SetSensorSetting(int code, int value) {
  return InSession(false, [&](const Session& session) {
    // Integer division cuts toward zero to a multiple of the step: 57 becomes 50 and 9 becomes 0.
    // There is no clamp to the range.
    const int v = value / kSensorStep * kSensorStep;
    std::string parameters;
    if (code >= 0 && code < static_cast<int>(std::size(kSensorSets))) {
      parameters = Format(kSensorSets[code], v);
    } else if (code == -1) {
      // Code -1 sets brightness, contrast, colour desaturation and sharpness to the same value in
      // one request, while gamma is always put at 50.
      parameters = Format(
          "ImageSource.I0.Sensor.Brightness=%d&ImageSource.I0.Sensor.Contrast=%d&ImageSource.I0.Sensor."
          "ColorDesaturation=%d&ImageSource.I0.Sensor.Gamma=50&ImageSource.I0.Sensor.Sharpness=%d",
          v, v, v, v);
    }
    return UpdateAccepted(session, "cgi-bin/param.cgi?action=update&" + parameters, kUpdateReplyBytes);
  });
}

bool AbilityCGI::SetDateTime() {
  return InSession(false, [&](const Session& session) {
    // The camera is given UTC, not local time. Only the year is padded with zeros, so March is
    // sent as month=3.
    const platform::SystemTime now = platform::GetSystemTimeUtc();
    std::string reply;
    // The request's own success is the result; the reply is not searched for an ok.
    return Request(session,
                   Format("cgi-bin/date.cgi?action=set&year=%04d&month=%d&day=%d&hour=%d&minute=%d&second=%d",
                          int(now.year), int(now.month), int(now.day), int(now.hour), int(now.minute), int(now.second)),
                   "POST", kListReplyBytes, reply);
  });
}

bool AbilityCGI::ActivateDevice(const std::string& newPassword) {
  // Refused before the factory login, so nothing is sent for an empty password.
  if (newPassword.empty()) return false;
  // Logs in with the factory credentials and then registers the connection's user with the new
  // password. The password stored in the connection is not changed, so SetConnection must supply
  // the new one before later operations.
  return InSession(true, [&](const Session& session) {
    std::string reply;
    if (!Request(session,
                 "cgi-bin/pwdgrp.cgi?action=register&Name=" + webapi::UrlEncode(connection_.user) +
                     "&Pwd=" + webapi::UrlEncode(newPassword) + "&Level=Administrator",
                 "POST", kLoginReplyBytes, reply))
      return false;
    std::string notified;
    // The registration is judged by its request alone; the final answer comes from this
    // notification, which must also contain an ok.
    return Request(session, "cgi-bin/pwdgrp.cgi?action=notify&Level=1", "GET", kLoginReplyBytes, notified) &&
           HasOk(notified);
  });
}
