/*
 * Runs the event command of a camera connection and the thread that pulls its events, and converts
 * between IPv4 netmasks and prefix lengths. An enable command reads the device information and
 * capabilities, then starts the thread, which calls Pull in a paced loop until the stop event is
 * set. A disable command only signals the stop; the join happens at the next start or in the
 * destructor. Two events carry the state between the threads: stop, set from outside, and ended,
 * set by the thread as its last step.
 */
#include "core/IPCamConnection.h"

#include <array>
#include <cstring>
#include <string>
#include <system_error>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/IPCamCallback.h"
#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/CommandIds.h"
#include "core/host/ConnectionRecords.h"
#include "events/PullMessageRequest.h"
#include "events/PullMsgCtrl.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int32_t kNoEventMode = 5;  // connect record's event mode that wants no pull thread
constexpr int kIPv4Bits = 32;

// Maker or model texts of ONVIF server simulators, which need no event pull thread.
constexpr std::array<const char*, 1> kOnvifServerSimulators = {"ONVIF Server Simulator"};

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // char can have for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool NamesOnvifSimulator(const std::string& manufacturer, const std::string& model) {
  const std::string maker = Lower(manufacturer);
  const std::string name = Lower(model);
  for (const char* simulator : kOnvifServerSimulators) {
    const std::string text = Lower(simulator);
    // Either text may contain the name at any place, so a version or maker added around it still
    // matches.
    if (maker.find(text) != std::string::npos || name.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

[[maybe_unused]] void CopyField(char* field, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

[[maybe_unused]] int32_t ReadInt32(const void* argument, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(argument) + offset, sizeof value);
  return value;
}

constexpr size_t kStoredValueOffset = 4;  // commands 368, 379 and 387 carry their value here

}  // namespace

std::string PrefixToNetmask(int prefixLength) {
  if (prefixLength < 1 || prefixLength > kIPv4Bits) return {};
  const uint32_t mask = prefixLength == kIPv4Bits ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", mask >> 24, (mask >> 16) & 0xFF, (mask >> 8) & 0xFF, mask & 0xFF);
  return text;
}

int NetmaskToPrefix(const std::string& netmask) {
  unsigned parts[4] = {};
  if (std::sscanf(netmask.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) return 0;
  uint32_t mask = 0;
  for (unsigned part : parts) mask = mask << 8 | (part & 0xFF);
  int bits = 0;
  while (bits < kIPv4Bits && (mask & (0x80000000u >> bits)) != 0) ++bits;
  return bits;
}

IPCamConnection::IPCamConnection(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client), pullCtrl_(CreatePullMsgCtrl()) {}

IPCamConnection::~IPCamConnection() {
  // An exception leaving a destructor would end the program, so it is swallowed here.
  try {
    StopPullThread();
  } catch (...) {
  }
}

// ---- pull thread ----

bool IPCamConnection::CreatePullThread() {
  // Held for the whole start, so that a start and StopPullThread cannot work on the thread object
  // at the same time.
  std::lock_guard lock(threadMutex_);
  // A thread that has finished stays joinable until it is joined, so this covers both an ended
  // thread and one still running. The wait gives a thread just told to stop time to end; if it
  // does not, the start is refused.
  if (pullThread_.joinable()) {
    if (!pullEnded_.Wait(settings_.previousThreadWait)) {
      platform::OutputDebugString("[ONVIF_64] CreatePullThread Failed: Thread Already Running.\n");
      return false;
    }
    pullThread_.join();  // it has set its ended event and is returning
  }
  // Both events are reset before the thread starts, so a stop that follows at once is never lost.
  pullStop_.Reset();
  pullEnded_.Reset();
  try {
    pullThread_ = std::thread(&IPCamConnection::ThreadPullEvent, this);
  } catch (const std::system_error&) {
    // No thread exists now, so both events are put back to the stopped state; otherwise ended
    // would stay reset with nobody left to set it.
    pullStop_.Set();
    pullEnded_.Set();
    platform::OutputDebugString("[ONVIF_64] CreatePullThread Failed.\n");
    return false;
  }
  platform::OutputDebugString("[ONVIF_64] CreatePullThread Sucessed.\n");
  return true;
}

bool IPCamConnection::DeletePullThread() {
  // Set before the cancel, so that the thread, once its request is broken off, finds the stop and
  // does not begin another pull. This function does not wait for the end.
  pullStop_.Set();
  // A held PullMessages would otherwise keep the thread for up to its whole hold.
  if (record_ != nullptr && !pullEnded_.IsSet()) onvif::CancelPendingRequests(record_->context);
  return true;
}

void IPCamConnection::StopPullThread() {
  std::lock_guard lock(threadMutex_);
  pullStop_.Set();
  if (!pullThread_.joinable()) return;
  const auto deadline = std::chrono::steady_clock::now() + settings_.endWait;
  // The cancel is repeated because one alone can fall between the thread's check of the stop event
  // and the start of its next request, and would then have nothing to break off.
  while (!pullEnded_.IsSet() && std::chrono::steady_clock::now() < deadline) {
    if (record_ != nullptr) onvif::CancelPendingRequests(record_->context);
    pullEnded_.Wait(settings_.cancelRepeat);
  }
  if (pullEnded_.IsSet()) {
    pullThread_.join();
  } else {
    platform::OutputDebugString("[ONVIF_64] PullEvent: thread did not end in time\n");
    pullThread_.detach();
  }
}

void IPCamConnection::ThreadPullEvent() {
  PullMessageRequest request;
  request.record = record_;
  request.relay = relay_;
  request.stopEvent = &pullStop_;
  request.endedEvent = &pullEnded_;
  bool first = true;
  auto lastCall = std::chrono::steady_clock::now();
  for (;;) {
    std::chrono::milliseconds wait{0};
    if (!first) {
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastCall);
      // The interval runs from the start of one call to the start of the next. With an interval of
      // 1000 ms, a pull that took 300 ms is followed by a wait of 700, and one that took 1200 by
      // none.
      wait = since < settings_.callInterval ? settings_.callInterval - since : std::chrono::milliseconds(0);
    }
    // The pause is a wait on the stop event, so a stop ends it early. It is also checked when the
    // wait is 0.
    if (pullStop_.Wait(wait)) break;
    first = false;
    lastCall = std::chrono::steady_clock::now();
    if (!pullCtrl_->Pull(&request)) platform::OutputDebugString("[ONVIF_64] PullEvent Failed, retrying...\n");
  }
  platform::OutputDebugString("[ONVIF_64] PullEvent: thread end\n");
  // Must stay the last step, because others take this event as the sign that a join will return at
  // once.
  pullEnded_.Set();
}

// ---- commands ----

bool IPCamConnection::EnableOnvifEvent2(void* argument) {
  if (argument == nullptr) return false;
  EventEnableInfo info;
  // Copied bytewise, so the argument needs no alignment, but it must hold at least sizeof info
  // bytes.
  std::memcpy(&info, argument, sizeof info);
  const int32_t index = record_->index.load();
  GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 token=%s, enable=%d\n",
                   record_->profileToken.c_str(), static_cast<int>(info.enable));
  if (info.enable == 0) {
    platform::DebugPrintf("[ONVIF_64] PullEvent: DeletePullthread: %s\n",
                          FieldText(record_->connectInfo.host, sizeof record_->connectInfo.host).c_str());
    DeletePullThread();
    GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 DeletePullThread index=%d\n", index);
    return true;
  }
  GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 CreatePullThread index=%d\n", index);
  auto& ctx = record_->context;
  std::string manufacturer, model;
  {
    auto lock = onvif::LockContext(ctx);
    manufacturer = ctx.deviceInfo.manufacturer;
  }
  // An empty maker means that the device information has not been read yet. The lock is released
  // before this call and taken again for the result.
  if (manufacturer.empty()) onvif::GetDeviceInformation(ctx);
  {
    auto lock = onvif::LockContext(ctx);
    manufacturer = ctx.deviceInfo.manufacturer;
    model = ctx.deviceInfo.model;
  }
  // A simulator counts as success although no thread is started.
  if (NamesOnvifSimulator(manufacturer, model)) return true;
  onvif::GetCapabilities(ctx);
  if (record_->connectInfo.eventMode == kNoEventMode) return false;
  return CreatePullThread();
}

bool IPCamConnection::Extend(int32_t command, void* argument, int64_t) {
  try {
    switch (command) {
      case CMD_VS_ENABLE_ONVIF_EVENT2:
        return EnableOnvifEvent2(argument);
      default:
        GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD(%d) incomplete\n", command);
        return false;
    }
  } catch (...) {
    return false;
  }
}
