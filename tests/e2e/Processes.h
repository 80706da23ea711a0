// Real processes for end-to-end tests: the camera simulator and the host harness.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A camera-sim child process, started and stopped by the test.
class CameraSim {
 public:
  explicit CameraSim(std::vector<std::string> arguments);
  ~CameraSim();
  CameraSim(const CameraSim&) = delete;
  CameraSim& operator=(const CameraSim&) = delete;

  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  const Json::Value& ReadyLine() const { return ready_; }
  // Sends a signal to the simulator (SIGUSR1 takes its RTSP server down, SIGUSR2 brings it back).
  void Signal(int number) const;
  // Requests the simulator recorded, one JSON object per line of its log.
  std::vector<Json::Value> RequestLog() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  Json::Value ready_;
  std::string logFile_;
};

struct HostRun {
  int exitCode = -1;
  std::vector<Json::Value> lines;  // every JSON line the harness printed
  std::string stderrText;          // the plug-in's debugger output
  // lines of one kind (and, when given, one "call")
  std::vector<Json::Value> Of(const std::string& kind, const std::string& call = "") const;
};

// Runs vistrel-host with the arguments and collects its output; bounded by the time-out.
HostRun RunHost(const std::vector<std::string>& arguments, std::chrono::seconds timeout = std::chrono::seconds(90),
                const std::vector<std::string>& environment = {});

// The arguments of a vistrel-host run of command against the camera at 127.0.0.1:port, logged in as
// admin with password; options and then extra follow.
inline std::vector<std::string> HostCommandLine(const std::string& command, int port, const std::string& password,
                                                std::vector<std::string> options = {},
                                                const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = {command,  "--host", "127.0.0.1",  "--port", std::to_string(port),
                                        "--user", "admin",  "--password", password};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

std::string BinDir();  // the folder of camera-sim and vistrel-host

// A camera-sim scenario written to a temporary file that lives as long as the object.
class TempScenario {
 public:
  explicit TempScenario(const std::string& json);
  ~TempScenario();
  TempScenario(const TempScenario&) = delete;
  TempScenario& operator=(const TempScenario&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
