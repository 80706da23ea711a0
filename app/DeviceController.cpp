#include "app/DeviceController.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/IPCamConnection.h"
#include "app/OnvifIPCamObj.h"
#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "core/ThreadGroup.h"
#include "core/host/CommandIds.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"

namespace {

// The probe is a plain TCP connect; a camera that neither accepts nor refuses is given this long.
constexpr auto kProbeConnectTimeout = std::chrono::seconds(5);
// The registration thread only takes the list lock; it is given this long to list a record.
constexpr auto kRegistrationWait = std::chrono::seconds(5);
// At unload, the cameras' threads still running are waited for this long before the log says that
// unload is held by them. A removal blocks the camera's requests, so they end within moments unless a
// host callback holds them.
constexpr auto kWorkerDrainWait = std::chrono::seconds(30);
// Subscription time of one-off records, in seconds.
constexpr int kOneOffSubscriptionTime = 10;
// Subscription and stream time-out when the connect record gives none, in seconds.
constexpr int kDefaultTimeoutSeconds = 15;
// Argument size of the connection command that switches the event pull thread.
constexpr size_t kEventEnableInfoSize = 136;
// Enable word sent after a successful connect.
constexpr uint32_t kEventPullStart = 4;

// Connects one resolved address with a bound; answers 0 or the socket error.
int ConnectWithTimeout(const addrinfo& address, int& socketOut) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return errno;
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd waiter{fd, POLLOUT, 0};
      const int ready = poll(&waiter, 1, static_cast<int>(std::chrono::milliseconds(kProbeConnectTimeout).count()));
      if (ready <= 0) {
        error = ready == 0 ? ETIMEDOUT : errno;
      } else {
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
  }
  if (error != 0) {
    close(fd);
    return error;
  }
  fcntl(fd, F_SETFL, flags);
  socketOut = fd;
  return 0;
}

// Sends connection command 376 with its enable word to the camera object's connection interface.
bool SendEventPullCommand(ONVIF_DEVICE_INDEX& record, uint32_t enable) {
  if (!record.cameraObject || record.cameraObject->connection == nullptr) return false;
  uint8_t argument[kEventEnableInfoSize] = {};
  std::memcpy(argument + 4, &enable, sizeof enable);
  return record.cameraObject->connection->Extend(CMD_VS_ENABLE_ONVIF_EVENT2, argument, 0);
}

}  // namespace

DeviceController& GetDeviceController() {
  static DeviceController controller;
  return controller;
}

// The cameras' thread group is built first, so it is destroyed only after the registry's own
// release at unload has used it.
DeviceController::DeviceController() { GetCameraThreads(); }

DeviceController::~DeviceController() { ReleaseAll(); }

void DeviceController::LockDeviceList(bool lock) {
  if (lock) {
    DeviceListMutex.lock();
  } else {
    DeviceListMutex.unlock();
  }
}

int32_t DeviceController::NextDeviceIndex() const {
  int32_t largest = 0;
  for (const auto& [index, record] : devices_) largest = std::max(largest, index);
  return largest + 1;
}

void DeviceController::SetDeviceAddress(onvif::OnvifDeviceContext& context, const ConnectInfo& info) {
  onvif::SetDeviceServiceAddress(context, FixedFieldText(info.host, sizeof info.host), info.onvifPort,
                                 FixedFieldText(info.user, sizeof info.user),
                                 FixedFieldText(info.password, sizeof info.password));
  context.subscriptionTimeSeconds = info.initialSubscriptionTime;
}

int32_t DeviceController::ConnectTest(ONVIF_DEVICE_INDEX* record, CameraAbility& ability) {
  if (record == nullptr) {
    GetLogger().Logf(3, "[ONVIF_64] ConnectTest: p_dev is NULL\n");
    return 0;
  }
  const auto& service = record->context.deviceService;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  const std::string port = std::to_string(service.port);
  const int resolved = getaddrinfo(service.host.c_str(), port.c_str(), &hints, &results);
  if (resolved != 0) {
    ability.probeError = resolved;
    GetLogger().Logf(3, "[ONVIF_64] ConnectTest Failed: %s\n", gai_strerror(resolved));
    return 0;
  }
  int lastError = 0;
  int fd = -1;
  for (addrinfo* address = results; address != nullptr && fd < 0; address = address->ai_next) {
    lastError = ConnectWithTimeout(*address, fd);
  }
  freeaddrinfo(results);
  if (fd < 0) {
    ability.probeError = lastError;
    GetLogger().Logf(3, "[ONVIF_64] ConnectTest Failed: %s\n", "Failed to connect");
    return 0;
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
  ability.probeError = 0;
  GetLogger().Logf(1, "[ONVIF_64] ConnectTest Success.\n");
  return 1;
}

bool DeviceController::StartWorker(std::function<void()> work) {
  if (GetCameraThreads().Start(std::move(work))) return true;
  GetLogger().Logf(3, "[ONVIF_64] addDevice: no thread for the connect\n");
  return false;
}

DeviceRecordPtr DeviceController::addDevice(const ConnectInfo* info, ConnectStatusCallback* callback) {
  if (info == nullptr) return {};
  DeviceRecordPtr record;
  try {
    record = std::make_shared<ONVIF_DEVICE_INDEX>();
  } catch (const std::exception&) {
    GetLogger().Logf(3, "[ONVIF_64] addDevice error\n");
    return {};
  }
  SetDeviceAddress(record->context, *info);

  CameraAbility scratch{};
  if (ConnectTest(record.get(), scratch) == 0) {
    if (callback != nullptr) callback->OnConnectStatus(VISTREL_CONNECT_FAIL, CONNECT_STATUS_MSG, nullptr, nullptr);
    return {};
  }

  record->connectInfo = *info;
  record->connectInfo.stream.profileToken = nullptr;  // the host's pointer is not ours to keep
  record->connectStatusCallback = callback;
  if (info->stream.profileToken != nullptr && info->stream.profileToken[0] != '\0') {
    record->profileToken = info->stream.profileToken;
  }

  auto listed = std::make_shared<platform::ManualResetEvent>(false);
  // Each thread hands its record reference to the call, so that the reference (and with it,
  // perhaps, the whole record) is gone before the thread counts itself as ended.
  const bool started = StartWorker([this, record, listed]() mutable {
    ThreadAddToDeviceList(std::move(record));
    listed->Set();
  });
  if (!started || !listed->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRegistrationWait)) ||
      record->index < 0) {
    GetLogger().Logf(3, "[ONVIF_64] addDevice: registration did not complete\n");
    return {};
  }

  try {
    record->cameraObject = std::make_unique<OnvifIPCamObj>(record.get());
  } catch (const std::exception&) {
    GetLogger().Logf(3, "[ONVIF_64] addDevice error\n");
    RemoveFromDeviceList(record->index);
    return {};
  }

  if (!StartWorker([this, record]() mutable { ThreadGetDeviceInfo(std::move(record)); })) {
    RemoveFromDeviceList(record->index);
    return {};
  }
  return record;
}

void DeviceController::ThreadAddToDeviceList(DeviceRecordPtr record) {
  GetLogger().Logf(0, "[ONVIF_64] AddToDeviceList: Enter find lock in thread %u\n", platform::CurrentThreadId());
  try {
    std::lock_guard lock(DeviceListMutex);
    GetLogger().Logf(0, "[ONVIF_64] AddToDeviceList: Enter find lock in thread %u\n", platform::CurrentThreadId());
    const int32_t index = NextDeviceIndex();
    devices_[index] = record;
    record->index = index;
  } catch (const std::exception&) {
    GetLogger().Logf(3, "[ONVIF_64] ThreadAddToDeviceList exception: %d\n", record->index.load());
  }
}

void DeviceController::ReportStatus(ONVIF_DEVICE_INDEX& record, int32_t status, const char* label) {
  const auto& info = record.connectInfo;
  GetLogger().Logf(3, "[ONVIF_64] Connect to IP=%s:%d %s\n", FixedFieldText(info.host, sizeof info.host).c_str(),
                   info.onvifPort, label);
  if (ConnectStatusCallback* callback = record.connectStatusCallback.load()) {
    callback->OnConnectStatus(status, CONNECT_STATUS_MSG, nullptr, nullptr);
  }
}

void DeviceController::ThreadGetDeviceInfo(DeviceRecordPtr record) {
  try {
    auto& ctx = record->context;
    CameraAbility ability{};
    record->media2InUse = GetMediaInfo(*record) ? 1 : 0;

    // A camera that accepts the connection but never answers is as unreachable as a refused one.
    if (CameraUnreachable(ctx)) {
      if (ctx.authorizationFailed && ctx.wsSecurity) {
        platform::OutputDebugString("[ONVIF_64] addDevice: VISTREL_INVALID_PASSWD\n");
        ReportStatus(*record, VISTREL_INVALID_PASSWD, "VISTREL_INVALID_PASSWD");
      } else {
        platform::OutputDebugString("[ONVIF_64] addDevice: VISTREL_CONNECT_FAIL\n");
        ReportStatus(*record, VISTREL_CONNECT_FAIL, "VISTREL_CONNECT_FAIL");
      }
      return;
    }
    ctx.subscriptionTimeSeconds =
        record->connectInfo.timeoutSeconds != 0 ? record->connectInfo.timeoutSeconds : kDefaultTimeoutSeconds;
    if (!EqualsNoCase(ctx.deviceInfo.manufacturer, "Bosch")) ctx.wsSecurity = true;

    if (!onvif::GetDeviceInformation(ctx)) {
      if (ToLower(ctx.faultReason).find("firstlogin") != std::string::npos) {
        ReportStatus(*record, VISTREL_NEED_CHG_PWD, "VISTREL_NEED_CHG_PWD");
      } else if (ctx.authorizationFailed) {
        ReportStatus(*record, VISTREL_INVALID_PASSWD, "VISTREL_INVALID_PASSWD2");
        platform::OutputDebugString("[ONVIF_64] Motion: early return 0\n");
      } else if (AnsweredWithFault(ctx)) {
        ReportStatus(*record, VISTREL_INVALID_USER, "VISTREL_INVALID_USER");
        platform::OutputDebugString("[ONVIF_64] Motion: early return 1\n");
      } else {
        // Silent, cut off, not SOAP or unreadable: the camera is broken, not the user name wrong.
        ReportStatus(*record, VISTREL_CONNECT_FAIL, "VISTREL_CONNECT_FAIL");
        platform::OutputDebugString("[ONVIF_64] Motion: early return 1\n");
      }
      return;
    }
    // No subscription exists yet: Unsubscribe is sent at removal only once a pull-point
    // subscription has stored its address (the library keeps that state).
    if (ctx.authorizationFailed) {
      ReportStatus(*record, VISTREL_INVALID_USER, "VISTREL_INVALID_USER2");
      platform::OutputDebugString("[ONVIF_64] Motion: early return 2\n");
      return;
    }
    if (ctx.lastError != onvif::kErrNone) {
      ReportStatus(*record, VISTREL_CONNECT_FAIL, "VISTREL_CONNECT_FAIL");
      platform::OutputDebugString("[ONVIF_64] Motion: early return 3\n");
      return;
    }
    if (record->index < 0) {
      GetLogger().Logf(3, "[ONVIF_64] Strange index\n");
      ReportStatus(*record, VISTREL_CONNECT_FAIL, "VISTREL_CONNECT_FAIL2");
      platform::OutputDebugString("[ONVIF_64] Motion: early return 4\n");
      return;
    }

    FillCameraAbility(*record, ability);
    FillCameraAbilityExtra(*record, ability);

    if (ConnectStatusCallback* callback = record->connectStatusCallback.load()) {
      const auto& info = record->connectInfo;
      GetLogger().Logf(1, "[ONVIF_64] Connect to IP=%s:%d success, index=%d\n",
                       FixedFieldText(info.host, sizeof info.host).c_str(), info.onvifPort, record->index.load());
      callback->OnConnectStatus(VISTREL_CONNECT_SUCCESS, CONNECT_STATUS_MSG, record->cameraObject.get(), &ability);
    }

    if (record->removed) return;
    platform::OutputDebugString("[ONVIF_64] PullEvent: Open event thread\n");
    const bool opened = SendEventPullCommand(*record, kEventPullStart);
    platform::DebugPrintf("[ONVIF_64] PullEvent: Open event thread res = %d\n", opened ? 1 : 0);
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] Motion: early return 5\n");
    platform::OutputDebugString("[ONVIF_64] ThreadGetDeviceInfo exception\n");
    // The host waits for a result: a worker that ended early still reports one.
    ReportStatus(*record, VISTREL_CONNECT_FAIL, "VISTREL_CONNECT_FAIL3");
  }
}

DeviceRecordPtr DeviceController::GetDevice(int32_t index) {
  std::lock_guard lock(DeviceListMutex);
  auto it = devices_.find(index);
  return it == devices_.end() ? DeviceRecordPtr{} : it->second;
}

void DeviceController::RemoveDevice(int32_t index) { RemoveFromDeviceList(index); }

void DeviceController::RemoveFromDeviceList(int32_t index) {
  DeviceRecordPtr record = GetDevice(index);
  if (!record) return;
  // A connect still under way reports nothing and starts nothing once the host has removed the camera.
  record->removed = true;
  record->connectStatusCallback = nullptr;
  auto& ctx = record->context;
  bool subscribed = false;
  {
    // The pull thread writes the subscription state.
    auto fields = onvif::LockContext(ctx);
    subscribed = ctx.events.subscribed && !ctx.events.address.empty();
  }
  if (subscribed) onvif::Unsubscribe(ctx);
  // From here on the camera's requests end at once: the connect worker and the pull thread stop
  // waiting for a camera that no longer matters (releasing the context lifts the block).
  onvif::BlockRequests(ctx, true);
  // The pull thread is told to stop before the host callback is taken away, so its bounded end
  // runs alongside the take-away's wait instead of after it.
  SendEventPullCommand(*record, 0);
  const auto pullStopped = std::chrono::steady_clock::now();
  if (record->cameraObject && record->cameraObject->relay != nullptr) {
    record->cameraObject->relay->Extend(EXTEND_SET_HOST_CALLBACK, nullptr, 0);
  }
  const int probe = record->probeSocket.exchange(-1);
  if (probe >= 0) shutdown(probe, SHUT_RDWR);
  // A pull thread that does not end in time (a host callback holding it) keeps its own reference
  // to the record: the record then goes when that thread ends.
  if (record->cameraObject) {
    auto* camera = static_cast<OnvifIPCamObj*>(record->cameraObject.get());
    if (camera->Connection() != nullptr) camera->Connection()->EndPullThread(pullStopped);
  }

  GetLogger().Logf(0, "[ONVIF_64] RemoveFromDeviceList: Enter erase lock index=%d in thread %u\n", index,
                   platform::CurrentThreadId());
  {
    std::lock_guard lock(DeviceListMutex);
    devices_.erase(index);
  }
  GetLogger().Logf(0, "[ONVIF_64] RemoveFromDeviceList: Leave erase lock index=%d in thread %u\n", index,
                   platform::CurrentThreadId());
}

void DeviceController::ReleaseAll() {
  std::vector<int32_t> indexes;
  {
    std::lock_guard lock(DeviceListMutex);
    for (const auto& [index, record] : devices_) indexes.push_back(index);
  }
  // Each removal is bounded (a silent camera by its Unsubscribe, a held pull thread by its end
  // wait); side by side, unload takes about one camera's bound however many are listed.
  std::vector<std::thread> removals;
  for (int32_t index : indexes) {
    auto remove = [this, index] {
      try {
        RemoveFromDeviceList(index);
      } catch (const std::exception&) {
        platform::OutputDebugString("[ONVIF_64] ReleaseAll: removal failed\n");
      }
    };
    try {
      removals.emplace_back(remove);
    } catch (const std::system_error&) {
      remove();  // no thread to spare: this camera is released here
    }
  }
  for (auto& removal : removals) removal.join();
  // The loader unmaps the plug-in as soon as unload returns, and a thread still in its code (held in
  // a host callback, say) would then crash the host: past the bound the unload goes on waiting, and
  // says so. Pinning the module from here cannot help, as the loader has already chosen to unmap it.
  ThreadGroup& threads = GetCameraThreads();
  const bool heldUp = !threads.WaitAllEnded(std::chrono::duration_cast<std::chrono::milliseconds>(kWorkerDrainWait));
  if (heldUp) {
    platform::OutputDebugString(
        "[ONVIF_64] ReleaseAll: camera threads still running at unload, waiting for them to end before the "
        "plug-in is unmapped\n");
  }
  threads.JoinAllWhenEnded();
  if (heldUp) platform::OutputDebugString("[ONVIF_64] ReleaseAll: the last camera thread has ended\n");
}

int32_t DeviceController::GetOneOffDevice(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info) {
  GetLogger().Logf(1, "[ONVIF_64] GetOneOffDevice\n");
  auto& ctx = record.context;
  onvif::SetDeviceServiceAddress(ctx, FixedFieldText(info.host, sizeof info.host), info.onvifPort,
                                 FixedFieldText(info.user, sizeof info.user),
                                 FixedFieldText(info.password, sizeof info.password));
  ctx.subscriptionTimeSeconds = kOneOffSubscriptionTime;
  onvif::GetSystemDateAndTime(ctx);
  if (!onvif::GetDeviceInformation(ctx)) {
    GetLogger().Logf(3, "[ONVIF_64] GetOneOffDevice: GetDeviceInformation Error\n");
    return 0;
  }
  record.media2InUse = GetMediaInfo(record) ? 1 : 0;
  onvif::GetVideoEncoderConfigurations(ctx);
  record.oneOffInfo = info;
  GetLogger().Logf(1, "[ONVIF_64] GetOneOffDevice: sucessed\n");
  return 1;
}
