/*
 * Renders an object with no indentation, so it has no line breaks, before taking the lock; text,
 * newline and flush then go out together.
 */
#include "tools/vistrel-host/JsonLines.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace jsonlines {

void Print(const Json::Value& object) {
  static std::mutex outputMutex;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::string line = Json::writeString(builder, object);
  std::lock_guard lock(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace jsonlines
