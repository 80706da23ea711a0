#pragma once
// The Windows private-profile (INI file) functions with their Windows semantics:
// - a file name without any '/' or '\\' is looked up in the Windows folder (Settings.h);
//   both separators are accepted in paths;
// - section and key names match without regard to ASCII case; the first matching section counts;
// - lines beginning with ';' are comments; "\r\n" and "\n" line ends are both read;
// - blanks around values and the default are trimmed, and a value in matching quotes is unquoted;
// - a missing file, section or key yields the default (a null default is "").

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Copies the value (or, with a null section, every section name; with a null key, every key name of the
// section, NUL-separated and ended by a double NUL) into buffer. Returns the characters copied without the
// terminating NUL; a value cut to fit returns size - 1, a cut list returns size - 2.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* fileName);

// Reads the leading number of the value (decimal, or hex after "0x", optional sign), ignoring what follows;
// 0 when it does not begin with a number; defaultValue when the key is missing or empty.
uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName);

// Sets key=value in section, creating the file, section or key as needed and keeping every other line in
// its place. A null value deletes the key, a null key deletes the whole section. The file is replaced as a
// whole (written beside it and renamed), so readers never see half a file. False on failure.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// One section of a profile file, read from the file once, for many lookups with the rules above: a
// list of a few hundred keys costs one read of the file, not one per key.
class ProfileSection {
 public:
  ProfileSection(const char* section, const char* fileName);
  // As GetPrivateProfileString of one key into a buffer of size characters (size at least 1).
  std::string String(const char* key, const char* defaultValue, uint32_t size) const;
  // As GetPrivateProfileInt.
  uint32_t Int(const char* key, int32_t defaultValue) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // key and unquoted value, in file order
};

// The path that a profile file name refers to (in the Windows folder when it names no folder).
std::string ResolveProfilePath(const char* fileName);

}  // namespace platform
