// Event service (tev) and pull-point subscription manager (tev PullMessages, wsnt Renew and
// Unsubscribe) operations of the fake camera.
#pragma once

namespace fakecam {

class OperationTable;

class EventOperations {
 public:
  // Adds every event and subscription-manager operation to the table.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
