// A child process of a benchmark whose output is kept: started, read, waited for and measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ProcessRun {
  bool ok = false;                 // exited with status 0 within the bound
  double wallSeconds = 0;          // from spawn to exit
  double cpuSeconds = 0;           // user + system time of the child
  long maxRssKb = 0;               // the child's peak resident memory
  std::string output;              // everything it wrote to standard output (when kept)
  uint64_t outputBytes = 0;        // how many bytes it wrote to standard output
  double firstOutputSeconds = -1;  // from spawn to its first byte of standard output (-1: none)
};

class BenchProcess {
 public:
  // runs the program with its arguments and extra environment ("NAME=value"), keeping its standard
  // output (or only counting its bytes, when the child writes media there) and sending its standard
  // error to errorPath (or /dev/null); killed after the bound
  static ProcessRun Run(const std::vector<std::string>& argv, std::chrono::seconds bound,
                        const std::vector<std::string>& environment = {}, const std::string& errorPath = "",
                        bool keepOutput = true);
};
