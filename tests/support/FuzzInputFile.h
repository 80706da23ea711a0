// For fuzz targets of file readers: each input written to one file of this process's own, which
// the reader then opens by name as it opens the real file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzing {

// Writes the input to <temporary folder>/<name>.<process id> and answers that path.
inline std::string WriteInputFile(const char* name, const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()))).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) __builtin_trap();  // the fuzzer's own folder must take the file
  if (size > 0 && std::fwrite(data, 1, size, file) != size) __builtin_trap();
  std::fclose(file);
  return path;
}

}  // namespace fuzzing
