// What a long-running host watches for leaks: the process's open descriptors, threads and resident
// memory, read before and after a number of start/stop cycles and printed as one JSON line.
#pragma once

struct ProcessCounts {
  long fds = 0;      // entries of /proc/self/fd, the reading's own descriptor left out
  long threads = 0;  // "Threads:" of /proc/self/status
  long rssKib = 0;   // "VmRSS:" of /proc/self/status, in KiB
};

// The counts of this process now; a count that cannot be read is -1.
ProcessCounts ReadProcessCounts();
// Prints {"kind":"cycles","cycles":N,"fds_before":..,"fds_after":..,"threads_before":..,
// "threads_after":..,"rss_kib_before":..,"rss_kib_after":..}.
void PrintCycles(int cycles, const ProcessCounts& before, const ProcessCounts& after);
