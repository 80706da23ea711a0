// PTZ (tptz), imaging (timg) and analytics (tan) operations of the fake camera: the node and option
// queries, and moves that are accepted and recorded without moving anything.
#pragma once

#include "tools/camera-sim/fakecam/OperationTable.h"

namespace fakecam {

class PtzImagingOperations {
 public:
  // Adds every PTZ, imaging and analytics operation to the table.
  static void Register(OperationTable& table);
  // The basic levels of a SetImagingSettings request, kept per video source; a level outside the
  // options' range or an unknown source is refused.
  static OperationReply KeepImagingLevels(OperationContext& context);
};

}  // namespace fakecam
