// Media2 (tr2) operations of the fake camera; all answer ActionNotSupported when the scenario has
// no media2.
#pragma once

namespace fakecam {

class OperationTable;

class Media2Operations {
 public:
  // Adds every media2 operation to the table.
  static void Register(OperationTable& table);
};

}  // namespace fakecam
