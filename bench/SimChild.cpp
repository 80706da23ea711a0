/*
 * Starts the simulator as a child process, learns its ports from the JSON line it prints first,
 * and stops it on destruction. The log file is created before the fork so that its path can be
 * passed on the command line; it can be read back as JSON lines and is removed once the process
 * has been reaped.
 */
#include "bench/SimChild.h"
#include "tests/e2e/ReadyLine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr auto kReadyWait = std::chrono::seconds(20);  // camera-sim prints its ready line within this
constexpr auto kStopWait = std::chrono::seconds(5);    // a stopped simulator is given this long

bool ParseJson(const std::string& line, Json::Value& out) {
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(line);
  // Valid JSON that is not an object, such as an array, is refused too, so callers can look up
  // members by name.
  return Json::parseFromStream(builder, in, &out, &errors) && out.isObject();
}

}  // namespace

std::vector<Json::Value> ParseJsonLines(const std::string& text) {
  std::vector<Json::Value> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Json::Value value;
    if (!line.empty() && line[0] == '{' && ParseJson(line, value)) lines.push_back(value);
  }
  return lines;
}

SimChild::SimChild(const std::string& program, std::vector<std::string> arguments) {
  char logTemplate[] = "/tmp/bench-camera-sim-log-XXXXXX";
  const int logFd = mkstemp(logTemplate);
  if (logFd < 0) return;
  close(logFd);
  logPath_ = logTemplate;
  arguments.insert(arguments.begin(), program);
  arguments.push_back("--log");
  arguments.push_back(logPath_);
  int out[2];
  // Exec closes both pipe ends in the child, while the copy dup2 makes on standard output lacks
  // the close-on-exec flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a benchmark that dies takes its children with it
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& arg : arguments) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent held its own write end, a child that exits early would never produce end of
  // file for the read below.
  close(out[1]);
  // A failed fork yields an empty line, which does not parse, so the ports keep their initial
  // values.
  const std::string line = pid_ > 0 ? ReadFirstLine(out[0], kReadyWait) : std::string();
  close(out[0]);
  Json::Value ready;
  if (ParseJson(line, ready) && ready["kind"].asString() == "ready") {
    onvifPort_ = ready["onvif_port"].asInt();
    rtspPort_ = ready["rtsp_port"].asInt();
  }
}

SimChild::~SimChild() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // waitpid has no time-out: a watchdog kills a simulator that does not stop within the bound.
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!stopped.wait_for(lock, kStopWait, [&] { return done; })) kill(pid_, SIGKILL);
    });
    int status = 0;
    waitpid(pid_, &status, 0);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    stopped.notify_all();
    watchdog.join();
  }
  if (!logPath_.empty()) unlink(logPath_.c_str());
}

std::vector<Json::Value> SimChild::Requests() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return ParseJsonLines(text.str());
}
