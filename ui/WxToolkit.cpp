#include "ui/WxToolkit.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <dlfcn.h>

#include <clocale>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/DebugOutput.h"

namespace {

// The program name the toolkit is started with (GTK wants an argv).
char kProgramName[] = "ONVIF_64";
// The toolkit's libraries stay loaded for the process once the plug-in was loaded: GTK, once started,
// keeps callbacks into them, and their one-time set-up is not undone by an unload.
constexpr const char* kToolkitLibraries[] = {"libwx_gtk3u_core-3.2.so.0", "libwx_baseu-3.2.so.0"};

std::mutex g_mutex;
bool g_started = false;
std::thread::id g_toolkitThread;  // the thread that started the toolkit; GTK serves only it

// Toolkit diagnostics and failed checks go to the debugger output instead of message boxes that
// would stop the host's thread.
void AssertToDebugOutput(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message) {
  platform::DebugPrintf("[ONVIF_64] dialog toolkit check failed: %s:%d %s %s %s\n", file.utf8_str().data(), line,
                        function.utf8_str().data(), condition.utf8_str().data(), message.utf8_str().data());
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Pins the toolkit's libraries at load (they are already mapped as the plug-in's dependencies, so this
// costs nothing), and stops the toolkit when the module is unloaded after a dialog was shown.
struct ToolkitLifetime {
  ToolkitLifetime() {
    for (const char* library : kToolkitLibraries) dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  ~ToolkitLifetime() { StopDialogToolkit(); }
} g_lifetime;

}  // namespace

bool StartDialogToolkit() {
  std::lock_guard<std::mutex> hold(g_mutex);
  if (g_started) {
    if (std::this_thread::get_id() == g_toolkitThread) return true;
    platform::OutputDebugString("[ONVIF_64] The dialogs run on the thread that showed the first one\n");
    return false;
  }
  if (!HasDisplay()) {
    platform::OutputDebugString("[ONVIF_64] No display for the dialogs\n");
    return false;
  }
  // GTK sets the process locale from the environment when it starts; the host's locale (and the
  // decimal point of every number the plug-in formats) stays as it was.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  wxSetAssertHandler(AssertToDebugOutput);
  wxApp::SetInstance(new wxApp());
  int argc = 1;
  char* argv[] = {kProgramName, nullptr};
  // Counted start: other users of the toolkit in the process (wxInitialize) share this one.
  const bool started = wxInitialize(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  if (!started) {
    platform::OutputDebugString("[ONVIF_64] The dialog toolkit could not open the display\n");
    return false;
  }
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxInitAllImageHandlers();
  g_started = true;
  g_toolkitThread = std::this_thread::get_id();
  return true;
}

void StopDialogToolkit() {
  std::lock_guard<std::mutex> hold(g_mutex);
  if (!g_started) return;
  wxUninitialize();
  // The toolkit library stays loaded after the plug-in goes: it keeps no pointer into our code.
  wxSetAssertHandler(nullptr);
  g_started = false;
}
