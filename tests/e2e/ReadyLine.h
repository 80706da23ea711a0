// The first line a child process writes to a pipe: camera-sim's ready line.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

// Reads from fd until the first line feed, the pipe's end or the bound; the text without the line feed.
inline std::string ReadFirstLine(int fd, std::chrono::milliseconds bound) {
  constexpr size_t kChunk = 1024;  // a ready line is far shorter
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string text;
  char buffer[kChunk];
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}
