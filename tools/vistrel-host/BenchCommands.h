// vistrel-host subcommands for the benchmarks: many cameras connected (and streaming) at once from
// this one process, with the process's resident memory and thread count before and after.
#pragma once

#include "tools/vistrel-host/EventCommands.h"

// many --count N --hold S: connects N cameras at once, waits (bounded) for every result, holds,
// disconnects all; prints the total time, VmRSS and Threads before and after.
int CmdMany(PluginModule& plugin, const std::string& path, const HostArgs& args);

// streams --cameras N --frames F --seconds S --gop G: connects N cameras at once and streams them
// all until each has F frames (or S seconds pass); prints frames and their bytes, pictures lost (gaps
// in H.264 frame numbers, and groups shorter than the camera's G pictures), frames flagged key that
// hold no IDR picture, the slowest stream's frame rate, VmRSS and Threads before and while streaming.
int CmdStreams(PluginModule& plugin, const std::string& path, const HostArgs& args);
