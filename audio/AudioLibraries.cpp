/*
 * Loads ALSA and spandsp at run time and hands out tables of their functions. Alsa and G726 each
 * open their library and resolve the names one by one through the shared helpers. The two are
 * independent, so a missing coder does not cost the microphone.
 */
#include "audio/AudioLibraries.h"

#include <string>

#include "platform/DebugOutput.h"
#include "platform/DynamicLibrary.h"

namespace {

constexpr const char* kAlsaLibrary = "libasound.so.2";
constexpr const char* kSpandspLibrary = "libspandsp.so.2";

// Opens library as soname; false, told, when it cannot be opened. The library stays open until the
// plug-in itself is unloaded (by then none of its threads runs).
bool Open(platform::DynamicLibrary& library, const char* soname) {
  if (library.Open(soname)) return true;
  platform::OutputDebugString("[ONVIF_64] cannot load " + std::string(soname) + ": " + library.LastError() + "\n");
  return false;
}

// F is deduced from the table member, whose type comes from the library's header. The compiler
// cannot check that name belongs to that member, so each pair must be matched by hand.
template <typename F>
bool Resolve(const platform::DynamicLibrary& library, const char* name, F& function) {
  function = reinterpret_cast<F>(library.Symbol(name));
  if (function == nullptr) platform::OutputDebugString("[ONVIF_64] no " + std::string(name) + " to load\n");
  return function != nullptr;
}

}  // namespace

const AlsaFunctions* Alsa() {
  // The initializer runs once, even when several threads call at the same time. A failure is kept
  // too: later calls get null without another attempt.
  static const AlsaFunctions* const loaded = []() -> const AlsaFunctions* {
    static AlsaFunctions table{};
    static platform::DynamicLibrary library;
    // The chain stops at the first failure, so a single message is written and a partly filled
    // table is not handed out.
    const bool all =
        Open(library, kAlsaLibrary) && Resolve(library, "snd_pcm_open", table.open) &&
        Resolve(library, "snd_pcm_set_params", table.setParams) && Resolve(library, "snd_pcm_state", table.state) &&
        Resolve(library, "snd_pcm_prepare", table.prepare) && Resolve(library, "snd_pcm_start", table.start) &&
        Resolve(library, "snd_pcm_drop", table.drop) && Resolve(library, "snd_pcm_recover", table.recover) &&
        Resolve(library, "snd_pcm_wait", table.wait) && Resolve(library, "snd_pcm_readi", table.readi) &&
        Resolve(library, "snd_pcm_close", table.close);
    return all ? &table : nullptr;
  }();
  return loaded;
}

const G726Functions* G726() {
  static const G726Functions* const loaded = []() -> const G726Functions* {
    static G726Functions table{};
    static platform::DynamicLibrary library;
    const bool all = Open(library, kSpandspLibrary) && Resolve(library, "g726_init", table.init) &&
                     Resolve(library, "g726_encode", table.encode) && Resolve(library, "g726_free", table.free);
    return all ? &table : nullptr;
  }();
  return loaded;
}
