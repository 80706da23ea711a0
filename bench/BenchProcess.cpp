/*
 * Runs a child program with its standard output on a pipe, which the calling thread reads to the
 * end before wait4 collects exit status and resource use. A second thread kills the child if the
 * deadline, counted from just before the fork, passes first. The two threads coordinate through a
 * done flag guarded by a mutex.
 */
#include "bench/BenchProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr size_t kReadChunk = 65536;  // bytes per read of the child's output: a pipe's capacity

double Seconds(const timeval& value) { return value.tv_sec + value.tv_usec / kMicrosecondsPerSecond; }
}  // namespace

ProcessRun BenchProcess::Run(const std::vector<std::string>& argv, std::chrono::seconds bound,
                             const std::vector<std::string>& environment, const std::string& errorPath,
                             bool keepOutput) {
  ProcessRun result;
  int out[2];
  // O_CLOEXEC closes both pipe ends at exec; the copy dup2 puts on standard output stays open.
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return result;
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a benchmark that dies takes its children with it
    const int error =
        errorPath.empty() ? open("/dev/null", O_WRONLY) : open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error >= 0) dup2(error, STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; 127 is non-zero, so ok stays false. _exit skips the exit
    // handlers and stdio buffers inherited from the parent.
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end of file.
  close(out[1]);
  // Reading and wait4 have no time-out: block in them, with a watchdog that kills an overdue child
  // (which also ends the read, as the output closes).
  std::mutex mutex;
  std::condition_variable exited;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!exited.wait_until(lock, begin + bound, [&] { return done; })) kill(pid, SIGKILL);
  });
  char buffer[kReadChunk];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    // Still zero only before the first chunk is counted, so the time is taken once.
    if (result.outputBytes == 0) {
      result.firstOutputSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    result.outputBytes += static_cast<uint64_t>(n);
    if (keepOutput) result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  const pid_t reaped = wait4(pid, &status, 0, &usage);
  {
    std::lock_guard lock(mutex);
    // Set under the mutex so the watchdog cannot miss the wake-up between testing done and going
    // to sleep.
    done = true;
  }
  exited.notify_all();
  watchdog.join();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  result.maxRssKb = usage.ru_maxrss;
  // A child killed by the watchdog ended by a signal, so WIFEXITED is false and the run is not ok.
  result.ok = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}
