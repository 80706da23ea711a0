/*
 * Starts the camera simulator and the host harness as child processes and turns what they print or
 * log into JSON values for the tests. Both go through Spawn, which wires the child's output to
 * descriptors the caller opened; the caller then closes its own copy of the pipe's writing end, or
 * reading would not end when the child exits. RunHost works from start to finish in one call,
 * while CameraSim keeps its child from constructor to destructor. Waits for a child's exit run
 * against a deadline, after which the child is killed and reaped.
 */
#include "tests/e2e/Processes.h"
#include "tests/e2e/ReadyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// camera-sim prints its ready line within this bound.
constexpr auto kReadyWait = std::chrono::seconds(20);
// A stopped child is given this long before it is killed.
constexpr auto kStopWait = std::chrono::seconds(5);

// The object check turns away arrays and bare values, which the parser accepts too, so callers can
// look up members by name.
bool ParseJson(const std::string& line, Json::Value& out) {
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(line);
  return Json::parseFromStream(builder, in, &out, &errors) && out.isObject();
}

// Lines that don't start with an opening brace or don't parse are dropped silently, so plain log
// text may be mixed with the JSON.
std::vector<Json::Value> JsonLines(const std::string& text) {
  std::vector<Json::Value> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Json::Value value;
    if (!line.empty() && line[0] == '{' && ParseJson(line, value)) lines.push_back(value);
  }
  return lines;
}

// Answers the child's pid, or -1 when it could not be started. The first argument must be a path,
// since posix_spawn does not search PATH.
pid_t Spawn(const std::vector<std::string>& arguments, int stdoutFd, int stderrFd,
            const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates are made without close-on-exec, so they stay open in the child while pipe ends
  // opened with O_CLOEXEC close there.
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStorage;
  bool lsanOptions = false;
  // A variable the caller gives replaces the inherited one (getenv finds the first).
  auto given = [&](const std::string& entry) {
    // The name keeps its equals sign, so DISPLAY= does not match DISPLAY_X=, and the test at
    // position 0 keeps it from matching WAYLAND_DISPLAY=.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const auto& e : environment)
      if (e.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    lsanOptions = lsanOptions || std::string(*e).rfind("LSAN_OPTIONS=", 0) == 0;
    if (!given(*e)) envStorage.emplace_back(*e);
  }
  // Sanitizer builds: leaks inside GStreamer are not ours to report.
  if (!lsanOptions) envStorage.push_back(std::string("LSAN_OPTIONS=suppressions=") + VISTREL_TEST_LSAN_SUPPRESSIONS);
  // A given entry replaces the inherited one of its name (the first of a name is the one read).
  for (const auto& e : environment) {
    const std::string name = e.substr(0, e.find('=') + 1);
    // This also removes the LSAN_OPTIONS default added above when the caller gives its own.
    std::erase_if(envStorage, [&](const std::string& inherited) { return inherited.rfind(name, 0) == 0; });
    envStorage.push_back(e);
  }
  std::vector<char*> envp;
  // Pointers are taken once envStorage is complete, because its growth could move the strings and
  // leave earlier pointers dangling.
  for (auto& e : envStorage) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads everything from fd until it closes or the deadline passes.
std::string ReadAll(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  char buffer[4096];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A closed writing end wakes poll too; read then answers 0 and ends the loop. On a time-out
    // the text gathered so far is returned.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Answers the exit code, or -1 when a signal ended the child or the deadline passed.
int WaitChild(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string BinDir() {
  const char* dir = std::getenv("VISTREL_BIN_DIR");
  return dir != nullptr ? dir : VISTREL_TEST_BIN_DIR;
}

// mkstemp writes the final name into the array. The temporary stream closes at the end of its
// statement, so the JSON is flushed before the constructor returns.
TempScenario::TempScenario(const std::string& json) {
  char name[] = "/tmp/camera-sim-scenario-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  path_ = name;
  std::ofstream(path_) << json;
}

TempScenario::~TempScenario() { unlink(path_.c_str()); }

// A failed start leaves port_ at 0, so Ready answers false and tests must ask it first.
CameraSim::CameraSim(std::vector<std::string> arguments) {
  char logTemplate[] = "/tmp/camera-sim-log-XXXXXX";
  const int logFd = mkstemp(logTemplate);
  if (logFd >= 0) close(logFd);
  logFile_ = logTemplate;
  arguments.insert(arguments.begin(), BinDir() + "/camera-sim");
  arguments.push_back("--log");
  arguments.push_back(logFile_);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = Spawn(arguments, out[1], devnull, {});
  close(out[1]);
  close(devnull);
  const std::string line = pid_ > 0 ? ReadFirstLine(out[0], kReadyWait) : std::string();
  close(out[0]);
  Json::Value ready;
  if (ParseJson(line, ready) && ready["kind"].asString() == "ready") {
    ready_ = ready;
    port_ = ready["onvif_port"].asInt();
  }
}

CameraSim::~CameraSim() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    WaitChild(pid_, std::chrono::steady_clock::now() + kStopWait);
  }
  if (!logFile_.empty()) unlink(logFile_.c_str());
}

void CameraSim::Signal(int number) const {
  // The guard matters: kill with pid -1 would signal every process this user may signal.
  if (pid_ > 0) kill(pid_, number);
}

std::vector<Json::Value> CameraSim::RequestLog() const {
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return JsonLines(text.str());
}

std::vector<Json::Value> HostRun::Of(const std::string& kind, const std::string& call) const {
  std::vector<Json::Value> found;
  for (const auto& line : lines) {
    if (line["kind"].asString() == kind && (call.empty() || line["call"].asString() == call)) found.push_back(line);
  }
  return found;
}

HostRun RunHost(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                const std::vector<std::string>& environment) {
  HostRun run;
  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), BinDir() + "/vistrel-host");
  char errTemplate[] = "/tmp/vistrel-host-err-XXXXXX";
  const int errFd = mkstemp(errTemplate);
  int out[2];
  if (errFd < 0 || pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = Spawn(argv, out[1], errFd, environment);
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Output is drained before the wait, since a child blocked on a full pipe would not exit. Its
  // stderr goes to a file and needs no draining.
  const std::string text = ReadAll(out[0], deadline);
  close(out[0]);
  run.exitCode = pid > 0 ? WaitChild(pid, deadline) : -1;
  run.lines = JsonLines(text);
  std::ifstream err(errTemplate);
  std::stringstream errText;
  errText << err.rdbuf();
  run.stderrText = errText.str();
  close(errFd);
  unlink(errTemplate);
  return run;
}
