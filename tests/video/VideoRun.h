// vistrel-host's video command against camera-sim, and what the camera received: the pieces the
// video end-to-end tests share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/Processes.h"

// The video lines of one vistrel-host run of the steps, in step order; keep takes the whole run.
inline std::vector<Json::Value> VideoLines(const CameraSim& sim, const std::string& steps, HostRun* keep = nullptr) {
  HostRun run = RunHost(HostCommandLine("video", sim.Port(), "admin123", {"--steps", steps}));
  std::vector<Json::Value> lines = run.Of("video");
  if (keep != nullptr) *keep = std::move(run);
  return lines;
}

// Requests camera-sim received of one service and operation.
inline std::vector<Json::Value> Requests(const CameraSim& sim, const std::string& service,
                                         const std::string& operation) {
  std::vector<Json::Value> found;
  for (const auto& line : sim.RequestLog()) {
    if (line["service"].asString() == service && line["operation"].asString() == operation) found.push_back(line);
  }
  return found;
}
