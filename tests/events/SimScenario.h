// Helpers of the end-to-end event tests: a scenario file for camera-sim, the harness arguments
// and the lookups over what the harness printed and the simulator logged.
#pragma once

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

// A scenario written to a temporary file, removed with the object.
class EventScenario {
 public:
  explicit EventScenario(const Json::Value& scenario) {
    char name[] = "/tmp/events-scenario-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    Json::StreamWriterBuilder writer;
    std::ofstream(path_) << Json::writeString(writer, scenario);
  }
  ~EventScenario() { unlink(path_.c_str()); }
  EventScenario(const EventScenario&) = delete;
  EventScenario& operator=(const EventScenario&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline constexpr const char* kSimPassword = "events-pw-1";

inline std::vector<std::string> SimArguments(const EventScenario& scenario, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"--password", kSimPassword, "--auth", "any", "--scenario", scenario.Path()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

inline std::vector<std::string> HostArguments(const std::string& command, int port, std::vector<std::string> extra) {
  return HostCommandLine(command, port, kSimPassword, {"--camera-number", "7"}, extra);
}

inline Json::Value Notification(const std::string& topic, const std::string& sourceName, const std::string& source,
                                const std::string& dataName, const std::string& data, int atMs, int repeatMs = 0) {
  Json::Value n;
  n["topic"] = topic;
  if (!source.empty()) n["source"][sourceName] = source;
  n["data"][dataName] = data;
  n["at_ms"] = atMs;
  if (repeatMs > 0) n["repeat_ms"] = repeatMs;
  return n;
}

// The input's and the relay's first states ("Initialized", due at once) that every fresh
// subscription reports.
inline void AppendInitialIoStates(Json::Value& scenario) {
  Json::Value input = Notification("tns1:Device/Trigger/DigitalInput", "InputToken", "1", "LogicalState", "true", 0);
  input["property_operation"] = "Initialized";
  Json::Value relay = Notification("tns1:Device/Trigger/Relay", "RelayToken", "1", "LogicalState", "active", 0);
  relay["property_operation"] = "Initialized";
  scenario["notifications"].append(input);
  scenario["notifications"].append(relay);
}

// Requests of one operation in the simulator's log.
inline std::vector<Json::Value> Requests(const CameraSim& sim, const std::string& operation) {
  std::vector<Json::Value> out;
  for (const auto& line : sim.RequestLog())
    if (line["operation"].asString() == operation) out.push_back(line);
  return out;
}

// Events of the harness output whose event type is type.
inline std::vector<Json::Value> EventsOf(const HostRun& run, int type) {
  std::vector<Json::Value> out;
  for (const auto& e : run.Of("event"))
    if (e["event_type"].asInt() == type) out.push_back(e);
  return out;
}

inline bool IsJsonReport(const Json::Value& e) {
  return e["event_type"].asInt() == 0xB008 && e["subtype"].asInt() == 600;
}

// The most pull-point subscriptions the camera held at once, from its log in arrival order: each
// granted CreatePullPointSubscription adds one, each granted Unsubscribe ends one (lapses are not
// counted, so this is an upper bound).
inline int MostLiveSubscriptions(const CameraSim& sim) {
  int live = 0;
  int most = 0;
  for (const auto& line : sim.RequestLog()) {
    if (line["status"].asInt() != 200) continue;
    if (line["operation"].asString() == "CreatePullPointSubscription") most = std::max(most, ++live);
    if (line["operation"].asString() == "Unsubscribe") --live;
  }
  return most;
}
