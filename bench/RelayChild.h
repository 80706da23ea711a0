// A child process of the benchmark: started, waited for, and measured (wall time and CPU time).
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ChildResult {
  bool ok = false;         // exited with status 0 within the bound
  double wallSeconds = 0;  // from spawn to exit
  double cpuSeconds = 0;   // user + system time of the child
};

class RelayChild {
 public:
  // runs the program with its arguments, killing it after the bound
  static ChildResult Run(const std::vector<std::string>& argv, std::chrono::seconds bound);
};
