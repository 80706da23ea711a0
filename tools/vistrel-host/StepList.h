// The harness's step lists: steps separated by ';', each a verb and key=value words.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Step {
  std::string verb;
  std::map<std::string, std::string> words;
  int Int(const std::string& key, int fallback) const;
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  bool Has(const std::string& key) const { return words.count(key) != 0; }
};

std::vector<Step> ReadSteps(const std::string& text);
