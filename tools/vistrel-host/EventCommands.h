// vistrel-host subcommands of the event, I/O, motion and connection interfaces: each connects a
// camera, registers a callback that prints every event with its packet decoded, runs its action,
// holds, and disconnects (printing how long the disconnect took).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "tools/vistrel-host/HostArgs.h"

class PluginModule;

using HostCommand = std::function<int(PluginModule&, const std::string&, const HostArgs&)>;

// "events", "io", "motion", "conn".
const std::map<std::string, HostCommand>& EventCommands();
