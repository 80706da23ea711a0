// PTZ (tptz), imaging (timg) and analytics (tan) operations of the fake camera: the node and option
// queries, and moves that are accepted and recorded without moving anything.
#pragma once

namespace fakecam {

class OperationTable;

class PtzImagingOperations {
 public:
  // Adds every PTZ, imaging and analytics operation to the table.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
