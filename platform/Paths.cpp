/*
 * Finds the folders the program works with and joins path text. Module and program folders come
 * from the loader and from /proc, and both are cut by ParentDirectory; the Windows and temporary
 * folders come from Settings. Lookup failures give an empty string instead of an exception.
 */
#include "platform/Paths.h"

#include "platform/Settings.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Any function of ours serves as the code address dladdr resolves to its module.
void ModuleAnchor() {}

std::string ToSlashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

// Works on text alone: "/usr/lib" gives "/usr", while "/usr/lib/" only loses its final slash.
std::string ParentDirectory(std::string_view folder) {
  const std::size_t last = folder.find_last_of("/\\");
  if (last == std::string_view::npos) return std::string();
  if (last == 0) return std::string(folder.substr(0, 1));  // the root stays the root
  return std::string(folder.substr(0, last));
}

std::string GetModuleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return std::string();
  }
  std::error_code error;
  // The loader may report a relative name, which is resolved against the current directory at the
  // time of the call.
  std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
  if (error) return std::string();
  return ParentDirectory(file.lexically_normal().string());
}

std::string GetHostProgramDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return ParentDirectory(exe.string());
}

std::string GetWindowsDirectory() { return Settings().windowsDirectory; }

std::string GetTempDirectory() {
  std::string folder = Settings().tempDirectory;
  if (folder.empty() || !IsSeparator(folder.back())) folder.push_back('/');
  return folder;
}

// Joining "/opt/app//" and "\sub\a.ini" gives "/opt/app/sub/a.ini". Leading separators of name are
// dropped, so it cannot replace folder as an absolute path would. An empty folder returns the name
// alone, still without them.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  while (joined.size() > 1 && IsSeparator(joined.back())) joined.pop_back();
  std::size_t start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  const std::string rest = ToSlashes(name.substr(start));
  if (joined.empty()) return rest;
  if (joined != "/") joined.push_back('/');
  return joined + rest;
}

bool EnsureDirectory(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The check decides the result, because create_directories also returns false when the folder
  // already exists. A plain file at that path gives false.
  return std::filesystem::is_directory(folder, error);
}

}  // namespace platform
