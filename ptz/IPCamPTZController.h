// The camera's PTZ controller: one command object per action code, run under one mutex so that a
// camera carries out one PTZ command at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "ptz/IIPCamPTZController.h"
#include "ptz/IIPCamPTZ_API.h"

class IPCamPTZController final : public IIPCamPTZController {
 public:
  // A command makes at most a handful of ONVIF requests of 10 s each; an action that waits longer
  // than this for the one before it is refused rather than queued behind a stuck camera.
  static constexpr std::chrono::seconds kCommandWait{60};

  bool Execute(const PTZActionInfo* action) override;
  // Registers (or replaces) the command of a code.
  void Register(int32_t code, std::unique_ptr<IIPCamPTZ_API> command);
  // Every command of this camera: ONVIF moves, presets and focus, patrols and auto-tracking.
  void RegisterCommands();
  bool HasCommand(int32_t code) const;

 private:
  std::map<int32_t, std::unique_ptr<IIPCamPTZ_API>> commands_;
  mutable std::timed_mutex mutex_;
};

// A controller with every command registered.
std::unique_ptr<IPCamPTZController> CreatePTZController();
