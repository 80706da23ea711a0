// Device management (tds) and device I/O (tmd) operations of the fake camera.
#pragma once

namespace fakecam {

class OperationTable;

class DeviceOperations {
 public:
  // Adds every device and device-I/O operation to the table.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
