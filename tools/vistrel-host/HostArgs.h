// The options of a vistrel-host command ("--key value" pairs) and the records built from them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/host/HostRecords.h"

using HostArgs = std::map<std::string, std::string>;

// The port a camera is reached at unless --port (or --web-port) says.
constexpr int kDefaultOnvifPort = 80;

// The option's text, or fallback when it was not given.
std::string Arg(const HostArgs& args, const std::string& key, const std::string& fallback = "");
// The option as a whole number: decimal, or hexadecimal after "0x"; fallback when it was not given.
long IntArg(const HostArgs& args, const std::string& key, long fallback);
// A comma-separated list of whole numbers (each as IntArg reads it); empty when not given.
std::vector<long> ListArg(const HostArgs& args, const std::string& key);

// Copies text into a fixed host field, cut to leave its terminating zero, the rest zero-filled.
void CopyText(char* field, size_t size, const std::string& text);
// The text of a fixed host field: up to its first zero, at most size characters.
std::string FixedText(const char* field, size_t size);

// The connect record of --host, --port, --web-port, --camera-number, --user, --password,
// --event-mode, --timeout, --profile-index and --profile-token. tokenStorage keeps the profile
// token's text alive while the record points at it.
ConnectInfo MakeConnectInfo(const HostArgs& args, std::string& tokenStorage);
