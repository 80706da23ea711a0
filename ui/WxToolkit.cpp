#include "ui/WxToolkit.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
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

// Opening the display takes well under a second; one that has not answered in this time counts as
// none for the asking call (the start goes on, and a later call waits for it again).
constexpr auto kToolkitStartBound = std::chrono::seconds(10);
// At unload the toolkit's thread gets this long to shut the toolkit down. Only a dialog still open
// (its host thread still waiting in it) holds it longer; the thread is then left to end on its own.
constexpr auto kToolkitStopBound = std::chrono::seconds(5);

// Toolkit diagnostics and failed checks go to the debugger output instead of message boxes that
// would stop the dialog's thread.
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

// Starts the toolkit on the calling thread, which GTK then serves.
bool OpenToolkit() {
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
  return true;
}

void CloseToolkit() {
  wxUninitialize();
  // The toolkit library stays loaded after the plug-in goes: it keeps no pointer into our code.
  wxSetAssertHandler(nullptr);
}

// The thread the toolkit runs on, and the dialog work that host threads hand it.
class DialogThread {
 public:
  bool Start();
  bool Run(const std::function<void()>& work);
  void Stop();

 private:
  enum class State {
    Idle,      // never started
    Starting,  // the thread is opening the display
    Running,   // takes work
    Failed,    // the start failed and the thread has ended; a later start tries again
    Stopping,  // told to end; takes no more work
    Ended,     // the toolkit was shut down; it is not started again in this process
  };
  struct Work {
    std::function<void()> run;
    bool done = false;     // ran to its end
    bool dropped = false;  // the toolkit stopped before it began
  };

  void Main();

  std::mutex mutex_;
  std::condition_variable changed_;  // the state, the queue or a work's outcome changed
  State state_ = State::Idle;
  std::deque<std::shared_ptr<Work>> queue_;
  std::thread thread_;
};

bool DialogThread::Start() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (state_ == State::Running) return true;
  if (state_ == State::Stopping || state_ == State::Ended) return false;
  if (state_ == State::Idle || state_ == State::Failed) {
    if (!HasDisplay()) {
      platform::OutputDebugString("[ONVIF_64] No display for the dialogs\n");
      return false;
    }
    if (thread_.joinable()) thread_.join();  // a failed start's thread, already at its end
    state_ = State::Starting;
    thread_ = std::thread(&DialogThread::Main, this);
  }
  if (!changed_.wait_for(hold, kToolkitStartBound, [this] { return state_ != State::Starting; })) {
    platform::OutputDebugString("[ONVIF_64] The dialog toolkit did not start in time\n");
    return false;
  }
  return state_ == State::Running;
}

bool DialogThread::Run(const std::function<void()>& run) {
  auto work = std::make_shared<Work>();
  work->run = run;
  std::unique_lock<std::mutex> hold(mutex_);
  if (state_ != State::Running) return false;
  queue_.push_back(work);
  changed_.notify_all();
  // No bound: the work is a modal dialog, open until its user closes it.
  changed_.wait(hold, [&] { return work->done || work->dropped; });
  return work->done;
}

void DialogThread::Stop() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (const auto& work : queue_) work->dropped = true;
  queue_.clear();
  changed_.notify_all();
  if (state_ != State::Starting && state_ != State::Running && state_ != State::Stopping) {
    state_ = State::Ended;
    if (thread_.joinable()) thread_.join();  // a failed start's thread, already at its end
    return;
  }
  state_ = State::Stopping;
  const bool ended = changed_.wait_for(hold, kToolkitStopBound, [this] { return state_ == State::Ended; });
  hold.unlock();
  if (ended) {
    thread_.join();
  } else {
    platform::OutputDebugString("[ONVIF_64] A dialog is still open; the dialog toolkit ends after it\n");
    thread_.detach();
  }
}

void DialogThread::Main() {
  const bool started = OpenToolkit();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!started) {
      state_ = state_ == State::Stopping ? State::Ended : State::Failed;
      changed_.notify_all();
      return;
    }
    if (state_ == State::Starting) state_ = State::Running;
    changed_.notify_all();
  }
  for (;;) {
    std::shared_ptr<Work> work;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      changed_.wait(hold, [this] { return !queue_.empty() || state_ == State::Stopping; });
      if (state_ == State::Stopping) break;
      work = queue_.front();
      queue_.pop_front();
    }
    try {
      work->run();
    } catch (const std::exception& e) {
      platform::DebugPrintf("[ONVIF_64] dialog: %s\n", e.what());
    } catch (...) {
      platform::OutputDebugString("[ONVIF_64] dialog: unknown exception\n");
    }
    std::lock_guard<std::mutex> hold(mutex_);
    work->done = true;
    changed_.notify_all();
  }
  CloseToolkit();
  std::lock_guard<std::mutex> hold(mutex_);
  state_ = State::Ended;
  changed_.notify_all();
}

// Never destroyed: a thread left to finish an open dialog at unload still uses it.
DialogThread& TheDialogThread() {
  static DialogThread* const thread = new DialogThread;
  return *thread;
}

// Pins the toolkit's libraries at load (they are already mapped as the plug-in's dependencies, so this
// costs nothing), and ends the toolkit's thread when the module is unloaded.
struct ToolkitLifetime {
  ToolkitLifetime() {
    for (const char* library : kToolkitLibraries) dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  ~ToolkitLifetime() { StopDialogToolkit(); }
} g_lifetime;

}  // namespace

bool StartDialogToolkit() { return TheDialogThread().Start(); }

bool RunOnDialogThread(const std::function<void()>& work) { return TheDialogThread().Run(work); }

void StopDialogToolkit() { TheDialogThread().Stop(); }
