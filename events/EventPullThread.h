// The camera's event pull thread: runs the pull controller's loop until it is stopped, and ends
// within a bound even while a request is held by the camera.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "core/DeviceRecord.h"

class IPCamCallback;
struct PullThreadState;

// Bounds of the pull thread's life, each with its reason.
struct PullThreadSettings {
  // One pull-loop call every 10 s while no subscription can be made.
  std::chrono::milliseconds callInterval{10000};
  // A new thread waits this long for the previous one to end.
  std::chrono::milliseconds previousThreadWait{10000};
  // A stop cancels the request in flight; the thread ends well within this (several requests of
  // the library end within ~100 ms of a cancel). Past it the thread is left to end on its own: it
  // holds its own reference to the camera's record, so nothing it uses goes before it ends.
  std::chrono::milliseconds endWait{5000};
  // How often a stop repeats its cancel while waiting, for a request that began after the last one.
  std::chrono::milliseconds cancelRepeat{100};
};

class EventPullThread {
 public:
  EventPullThread(ONVIF_DEVICE_INDEX* record, IPCamCallback* relay);
  // Ends the thread; one that holds no reference to the record of its own is waited for.
  ~EventPullThread();
  EventPullThread(const EventPullThread&) = delete;
  EventPullThread& operator=(const EventPullThread&) = delete;

  // Starts the pull thread; false when an earlier one is still running after the wait.
  bool Start();
  // Asks the pull thread to end (and ends its request in flight); true.
  bool Stop();
  // Stops the pull thread and waits until it has ended, at most until endWait after since
  // (when the stop was first asked for); false when it still runs (it then ends on its own).
  bool End(std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
  // True while a pull thread runs.
  bool Running() const;

 private:
  // The thread body. It touches only the shared state and the record that keep holds alive.
  static void Run(const std::shared_ptr<PullThreadState>& state, DeviceRecordPtr keep);
  // True once the host has removed the camera (its connect reports nothing any more).
  bool CameraRemoved() const;

  ONVIF_DEVICE_INDEX* record_;
  PullThreadSettings settings_;
  // The pull controller and the thread's two events, shared with the running thread.
  std::shared_ptr<PullThreadState> state_;
  std::mutex mutex_;  // serialises starting and ending the thread
};
