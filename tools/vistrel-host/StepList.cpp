#include "tools/vistrel-host/StepList.h"

#include <cstdlib>
#include <sstream>

int Step::Int(const std::string& key, int fallback) const {
  auto it = words.find(key);
  return it == words.end() ? fallback : std::atoi(it->second.c_str());
}

std::string Step::Text(const std::string& key, const std::string& fallback) const {
  auto it = words.find(key);
  return it == words.end() ? fallback : it->second;
}

std::vector<Step> ReadSteps(const std::string& text) {
  std::vector<Step> steps;
  std::stringstream all(text);
  std::string item;
  while (std::getline(all, item, ';')) {
    std::stringstream words(item);
    Step step;
    std::string word;
    while (words >> word) {
      const size_t equals = word.find('=');
      if (step.verb.empty() && equals == std::string::npos) step.verb = word;
      else if (equals != std::string::npos) step.words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    if (!step.verb.empty()) steps.push_back(step);
  }
  return steps;
}
