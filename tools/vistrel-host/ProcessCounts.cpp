#include "tools/vistrel-host/ProcessCounts.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/vistrel-host/JsonLines.h"

namespace {

// Entries of /proc/self/fd, less the descriptor the listing itself holds open.
int64_t OpenDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int64_t count = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count - 1;
}

// The number in front of a "Name:" line of /proc/self/status (kB for the memory lines).
int64_t StatusValue(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
      return std::strtoll(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

ProcessCounts ReadProcessCounts() {
  ProcessCounts counts;
  counts.descriptors = OpenDescriptors();
  counts.threads = StatusValue("Threads");
  counts.rssKib = StatusValue("VmRSS");
  return counts;
}

void PrintCycles(int cycles, const ProcessCounts& before, const ProcessCounts& after) {
  Json::Value v;
  v["kind"] = "cycles";
  v["cycles"] = cycles;
  v["fds_before"] = static_cast<Json::Int64>(before.descriptors);
  v["fds_after"] = static_cast<Json::Int64>(after.descriptors);
  v["threads_before"] = static_cast<Json::Int64>(before.threads);
  v["threads_after"] = static_cast<Json::Int64>(after.threads);
  v["rss_kib_before"] = static_cast<Json::Int64>(before.rssKib);
  v["rss_kib_after"] = static_cast<Json::Int64>(after.rssKib);
  jsonlines::Print(v);
}
