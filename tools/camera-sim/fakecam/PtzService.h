// The fake camera's PTZ head and focus: a position that moves while a continuous move runs and
// stops on Stop, absolute moves, home, presets the camera keeps, and the imaging focus (continuous
// and absolute moves, stop, status, auto-focus mode). Replaces the accept-only PTZ handlers.
#pragma once

namespace fakecam {

class OperationTable;

class PtzService {
 public:
  // Adds (or replaces) the PTZ and imaging focus operations in the table.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
