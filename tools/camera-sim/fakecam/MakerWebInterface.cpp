#include "tools/camera-sim/fakecam/MakerWebInterface.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "tools/camera-sim/fakecam/AbilityWebInterface.h"
#include "tools/camera-sim/fakecam/DigestAuthenticator.h"
#include "tools/camera-sim/fakecam/LilinWebInterface.h"
#include "tools/camera-sim/fakecam/MilesightWebInterface.h"
#include "tools/camera-sim/fakecam/RaySharpWebInterface.h"
#include "tools/camera-sim/fakecam/TvtWebInterface.h"

namespace fakecam {
namespace {

constexpr int kStatusUnauthorized = 401;
constexpr int kStatusNotFound = 404;
constexpr int kStatusMethodNotAllowed = 405;
constexpr int kHexBase = 16;

enum class Maker { Tvt, Milesight, Ability, RaySharp, Lilin };

// Manufacturer texts (lower case) of the cameras whose web interface is simulated: the makers' own
// names and the OEM tags their cameras report.
constexpr std::pair<const char*, Maker> kMakers[] = {
    {"tvt", Maker::Tvt},
    {"tarnovale_6", Maker::Tvt},
    {"tarnovale_10", Maker::Tvt},
    {"milesight", Maker::Milesight},
    {"tarnovale_7", Maker::Milesight},
    {"ability", Maker::Ability},
    {"tarnovale_8", Maker::Ability},
    {"raysharp", Maker::RaySharp},
    {"tarnovale_9", Maker::RaySharp},
    {"lilin", Maker::Lilin},
    {"tarnovale_11", Maker::Lilin},
};

}  // namespace

std::string WebRequest::Path() const { return target.substr(0, target.find('?')); }

std::string WebRequest::Query() const {
  const size_t mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

std::string WebRequest::Header(const std::string& name) const {
  for (const auto& [field, value] : headers)
    if (strcasecmp(field.c_str(), name.c_str()) == 0) return value;
  return {};
}

bool WebRequest::HasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return strcasecmp(header.first.c_str(), name.c_str()) == 0; });
}

std::unique_ptr<MakerWebInterface> MakeMakerWebInterface(const std::string& manufacturer) {
  std::string lower = manufacturer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [name, maker] : kMakers) {
    if (lower != name) continue;
    switch (maker) {
      case Maker::Tvt: return std::make_unique<TvtWebInterface>();
      case Maker::Milesight: return std::make_unique<MilesightWebInterface>();
      case Maker::Ability: return std::make_unique<AbilityWebInterface>();
      case Maker::RaySharp: return std::make_unique<RaySharpWebInterface>();
      case Maker::Lilin: return std::make_unique<LilinWebInterface>();
    }
  }
  return nullptr;
}

namespace web {

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, kHexBase));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> QueryItems(const std::string& query) {
  std::map<std::string, std::string> items;
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(at, end - at);
    const size_t eq = item.find('=');
    if (!item.empty())
      items[PercentDecode(item.substr(0, eq))] = eq == std::string::npos ? "" : PercentDecode(item.substr(eq + 1));
    at = end + 1;
  }
  return items;
}

bool BasicAccepted(const WebRequest& request, const WebAccount& account) {
  return !account.required ||
         DigestAuthenticator::VerifyBasic(request.Header("Authorization"), account.user, account.password);
}

WebReply BasicChallenge(const std::string& realm) {
  return {kStatusUnauthorized,
          "Unauthorized",
          {{"WWW-Authenticate", "Basic realm=\"" + realm + "\""}},
          "text/plain",
          false};
}

WebReply NotFound() { return {kStatusNotFound, "Not Found", {}}; }

WebReply MethodNotAllowed(const std::string& allowed) {
  return {kStatusMethodNotAllowed, "Method Not Allowed", {{"Allow", allowed}}};
}

WebReply XmlReply(const std::string& document) { return {200, document, {}, "application/xml"}; }

WebReply JsonReply(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return {200, Json::writeString(writer, value), {}, "application/json"};
}

bool ToInt(const std::string& text, int& value) {
  constexpr size_t kMaxDigits = 6;  // more than any setting takes, far from overflow
  if (text.empty() || text.size() > kMaxDigits ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  value = std::stoi(text);
  return true;
}

}  // namespace web

}  // namespace fakecam
