#include "events/EventPullThread.h"

#include <algorithm>

#include "core/IPCamCallback.h"
#include "core/ThreadGroup.h"
#include "events/PullMessageRequest.h"
#include "events/PullMsgCtrl.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"

// What the pull thread works with, shared between the connection and the running thread.
struct PullThreadState {
  platform::ManualResetEvent stop{true};
  platform::ManualResetEvent ended{true};
  std::unique_ptr<IPullMessageCtrl> ctrl;
  ONVIF_DEVICE_INDEX* record = nullptr;
  IPCamCallback* relay = nullptr;
  std::chrono::milliseconds callInterval{0};
  bool holdsRecord = false;  // the running thread holds a reference to the record
};

namespace {

// The pull state of the thread running this code, if it is a pull thread: a record released on
// its own pull thread does not wait for that thread's end.
thread_local const PullThreadState* tlsPullState = nullptr;

}  // namespace

EventPullThread::EventPullThread(ONVIF_DEVICE_INDEX* record, IPCamCallback* relay)
    : record_(record), state_(std::make_shared<PullThreadState>()) {
  state_->ctrl = CreatePullMsgCtrl();
  state_->record = record;
  state_->relay = relay;
}

EventPullThread::~EventPullThread() {
  try {
    if (End() || state_->holdsRecord) return;
    // A thread without a reference of its own uses the record and the relay: it is waited for.
    platform::OutputDebugString("[ONVIF_64] PullEvent: waiting for the thread to end\n");
    state_->ended.Wait();
  } catch (...) {
  }
}

bool EventPullThread::CameraRemoved() const { return record_ == nullptr || record_->removed.load(); }

bool EventPullThread::Running() const { return !state_->ended.IsSet(); }

bool EventPullThread::Start() {
  std::lock_guard lock(mutex_);
  // The host may remove the camera while its connect worker is still on the way here: the stop
  // of the removal came first, so no thread may start after it.
  if (CameraRemoved()) {
    platform::OutputDebugString("[ONVIF_64] CreatePullThread: camera already removed\n");
    return false;
  }
  if (!state_->ended.IsSet() && !state_->ended.Wait(settings_.previousThreadWait)) {
    platform::OutputDebugString("[ONVIF_64] CreatePullThread Failed: Thread Already Running.\n");
    return false;
  }
  // Both events are reset before the thread starts, so a stop that follows at once is never lost.
  state_->stop.Reset();
  state_->ended.Reset();
  state_->callInterval = settings_.callInterval;
  DeviceRecordPtr keep = record_ != nullptr ? record_->weak_from_this().lock() : DeviceRecordPtr{};
  state_->holdsRecord = keep != nullptr;
  if (!GetCameraThreads().Start([state = state_, keep = std::move(keep)]() mutable { Run(state, std::move(keep)); })) {
    state_->stop.Set();
    state_->ended.Set();
    platform::OutputDebugString("[ONVIF_64] CreatePullThread Failed.\n");
    return false;
  }
  platform::OutputDebugString("[ONVIF_64] CreatePullThread Sucessed.\n");
  return true;
}

bool EventPullThread::Stop() {
  std::lock_guard lock(mutex_);  // a start under way finishes first, then sees the stop
  state_->stop.Set();
  // A held PullMessages would otherwise keep the thread for up to its whole hold.
  if (record_ != nullptr && !state_->ended.IsSet()) onvif::CancelPendingRequests(record_->context);
  return true;
}

bool EventPullThread::End(std::chrono::steady_clock::time_point since) {
  std::lock_guard lock(mutex_);
  state_->stop.Set();
  if (tlsPullState == state_.get()) return true;  // the thread itself, past its loop
  const auto deadline = since + settings_.endWait;
  for (auto now = std::chrono::steady_clock::now(); !state_->ended.IsSet() && now < deadline;
       now = std::chrono::steady_clock::now()) {
    if (record_ != nullptr) onvif::CancelPendingRequests(record_->context);
    state_->ended.Wait(
        std::min(settings_.cancelRepeat,
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1)));
  }
  if (state_->ended.IsSet()) return true;
  platform::OutputDebugString("[ONVIF_64] PullEvent: thread did not end in time; it ends on its own\n");
  return false;
}

void EventPullThread::Run(const std::shared_ptr<PullThreadState>& state, DeviceRecordPtr keep) {
  tlsPullState = state.get();
  PullMessageRequest request;
  request.record = state->record;
  request.relay = state->relay;
  request.stopEvent = &state->stop;
  request.endedEvent = &state->ended;
  bool first = true;
  auto lastCall = std::chrono::steady_clock::now();
  for (;;) {
    std::chrono::milliseconds wait{0};
    if (!first) {
      const auto since =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastCall);
      wait = since < state->callInterval ? state->callInterval - since : std::chrono::milliseconds(0);
    }
    if (state->stop.Wait(wait)) break;
    first = false;
    lastCall = std::chrono::steady_clock::now();
    if (!state->ctrl->Pull(&request)) platform::OutputDebugString("[ONVIF_64] PullEvent Failed, retrying...\n");
  }
  platform::OutputDebugString("[ONVIF_64] PullEvent: thread end\n");
  // A camera removed while this thread was held past its end wait is destroyed here.
  keep.reset();
  tlsPullState = nullptr;
  state->ended.Set();
}
