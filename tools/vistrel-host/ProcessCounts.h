// What a process holds of the system, read from /proc/self: the harness takes it before and after
// many start/stop cycles, where a leak shows as a count that grows with the cycles.
#pragma once

#include <cstdint>

struct ProcessCounts {
  int64_t descriptors = -1;  // open file descriptors (-1: unreadable)
  int64_t threads = -1;      // threads of the process
  int64_t rssKib = -1;       // resident set size in KiB
};

// a snapshot of this process now
ProcessCounts ReadProcessCounts();

// prints the one line of kind "cycles": the number of cycles and both snapshots
void PrintCycles(int cycles, const ProcessCounts& before, const ProcessCounts& after);
