#pragma once
// The dialog toolkit (wxWidgets on GTK), started the first time a dialog is to be shown and never at
// load: loading the plug-in needs no display, and a host without one gets a clean refusal.
//
// GTK serves one thread only, so the toolkit runs on a thread of its own, started with it and kept
// for the process; every dialog runs there, whichever host thread asked for it. The asking thread
// waits until the dialog's work is done, so for it the dialog is modal as on its own thread. Requests
// from several host threads take their turns, one dialog at a time.

#include <functional>

// Starts the toolkit's thread once and waits at most kToolkitStartBound (ui/WxToolkit.cpp) for the
// toolkit to come up; true while it runs. False when there is no display to show dialogs on, when the
// toolkit could not start (a later call tries again) or did not come up in time.
bool StartDialogToolkit();
// Runs work on the toolkit's thread and waits until it has returned (with every modal dialog it
// showed); false, without running it, when the toolkit is not running or is stopping.
bool RunOnDialogThread(const std::function<void()>& work);
// Ends the toolkit's thread when it was started: work that has not begun is dropped, the toolkit is
// shut down on its thread, and the caller waits at most kToolkitStopBound for that (at unload).
void StopDialogToolkit();
