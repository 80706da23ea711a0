#include "platform/PrivateProfile.h"

#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr char kCommentMark = ';';
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kTempSuffix = ".XXXXXX";  // mkstemp pattern for the replacement file
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
constexpr uint32_t kListTerminatorRoom = 2;  // a name list ends with two NULs
constexpr mode_t kNewFileMode = 0644;        // owner writes, everyone reads, like a file an editor creates
constexpr mode_t kModeBits = 07777;          // permission bits of st_mode

// One lock for every profile file of the process: concurrent writers never lose each other's changes.
std::mutex& ProfileMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The file as lines without their line ends, plus the line end it was written with.
struct ProfileText {
  std::vector<std::string> lines;
  std::string lineEnd = "\n";
};

ProfileText ReadProfile(const std::string& path) {
  ProfileText text;
  std::ifstream in(path, std::ios::binary);
  if (!in) return text;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.pop_back();
    if (first && crlf) text.lineEnd = "\r\n";
    first = false;
    text.lines.push_back(line);
  }
  return text;
}

// The profile file a name refers to, read under the profiles' lock; no lines when the name refers
// to none or the file cannot be read.
ProfileText ReadNamedProfile(const char* fileName) {
  const std::string path = ResolveProfilePath(fileName);
  if (path.empty()) return {};
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return ReadProfile(path);
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const std::size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// The key and value when the line is a key line (not a comment, header or blank line).
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == kCommentMark || trimmed.front() == '[') return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return KeyLine{trimmed, {}};
  return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Index range [begin, end) of the first section named `section`: begin is its header line; end the next header.
struct SectionRange {
  std::size_t header;
  std::size_t end;
};

std::optional<SectionRange> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i]);
    if (!name || !EqualNoCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, const SectionRange& range,
                                   std::string_view key) {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto entry = ParseKeyLine(lines[i]);
    if (entry && EqualNoCase(entry->key, key)) return i;
  }
  return std::nullopt;
}

// Copies one text with the value rule: cut to size - 1 characters, NUL-terminated.
uint32_t CopyValue(std::string_view text, char* buffer, uint32_t size) {
  const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = '\0';
  return static_cast<uint32_t>(count);
}

// Copies names NUL-separated with a final extra NUL; a list that does not fit is cut and returns size - 2.
uint32_t CopyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
  if (size < kListTerminatorRoom) {
    buffer[0] = '\0';
    return 0;
  }
  const std::size_t room = size - kListTerminatorRoom;  // characters before the two closing NULs
  std::size_t used = 0;
  for (const std::string& name : names) {
    const std::size_t needed = name.size() + 1;
    if (used + needed > room + 1) {
      const std::size_t part = used <= room ? room - used : 0;
      std::copy_n(name.data(), part, buffer + used);
      buffer[room] = '\0';
      buffer[room + 1] = '\0';
      return static_cast<uint32_t>(room);
    }
    std::copy_n(name.data(), name.size(), buffer + used);
    buffer[used + name.size()] = '\0';
    used += needed;
  }
  buffer[used] = '\0';
  if (used == 0 && size > 1) buffer[1] = '\0';
  return static_cast<uint32_t>(used);
}

bool WriteWhole(const std::string& path, const ProfileText& text) {
  std::string content;
  for (const std::string& line : text.lines) {
    content += line;
    content += text.lineEnd;
  }
  std::string pattern = path + std::string(kTempSuffix);
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; the replacement keeps the old file's mode, a new one gets the usual mode.
  struct stat existing {};
  ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & kModeBits) : kNewFileMode);
  const char* data = content.data();
  std::size_t left = content.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(pattern.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

// A number value read into this much room, as Windows reads one.
constexpr uint32_t kIntValueBuffer = 256;

// The leading number of a value (decimal, or hex after "0x", optional sign); defaultValue for an empty
// value. Any number of digits is read; the value wraps like an unsigned 32-bit accumulator, as Windows does.
uint32_t ParseProfileInt(std::string_view value, int32_t defaultValue) {
  if (value.empty()) return static_cast<uint32_t>(defaultValue);
  std::size_t i = 0;
  bool negative = false;
  if (value[i] == '-' || value[i] == '+') {
    negative = value[i] == '-';
    ++i;
  }
  int base = kDecimalBase;
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = kHexBase;
    i += 2;
  }
  uint32_t result = 0;
  for (; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    int digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == kHexBase && std::isxdigit(c)) {
      digit = std::tolower(c) - 'a' + kDecimalBase;
    } else {
      break;
    }
    result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return negative ? 0u - result : result;
}

bool NamesAFolder(std::string_view fileName) { return fileName.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

std::string ResolveProfilePath(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return std::string();
  const std::string_view name(fileName);
  if (!NamesAFolder(name)) return JoinPath(GetWindowsDirectory(), name);
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  try {
    const ProfileText text = ReadNamedProfile(fileName);
    if (section == nullptr) {
      std::vector<std::string> names;
      for (const std::string& line : text.lines) {
        if (const auto name = SectionName(line)) names.emplace_back(*name);
      }
      return CopyList(names, buffer, size);
    }
    const auto range = FindSection(text.lines, section);
    if (key == nullptr) {
      std::vector<std::string> names;
      if (range) {
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
          if (const auto entry = ParseKeyLine(text.lines[i])) names.emplace_back(entry->key);
        }
      }
      return CopyList(names, buffer, size);
    }
    if (range) {
      if (const auto index = FindKey(text.lines, *range, key)) {
        return CopyValue(Unquote(ParseKeyLine(text.lines[*index])->value), buffer, size);
      }
    }
    return CopyValue(Trim(defaultValue != nullptr ? std::string_view(defaultValue) : std::string_view()), buffer, size);
  } catch (...) {
    buffer[0] = '\0';
    return 0;
  }
}

uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName) {
  char value[kIntValueBuffer];
  GetPrivateProfileString(section, key, "", value, kIntValueBuffer, fileName);
  return ParseProfileInt(value, defaultValue);
}

ProfileSection::ProfileSection(const char* section, const char* fileName) {
  if (section == nullptr) return;
  try {
    const ProfileText text = ReadNamedProfile(fileName);
    const auto range = FindSection(text.lines, section);
    if (!range) return;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
      if (const auto entry = ParseKeyLine(text.lines[i])) entries_.emplace_back(entry->key, Unquote(entry->value));
    }
  } catch (...) {
    entries_.clear();  // as an unreadable file: every lookup gives its default
  }
}

std::string ProfileSection::String(const char* key, const char* defaultValue, uint32_t size) const {
  if (size == 0) return {};
  std::string_view value = Trim(defaultValue != nullptr ? std::string_view(defaultValue) : std::string_view());
  if (key != nullptr) {
    // The first of the key's lines counts, as in the file lookup.
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return EqualNoCase(entry.first, key); });
    if (found != entries_.end()) value = found->second;
  }
  return std::string(value.substr(0, size - 1));
}

uint32_t ProfileSection::Int(const char* key, int32_t defaultValue) const {
  return ParseProfileInt(String(key, "", kIntValueBuffer), defaultValue);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  if (section == nullptr) return false;
  try {
    const std::string path = ResolveProfilePath(fileName);
    if (path.empty()) return false;
    // The Windows folder is ours to create; any other folder must already exist, as on Windows.
    if (fileName != nullptr && !NamesAFolder(fileName)) EnsureDirectory(GetWindowsDirectory());

    std::lock_guard<std::mutex> lock(ProfileMutex());
    ProfileText text = ReadProfile(path);
    std::vector<std::string>& lines = text.lines;
    const auto range = FindSection(lines, section);

    if (key == nullptr) {
      if (!range) return true;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                  lines.begin() + static_cast<std::ptrdiff_t>(range->end));
      return WriteWhole(path, text);
    }
    if (value == nullptr) {
      if (!range) return true;
      const auto index = FindKey(lines, *range, key);
      if (!index) return true;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*index));
      return WriteWhole(path, text);
    }

    const std::string entry = std::string(key) + "=" + value;
    if (!range) {
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    } else if (const auto index = FindKey(lines, *range, key)) {
      // Keep the key as spelled in the file; only the value changes.
      const std::string existingKey(ParseKeyLine(lines[*index])->key);
      lines[*index] = existingKey + "=" + value;
    } else {
      // After the section's last non-blank line, so blank separators stay between sections.
      std::size_t at = range->end;
      while (at > range->header + 1 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
    return WriteWhole(path, text);
  } catch (...) {
    return false;
  }
}

}  // namespace platform
