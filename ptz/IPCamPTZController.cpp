/*
 * Dispatches PTZ actions to command objects held in a map. CreatePTZController fills that map from
 * kCommands through Register; Execute then looks up the action's code and runs the object found.
 * One mutex guards both the map and the running command. Objects stay in the map between actions,
 * so values a command keeps in its members carry over to its next run.
 */
#include "ptz/IPCamPTZController.h"

#include <exception>

#include "platform/DebugOutput.h"
#include "ptz/PTZAbsoluteMove.h"
#include "ptz/PTZAutoFocusBase.h"
#include "ptz/PTZMoveBase.h"
#include "ptz/PTZfocusBase.h"
#include "ptz/PTZfocusStop.h"
#include "ptz/PTZhome.h"
#include "ptz/PTZpresetGo.h"
#include "ptz/PTZpresetSet.h"
#include "ptz/PTZtoLAPI.h"
#include "ptz/PTZzoomBase.h"
#include "ptz/Patrol.h"

namespace {

using CommandFactory = std::unique_ptr<IIPCamPTZ_API> (*)();

// Gives the constexpr table a plain function pointer per command type. Two codes naming the same
// type still get separate objects, so the six Patrol codes share no member state.
template <typename Command>
std::unique_ptr<IIPCamPTZ_API> Make() {
  return std::make_unique<Command>();
}

struct CommandEntry {
  int32_t code;
  CommandFactory make;
};

// The commands, one object per code: the ONVIF ones, then the patrols (40 to 45) and auto-tracking
// (47, 48), which speak the makers' own interfaces.
constexpr CommandEntry kCommands[] = {
    {PTZ_ACTION_UP, Make<PTZup>},
    {PTZ_ACTION_DOWN, Make<PTZdown>},
    {PTZ_ACTION_LEFT, Make<PTZleft>},
    {PTZ_ACTION_RIGHT, Make<PTZright>},
    {PTZ_ACTION_ZOOM_IN, Make<PTZzoomIn>},
    {PTZ_ACTION_ZOOM_OUT, Make<PTZzoomOut>},
    {PTZ_ACTION_FOCUS_IN, Make<PTZfocusIn>},
    {PTZ_ACTION_FOCUS_OUT, Make<PTZfocusOut>},
    {PTZ_ACTION_PRESET_SET, Make<PTZpresetSet>},
    {PTZ_ACTION_PRESET_GO, Make<PTZpresetGo>},
    {PTZ_ACTION_HOME, Make<PTZhome>},
    {PTZ_ACTION_DOWN_LEFT, Make<PTZdownleft>},
    {PTZ_ACTION_DOWN_RIGHT, Make<PTZdownright>},
    {PTZ_ACTION_UP_LEFT, Make<PTZupleft>},
    {PTZ_ACTION_UP_RIGHT, Make<PTZupright>},
    {PTZ_ACTION_AUTO_FOCUS_ON, Make<PTZAutoFocusOn>},
    {PTZ_ACTION_AUTO_FOCUS_OFF, Make<PTZAutoFocusOff>},
    {PTZ_ACTION_FOCUS_STOP, Make<PTZfocusStop>},
    {PTZ_ACTION_ABSOLUTE_MOVE, Make<PTZAbsoluteMove>},
    {PTZ_ACTION_PATROL_START, Make<Patrol>},
    {PTZ_ACTION_PATROL_STOP, Make<Patrol>},
    {PTZ_ACTION_RECORD_PATROL_START, Make<Patrol>},
    {PTZ_ACTION_RECORD_PATROL_STOP, Make<Patrol>},
    {PTZ_ACTION_START_PATROL_RECORD, Make<Patrol>},
    {PTZ_ACTION_STOP_PATROL_RECORD, Make<Patrol>},
    {PTZ_ACTION_ENABLE_AUTO_TRACKING, Make<PTZtoLAPI>},
    {PTZ_ACTION_DISABLE_AUTO_TRACKING, Make<PTZtoLAPI>},
};

}  // namespace

bool IPCamPTZController::Execute(const PTZActionInfo* action) {
  if (action == nullptr) return false;
  // The lock is held until the command returns, so Register and HasCommand wait, with no limit,
  // while one runs. The mutex is not recursive: a command must not call back into its own
  // controller.
  std::unique_lock<std::timed_mutex> lock(mutex_, kCommandWait);
  if (!lock.owns_lock()) {
    platform::DebugPrintf("[ONVIF_64] IPCamPTZController: action %d refused, the previous one still runs\n",
                          action->code);
    return false;
  }
  auto it = commands_.find(action->code);
  if (it == commands_.end()) return false;
  try {
    // Holding the lock here also keeps the map entry alive, since Register cannot replace or erase
    // the object in mid-run.
    return it->second->Execute(*action);
  } catch (const std::exception&) {
    return false;
  }
}

// A null command removes the code, after which Execute answers false for it.
void IPCamPTZController::Register(int32_t code, std::unique_ptr<IIPCamPTZ_API> command) {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  if (command)
    commands_[code] = std::move(command);
  else
    commands_.erase(code);
}

void IPCamPTZController::RegisterCommands() {
  // Register locks for each entry, so the caller must not hold the mutex. A second call swaps in
  // fresh objects and drops the state of the old ones.
  for (const auto& entry : kCommands) Register(entry.code, entry.make());
}

bool IPCamPTZController::HasCommand(int32_t code) const {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  return commands_.count(code) != 0;
}

std::unique_ptr<IPCamPTZController> CreatePTZController() {
  auto controller = std::make_unique<IPCamPTZController>();
  controller->RegisterCommands();
  return controller;
}
