// Device administration of the fake camera: user accounts, relay output settings that it keeps,
// network interface and scope changes, and the scenario's cell-motion layout.
#pragma once

namespace fakecam {

class OperationTable;

class DeviceAdminOperations {
 public:
  // Adds the operations; registered after the device and media operations, whose relay-output and
  // analytics replies it replaces with ones that reflect the kept settings and the scenario.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
