#pragma once
// A shared object opened with dlopen and closed when its owner goes away.

#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  bool Open(const std::string& path);    // loads the library (closing any earlier one); true on success
  void* Symbol(const char* name) const;  // address of an exported symbol; nullptr when absent or not open
  void Close();                          // unloads the library; harmless when not open
  bool IsOpen() const;                   // true while a library is loaded
  std::string LastError() const;         // the loader's text for the last failure; "" after success

 private:
  void* handle_ = nullptr;
  mutable std::string lastError_;
};

}  // namespace platform
