#include "audio/AudioLibraries.h"

#include <string>

#include "platform/DebugOutput.h"
#include "platform/DynamicLibrary.h"

namespace {

constexpr const char* kAlsaLibrary = "libasound.so.2";
constexpr const char* kSpandspLibrary = "libspandsp.so.2";

// The library stays loaded for the rest of the process (its functions may be running on any
// thread); null, told, when it cannot be opened.
const platform::DynamicLibrary* Open(const char* soname) {
  auto* library = new platform::DynamicLibrary;
  if (library->Open(soname)) return library;
  platform::OutputDebugString("[ONVIF_64] cannot load " + std::string(soname) + ": " + library->LastError() + "\n");
  delete library;
  return nullptr;
}

template <typename F>
bool Resolve(const platform::DynamicLibrary& library, const char* name, F& function) {
  function = reinterpret_cast<F>(library.Symbol(name));
  if (function == nullptr) platform::OutputDebugString("[ONVIF_64] no " + std::string(name) + " to load\n");
  return function != nullptr;
}

}  // namespace

const AlsaFunctions* Alsa() {
  static const AlsaFunctions* const loaded = []() -> const AlsaFunctions* {
    static AlsaFunctions table{};
    const platform::DynamicLibrary* library = Open(kAlsaLibrary);
    const bool all =
        library != nullptr && Resolve(*library, "snd_pcm_open", table.open) &&
        Resolve(*library, "snd_pcm_set_params", table.setParams) && Resolve(*library, "snd_pcm_state", table.state) &&
        Resolve(*library, "snd_pcm_prepare", table.prepare) && Resolve(*library, "snd_pcm_start", table.start) &&
        Resolve(*library, "snd_pcm_drop", table.drop) && Resolve(*library, "snd_pcm_recover", table.recover) &&
        Resolve(*library, "snd_pcm_wait", table.wait) && Resolve(*library, "snd_pcm_readi", table.readi) &&
        Resolve(*library, "snd_pcm_close", table.close);
    return all ? &table : nullptr;
  }();
  return loaded;
}

const G726Functions* G726() {
  static const G726Functions* const loaded = []() -> const G726Functions* {
    static G726Functions table{};
    const platform::DynamicLibrary* library = Open(kSpandspLibrary);
    const bool all = library != nullptr && Resolve(*library, "g726_init", table.init) &&
                     Resolve(*library, "g726_encode", table.encode) && Resolve(*library, "g726_free", table.free);
    return all ? &table : nullptr;
  }();
  return loaded;
}
