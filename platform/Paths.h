#pragma once
// Module and folder paths. Folders are returned without a trailing separator unless noted.

#include <string>
#include <string_view>

namespace platform {

std::string GetModuleDirectory();       // folder of the module holding this code (dladdr); "" when unknown
std::string GetHostProgramDirectory();  // folder of the running program (/proc/self/exe); "" when unknown
std::string GetWindowsDirectory();      // the configured Windows folder (Settings.h)
std::string GetTempDirectory();         // the configured temporary folder, with a trailing '/' like GetTempPath
std::string JoinPath(std::string_view folder,
                     std::string_view name);           // one '/' between; '\\' in name counts as a separator
std::string ParentDirectory(std::string_view folder);  // up to the last '/' or '\\', without it; "" when none
bool EnsureDirectory(const std::string& folder);       // creates the folder and its parents; true when it exists

}  // namespace platform
