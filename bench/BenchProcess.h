// A child process of a benchmark whose output is kept: started, read, waited for and measured.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProcessRun {
  bool ok = false;         // exited with status 0 within the bound
  double wallSeconds = 0;  // from spawn to exit
  double cpuSeconds = 0;   // user + system time of the child
  long maxRssKb = 0;       // the child's peak resident memory
  std::string output;      // everything it wrote to standard output
};

class BenchProcess {
 public:
  // runs the program with its arguments and extra environment ("NAME=value"), keeping its standard
  // output and sending its standard error to errorPath (or /dev/null); killed after the bound
  static ProcessRun Run(const std::vector<std::string>& argv, std::chrono::seconds bound,
                        const std::vector<std::string>& environment = {}, const std::string& errorPath = "");
};
