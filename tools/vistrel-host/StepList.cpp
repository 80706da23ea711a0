/*
 * Parses step texts into verbs and words, and holds the result line and the wait used by step
 * runners. Parsing reports no errors: unknown verbs and missing words are left to the caller.
 */
#include "tools/vistrel-host/StepList.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {
constexpr int kLongestSleepMs = 60000;  // a step waits at most a minute
}  // namespace

// The fallback covers a missing key only; "gop=" or "gop=abc" gives 0.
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
      // The first word without '=' is the verb and later ones are dropped. Splitting at the first
      // '=' turns "token=a=b" into token and "a=b".
      if (step.verb.empty() && equals == std::string::npos)
        step.verb = word;
      else if (equals != std::string::npos)
        step.words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    // A trailing ';' adds no step.
    if (!step.verb.empty()) steps.push_back(step);
  }
  return steps;
}

void PrintStepResult(const std::string& call, bool result, Json::Value extra) {
  // Set last, so these three replace fields of the same name in extra.
  extra["kind"] = "result";
  extra["call"] = call;
  extra["result"] = result ? 1 : 0;
  jsonlines::Print(extra);
}

void SleepStep(const Step& step) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(step.Int("ms", 0), 0, kLongestSleepMs)));
}
