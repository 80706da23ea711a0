/*
 * Wraps one dlopen handle with a single owner. Open replaces the current library, Symbol looks up
 * addresses in it, and Close or the destructor releases it. Failures of Open and Symbol leave
 * their text in lastError_, and a later success clears it.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace platform {
namespace {

// dlerror also clears the pending message, so it can be read just once per failure.
std::string TakeLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown loader error");
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

// The source is left with a null handle, so its destructor does not close the library now held
// here.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), lastError_(std::move(other.lastError_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    lastError_ = std::move(other.lastError_);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  // Symbols resolved on load so a broken library fails here, not on first call; kept private to it.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    lastError_ = TakeLoaderError();
    return false;
  }
  lastError_.clear();
  return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) {
    lastError_ = "library not open";
    return nullptr;
  }
  // Discards any stale message, so the text read after a failed dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    lastError_ = TakeLoaderError();
    return nullptr;
  }
  lastError_.clear();
  return address;
}

// Addresses obtained from Symbol must not be used after this.
void DynamicLibrary::Close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

bool DynamicLibrary::IsOpen() const { return handle_ != nullptr; }

std::string DynamicLibrary::LastError() const { return lastError_; }

}  // namespace platform
