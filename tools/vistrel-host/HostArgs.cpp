#include "tools/vistrel-host/HostArgs.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// "0x1F" gives 31, and "010" gives 10 because the base is fixed instead of letting strtol read it
// as octal. Parsing stops at the first character that does not fit: "12ab" gives 12, and text
// without digits gives 0.
long WholeNumber(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return std::strtol(text.c_str(), nullptr, hex ? 16 : 10);
}

}  // namespace

std::string Arg(const HostArgs& args, const std::string& key, const std::string& fallback) {
  auto it = args.find(key);
  return it == args.end() ? fallback : it->second;
}

long IntArg(const HostArgs& args, const std::string& key, long fallback) {
  auto it = args.find(key);
  return it == args.end() ? fallback : WholeNumber(it->second);
}

std::vector<long> ListArg(const HostArgs& args, const std::string& key) {
  std::vector<long> out;
  // An empty item counts as 0: "4,,7" gives 4, 0, 7.
  std::stringstream in(Arg(args, key));
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(WholeNumber(item));
  return out;
}

// The size must be at least 1. With size 4, "admin" becomes "adm" and a zero.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::strncpy(field, text.c_str(), size - 1);
}

std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

ConnectInfo MakeConnectInfo(const HostArgs& args, std::string& tokenStorage) {
  ConnectInfo info{};
  CopyText(info.host, sizeof info.host, Arg(args, "host", "127.0.0.1"));
  info.onvifPort = static_cast<int32_t>(IntArg(args, "port", kDefaultOnvifPort));
  info.webPort = static_cast<int32_t>(IntArg(args, "web-port", kDefaultOnvifPort));
  info.cameraNumber = static_cast<uint32_t>(IntArg(args, "camera-number", 1));
  CopyText(info.user, sizeof info.user, Arg(args, "user", "admin"));
  CopyText(info.password, sizeof info.password, Arg(args, "password"));
  info.eventMode = static_cast<int32_t>(IntArg(args, "event-mode", 0));
  info.timeoutSeconds = static_cast<int32_t>(IntArg(args, "timeout", 0));
  info.stream.profileIndex = static_cast<int32_t>(IntArg(args, "profile-index", 0));
  tokenStorage = Arg(args, "profile-token");
  // An empty token is passed as null, the same as none given.
  info.stream.profileToken = tokenStorage.empty() ? nullptr : tokenStorage.c_str();
  return info;
}
