// camera-sim as a benchmark's child process: started with its arguments and a request log, ready
// once its ready line is read, stopped (SIGTERM, then SIGKILL after a bound) when destroyed.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <string>
#include <vector>

class SimChild {
 public:
  SimChild(const std::string& program, std::vector<std::string> arguments);
  ~SimChild();
  SimChild(const SimChild&) = delete;
  SimChild& operator=(const SimChild&) = delete;

  bool Ready() const { return onvifPort_ > 0; }
  int OnvifPort() const { return onvifPort_; }
  int RtspPort() const { return rtspPort_; }
  // the requests logged so far, one JSON object each
  std::vector<Json::Value> Requests() const;

 private:
  pid_t pid_ = -1;
  int onvifPort_ = 0;
  int rtspPort_ = 0;
  std::string logPath_;
};

// The JSON objects of text, one per line; other lines are skipped.
std::vector<Json::Value> ParseJsonLines(const std::string& text);
