// The harness's step lists: steps separated by ';', each a verb followed by key=value words.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/vistrel-host/JsonLines.h"

struct Step {
  std::string verb;
  std::map<std::string, std::string> words;
  int Int(const std::string& key, int fallback) const;
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  bool Has(const std::string& key) const { return words.count(key) != 0; }
};

std::vector<Step> ReadSteps(const std::string& text);

// Prints {"kind":"result","call":call,"result":0|1} with the extra members.
void PrintStepResult(const std::string& call, bool result, Json::Value extra);
// "sleep ms=M": waits M milliseconds, at most a minute.
void SleepStep(const Step& step);
