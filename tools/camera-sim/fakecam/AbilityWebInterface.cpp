/*
 * Plays an Ability camera's web interface over a map of named text parameters. Handle takes the
 * lock and passes the request to Answer, which picks the login, List, Update or the clock by path
 * and "action", and demands the session id for all but the login. List and Update work on the same
 * map under names that start with "root.", so an update shows in the next list. Refusals travel as
 * reply text, and Handle turns two of those texts into the reply's authenticated flag.
 */
#include "tools/camera-sim/fakecam/AbilityWebInterface.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "tools/camera-sim/fakecam/CryptoText.h"

namespace fakecam {
namespace {

constexpr const char* kCgiPrefix = "/cgi-bin/";
constexpr size_t kSessionBytes = 8;  // the camera's session ids are 16 hexadecimal digits
constexpr int kHexBase = 16;
constexpr int kAesBlock = 16;
// Handle compares the reply body with these two texts to tell a refusal, so no other answer may
// use them.
constexpr const char* kLoginRefused = "Error: login\n";
constexpr const char* kSessionRefused = "Error: session\n";

// Reads two digits per byte, so "5e0a" gives 0x5e and 0x0a; an odd last digit is left out.
// std::stoi throws on a pair that does not start as a number.
std::vector<unsigned char> Hex(const std::string& text) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, kHexBase)));
  return bytes;
}

// The camera's side of the login: Pwd decrypts to the password's length ("%02d") and the password.
std::string DecryptPassword(const std::string& base64) {
  std::string cipher;
  // Every failure returns an empty text. That never equals what Expected builds, which has at
  // least two digits, so a broken Pwd does not pass even for an empty password ("00").
  if (!crypto::Base64Decode(base64, cipher) || cipher.empty() || cipher.size() % kAesBlock != 0) return {};
  const auto key = Hex(AbilityWebInterface::kLoginKey);
  const auto iv = Hex(AbilityWebInterface::kLoginIv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // EVP_DecryptUpdate may write up to one block more than its input, hence the extra 16 bytes.
  std::vector<unsigned char> plain(cipher.size() + kAesBlock);
  int out = 0, last = 0;
  // The steps stop at the first failure. EVP_DecryptFinal_ex checks the padding and must write
  // behind the bytes already produced, hence the offset out.
  const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1 &&
                  EVP_DecryptUpdate(ctx, plain.data(), &out, reinterpret_cast<const unsigned char*>(cipher.data()),
                                    static_cast<int>(cipher.size())) == 1 &&
                  EVP_DecryptFinal_ex(ctx, plain.data() + out, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? std::string(reinterpret_cast<char*>(plain.data()), static_cast<size_t>(out + last)) : std::string();
}

// The text a correct Pwd decrypts to: "secret" gives "06secret".
std::string Expected(const std::string& password) {
  char length[4];
  std::snprintf(length, sizeof length, "%02zu", password.size());
  return length + password;
}

}  // namespace

// Update checks a new VideoInfo size against the part of StreamCapabilities before the first ';',
// so that part must stay "codec:WxH,WxH".
std::map<std::string, std::string> AbilityWebInterface::DefaultParameters() {
  return {
      {"root.Image.I0.StreamCapabilities",
       "h264:1920x1080,1280x720,640x360;Framerate:h264_max:25,h264_min:1,Gop:h264_max:120,h264_min:1"},
      {"root.Image.I0.Appearance.VideoInfo", "h264,1920,1080"},
      {"root.Image.I0.Appearance.GOV", "50"},
      {"root.Image.I0.Appearance.FlipType", "off"},
      {"root.Image.I0.Appearance.Rotation", "0"},
      {"root.Image.I0.Stream.FPS", "25"},
      {"root.Image.I0.RateControl.Mode", "vbr"},
      {"root.Image.I0.RateControl.VBRBitrate", "4096kbps"},
      {"root.Image.I0.RateControl.VideoQuality", "High"},
      {"root.Image.I0.RateControl.CBRBitrate", "4096kbps"},
      {"root.Image.I1.Enabled", "yes"},
      {"root.Image.I1.StreamCapabilities",
       "h264:640x360,320x180;Framerate:h264_max:30,h264_min:1,Gop:h264_max:120,h264_min:1"},
      {"root.Image.I1.Appearance.VideoInfo", "h264,640,360"},
      {"root.Image.I1.Appearance.GOV", "30"},
      {"root.Image.I1.Stream.FPS", "15"},
      {"root.Image.I1.RateControl.Mode", "cbr"},
      {"root.Image.I1.RateControl.VBRBitrate", "512kbps"},
      {"root.Image.I1.RateControl.VideoQuality", "Normal"},
      {"root.Image.I1.RateControl.CBRBitrate", "512kbps"},
      {"root.ImageSource.I0.Sensor.Brightness", "50"},
      {"root.ImageSource.I0.Sensor.Contrast", "50"},
      {"root.ImageSource.I0.Sensor.ColorDesaturation", "50"},
      {"root.ImageSource.I0.Sensor.Sharpness", "50"},
      {"root.ImageSource.I0.Sensor.Gamma", "50"},
  };
}

// The members are initialised in their order of declaration, so session_ must stay declared before
// sessionText_, which is built from it.
AbilityWebInterface::AbilityWebInterface(std::map<std::string, std::string> parameters, std::string session)
    : parameters_(std::move(parameters)),
      session_(session.empty() ? crypto::RandomHex(kSessionBytes) : std::move(session)),
      sessionText_(session_ + "\r\n") {}

bool AbilityWebInterface::Serves(const std::string& path) const {
  return path == "/cgi-bin/pwdgrp.cgi" || path == "/cgi-bin/param.cgi" || path == "/cgi-bin/date.cgi";
}

WebReply AbilityWebInterface::Handle(const WebRequest& request, const WebAccount& account) {
  if (request.method != "GET" && request.method != "POST") return web::MethodNotAllowed("GET, POST");
  // Held for the whole answer. List and Update rely on it and must not call Parameters or
  // SetSessionText, which lock the same non-recursive mutex.
  std::lock_guard lock(mutex_);
  WebReply reply{200, Answer(request, account), {}};
  // The camera refuses a login or a session with an error text, not with an HTTP status.
  reply.authenticated = reply.body != kLoginRefused && reply.body != kSessionRefused;
  return reply;
}

std::string AbilityWebInterface::Answer(const WebRequest& request, const WebAccount& account) {
  const std::string path = request.Path();
  // A copy that is not const, because operator[] adds an empty item for a missing name. The
  // login's names are looked up only on its own path, so Update does not find them as empty
  // parameters.
  std::map<std::string, std::string> query = web::QueryItems(request.Query());
  if (path == "/cgi-bin/pwdgrp.cgi" && query["action"] == "login") {
    if (account.required && (query["Name"] != account.user || query["Salt"] != kLoginKey ||
                             DecryptPassword(query["Pwd"]) != Expected(account.password)))
      return kLoginRefused;
    // Sends sessionText_, while the check below compares with session_. A test can thus change how
    // the login writes the id without changing the id the camera accepts.
    return "SessionID=" + sessionText_;
  }
  if (account.required && request.Header("Sessionid") != session_) return kSessionRefused;
  if (path == "/cgi-bin/param.cgi" && query["action"] == "list") return List(query["group"]);
  if (path == "/cgi-bin/param.cgi" && query["action"] == "update") return Update(query);
  if (path == "/cgi-bin/date.cgi" && query["action"] == "set") {
    // Kept without "root.", so Parameters shows it but List, whose groups all start with "root.",
    // does not.
    parameters_["clock"] = request.Query();
    return "OK\n";
  }
  return "Error: action\n";
}

std::string AbilityWebInterface::List(const std::string& groups) const {
  std::vector<std::string> asked;
  std::stringstream list(groups);
  for (std::string group; std::getline(list, group, ',');) asked.push_back("root." + group);
  std::string text;
  for (const auto& [name, value] : parameters_) {
    for (const std::string& group : asked) {
      // A group matches a whole name or a prefix that ends at a dot: "root.Image" takes
      // "root.Image.I0.Stream.FPS" but not "root.ImageSource.I0.Sensor.Gamma".
      if (name.compare(0, group.size(), group) != 0 || (name.size() > group.size() && name[group.size()] != '.'))
        continue;
      text += name + "=" + value + "\n";
      // A parameter that several asked groups cover is listed once.
      break;
    }
  }
  return text;
}

// Checks every item before storing the first, so a refused update changes nothing.
std::string AbilityWebInterface::Update(const std::map<std::string, std::string>& query) {
  for (const auto& [name, value] : query) {
    if (name == "action") continue;
    // A stream's size must be one its capabilities list.
    const std::string suffix = ".Appearance.VideoInfo";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      const std::string stream = name.substr(0, name.size() - suffix.size());
      const size_t comma = value.find(',');
      std::string size = comma == std::string::npos ? "" : value.substr(comma + 1);
      // Brings the value into the form of the capabilities: "h264,1280,720" becomes "1280,720",
      // then "1280x720".
      if (const size_t second = size.find(','); second != std::string::npos) size[second] = 'x';
      const auto caps = parameters_.find("root." + stream + ".StreamCapabilities");
      // A stream without listed capabilities takes any size.
      if (caps != parameters_.end()) {
        // The added comma closes the last size. Searching with a separator on both sides keeps
        // "280x720" from matching inside "1280x720".
        const std::string sizes = caps->second.substr(0, caps->second.find(';')) + ",";
        if (size.empty() ||
            (sizes.find(":" + size + ",") == std::string::npos && sizes.find("," + size + ",") == std::string::npos))
          return "Error: invalid value " + name + "\n";
      }
    }
  }
  for (const auto& [name, value] : query)
    if (name != "action") parameters_["root." + name] = value;
  return "OK\n";
}

std::map<std::string, std::string> AbilityWebInterface::Parameters() const {
  std::lock_guard lock(mutex_);
  return parameters_;
}

void AbilityWebInterface::SetSessionText(const std::string& text) {
  std::lock_guard lock(mutex_);
  sessionText_ = text;
}

}  // namespace fakecam
