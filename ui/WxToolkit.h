#pragma once
// The dialog toolkit (wxWidgets on GTK), started the first time a dialog is to be shown and never at
// load: loading the plug-in needs no display, and a host without one gets a clean refusal.

// Starts the toolkit once (later calls answer the first outcome, or try again after a failed start);
// false when there is no display to show dialogs on, or when another thread started the toolkit
// (GTK serves the thread that started it).
bool StartDialogToolkit();
// Stops the toolkit when it was started (at unload).
void StopDialogToolkit();
