/*
 * Samples this process's descriptor, thread and memory figures from /proc and prints a before and
 * after pair as one line. The three figures are read one after another, so they are not a single
 * snapshot.
 */
#include "tools/vistrel-host/ProcessCounts.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/vistrel-host/JsonLines.h"

namespace {

long CountDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  long entries = 0;
  while (const dirent* entry = readdir(folder)) {
    // Skips "." and ".."; descriptor entries are named by number.
    if (entry->d_name[0] != '.') ++entries;
  }
  closedir(folder);
  // With 0, 1 and 2 open, the listing adds a fourth entry and 3 is returned.
  return entries - 1;  // the listing's own descriptor
}

// The number after "key:" in /proc/self/status; -1 when the line is missing.
long StatusValue(const std::string& key) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = key + ":";
  for (std::string line; std::getline(status, line);) {
    // strtol skips the blanks after the colon and stops at the unit, so "VmRSS:   5120 kB" gives
    // 5120.
    if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

}  // namespace

ProcessCounts ReadProcessCounts() {
  ProcessCounts counts;
  counts.fds = CountDescriptors();
  counts.threads = StatusValue("Threads");
  counts.rssKib = StatusValue("VmRSS");
  return counts;
}

void PrintCycles(int cycles, const ProcessCounts& before, const ProcessCounts& after) {
  Json::Value v;
  v["kind"] = "cycles";
  v["cycles"] = cycles;
  // A failed reading is printed as its -1.
  v["fds_before"] = static_cast<Json::Int64>(before.fds);
  v["fds_after"] = static_cast<Json::Int64>(after.fds);
  v["threads_before"] = static_cast<Json::Int64>(before.threads);
  v["threads_after"] = static_cast<Json::Int64>(after.threads);
  v["rss_kib_before"] = static_cast<Json::Int64>(before.rssKib);
  v["rss_kib_after"] = static_cast<Json::Int64>(after.rssKib);
  jsonlines::Print(v);
}
