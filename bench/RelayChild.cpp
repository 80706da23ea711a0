/*
 * Forks and executes one command with its output discarded, then reports its wall time, CPU time
 * and success. The caller blocks until the child is reaped, while a second thread enforces the
 * deadline; a mutex-guarded flag tells that thread the child has ended.
 */
#include "bench/RelayChild.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
constexpr double kMicrosecondsPerSecond = 1e6;

double Seconds(const timeval& value) { return value.tv_sec + value.tv_usec / kMicrosecondsPerSecond; }
}  // namespace

ChildResult RelayChild::Run(const std::vector<std::string>& argv, std::chrono::seconds bound) {
  ChildResult result;
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when exec fails: the non-zero status makes the run count as failed, and _exit
    // skips the exit handlers and stdio buffers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const auto deadline = begin + bound;
  // wait4 has no time-out: block in it, with a watchdog that kills an overdue child.
  std::mutex mutex;
  std::condition_variable exited;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so a child that ended before this thread got here
    // is still noticed.
    if (!exited.wait_until(lock, deadline, [&] { return done; })) kill(pid, SIGKILL);
  });
  const pid_t reaped = wait4(pid, &status, 0, &usage);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  exited.notify_all();
  watchdog.join();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  result.ok = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}
