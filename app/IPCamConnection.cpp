#include "app/IPCamConnection.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/IPCamCallback.h"
#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "core/ThreadGroup.h"
#include "core/host/CommandIds.h"
#include "core/host/ConnectionRecords.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "webapi/CameraClock.h"
#include "webapi/LapiDeviceRequest.h"
#include "webapi/UniviewAPI.h"

namespace {

constexpr int32_t kNoEventMode = 5;  // connect record's event mode that wants no pull thread
constexpr int kIPv4Bits = 32;

// Maker or model texts of ONVIF server simulators, which need no event pull thread.
constexpr std::array<const char*, 1> kOnvifServerSimulators = {"ONVIF Server Simulator"};

// Looks for each listed simulator text inside both names, ignoring case, so "ONVIF Server
// Simulator v2" matches as maker or as model. Two empty names match nothing.
bool NamesOnvifSimulator(const std::string& manufacturer, const std::string& model) {
  const std::string maker = ToLower(manufacturer);
  const std::string name = ToLower(model);
  for (const char* simulator : kOnvifServerSimulators) {
    const std::string text = ToLower(simulator);
    if (maker.find(text) != std::string::npos || name.find(text) != std::string::npos) return true;
  }
  return false;
}

// Copies the bytes instead of casting the pointer, because the host's memory has no known type or
// alignment. The caller must make sure that offset + 4 bytes can be read.
int32_t ReadInt32(const void* argument, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(argument) + offset, sizeof value);
  return value;
}

constexpr size_t kStoredValueOffset = 4;     // commands 368, 379 and 387 carry their value here
constexpr size_t kMaxHostAddressChars = 63;  // host texts of the network record
constexpr size_t kMaxIPv4AddressChars = 31;  // address sent to SetNetworkInterfaces
constexpr size_t kMaxUserNameChars = 100;    // user names of the user list record
constexpr size_t kMaxScopeChars = 100;       // the whole name scope
constexpr size_t kMaxPLXRChannels = 256;     // recorder channel entries at most
constexpr int kHostLevelAdministrator = 0;   // host level words in the ONVIF UserLevel order
constexpr int kHostLevelUser = 2;
constexpr float kPresetSpeed = 1.0f;  // pan-tilt and zoom speed of a preset move
constexpr const char* kNameScopePrefix = "onvif://www.onvif.org/name/";
constexpr const char* kHttpProtocol = "HTTP";

// Brand tags whose network settings go through the maker's own interface.
constexpr std::array<const char*, 2> kLapiNetworkBrands = {"tarnovale_2", "UNIVIEW"};

bool IsIPv4Text(const std::string& text) {
  unsigned a, b, c, d;
  char rest = 0;
  return std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4;
}

// One entry of the command table: id, name for the log line, its own line (null: the default
// "IPCamConnection: <name>" line, "" for none) and the work.
struct ConnectionCommand {
  int32_t id;
  const char* name;
  const char* ownLine;
  // A plain function pointer, so the table's lambdas can't capture anything; whatever they need
  // arrives through the three parameters. This is also what lets the table be constexpr.
  bool (*run)(IPCamConnection& connection, ONVIF_DEVICE_INDEX& record, void* argument);
};

}  // namespace

std::string PrefixToNetmask(int prefixLength) {
  if (prefixLength < 1 || prefixLength > kIPv4Bits) return {};
  // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own. For 20,
  // 0xFFFFFFFF >> 20 is 0x00000FFF and its complement 0xFFFFF000 prints as 255.255.240.0.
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

// The three pointers are kept but not owned, and the pull thread gets the same record and relay.
// Both must therefore outlive this object.
IPCamConnection::IPCamConnection(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client), pull_(record, relay) {}

IPCamConnection::~IPCamConnection() = default;

// ---- pull thread ----

bool IPCamConnection::CreatePullThread() { return pull_.Start(); }
bool IPCamConnection::DeletePullThread() { return pull_.Stop(); }
bool IPCamConnection::EndPullThread(std::chrono::steady_clock::time_point since) { return pull_.End(since); }
bool IPCamConnection::PullThreadRunning() const { return pull_.Running(); }

// ---- commands ----

bool IPCamConnection::EnableOnvifEvent2(void* argument) {
  // Works on a local copy of the host's record. Enable 0 only asks the thread to stop and doesn't
  // wait for it; any other value goes through the checks below before a thread is started.
  if (argument == nullptr) return false;
  EventEnableInfo info;
  std::memcpy(&info, argument, sizeof info);
  const int32_t index = record_->index.load();
  GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 token=%s, enable=%d\n",
                   record_->profileToken.c_str(), static_cast<int>(info.enable));
  if (info.enable == 0) {
    platform::DebugPrintf("[ONVIF_64] PullEvent: DeletePullthread: %s\n",
                          FixedFieldText(record_->connectInfo.host, sizeof record_->connectInfo.host).c_str());
    DeletePullThread();
    GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 DeletePullThread index=%d\n", index);
    return true;
  }
  GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 CreatePullThread index=%d\n", index);
  if (CameraRemoved()) return false;  // removed while its connect was finishing: no requests, no thread
  auto& ctx = record_->context;
  std::string manufacturer, model;
  {
    // Only the cached maker is needed here, to decide whether the device must be asked at all. The
    // scope releases the lock before GetDeviceInformation is called.
    auto lock = onvif::LockContext(ctx);
    manufacturer = ctx.deviceInfo.manufacturer;
  }
  if (manufacturer.empty()) onvif::GetDeviceInformation(ctx);
  {
    // Reads both texts again, since the request may just have filled them. Its result isn't
    // checked: after a failure the texts may be empty, which simply doesn't match a simulator.
    auto lock = onvif::LockContext(ctx);
    manufacturer = ctx.deviceInfo.manufacturer;
    model = ctx.deviceInfo.model;
  }
  // Answers true although no thread is started, so the host sees the command as done for a
  // simulator.
  if (NamesOnvifSimulator(manufacturer, model)) return true;
  // Capabilities are requested before the event mode is looked at, so this request also goes out
  // for a camera whose mode then refuses the thread. A failure here doesn't stop the start.
  onvif::GetCapabilities(ctx);
  if (record_->connectInfo.eventMode == kNoEventMode) return false;
  return CreatePullThread();
}

// ---- accounts ----

namespace {

bool CreateOne(onvif::OnvifDeviceContext& ctx, const std::string& name, const std::string& password, int level) {
  const bool ok = onvif::CreateUsers(ctx, {{name, password, level}});
  if (!ok) platform::OutputDebugString("[ONVIF_64] IPCamConncection: CreateUsers failed.\n");
  return ok;
}

bool DeleteOne(onvif::OnvifDeviceContext& ctx, const std::string& name) {
  const bool ok = onvif::DeleteUsers(ctx, {name});
  if (!ok) platform::OutputDebugString("[ONVIF_64] IPCamConncection: DeleteUsers failed.\n");
  return ok;
}

}  // namespace

// Operation 1 changes an account, 2 creates one and 3 deletes one. The first name is used only by
// operation 1, as the account's current name; the others work on the second name.
bool IPCamConnection::SetAccountInfo(void* argument) {
  platform::OutputDebugString("[ONVIF_64] IPCamConncection::SetAccountInfo\n");
  if (argument == nullptr) return false;
  AccountUpdateInfo info;
  std::memcpy(&info, argument, sizeof info);
  const std::string oldName = FixedFieldText(info.firstName, sizeof info.firstName);
  const std::string name = FixedFieldText(info.secondName, sizeof info.secondName);
  // The length is the smaller of the field size and the password limit, so the read can't run past
  // the field whichever of the two is changed.
  const std::string password = FixedFieldText(info.password, std::min(sizeof info.password, kAccountPasswordChars));
  // For the accounts created here the record's level is a yes/no value: 0 becomes level 2 (user),
  // anything else level 0 (administrator).
  const int createLevel = info.level != 0 ? kHostLevelAdministrator : kHostLevelUser;
  auto& ctx = record_->context;
  switch (info.operation) {
    case 1: {
      // Equal names mean that only the password or level changes, so the account is set in place.
      // With different names, a failed create leaves the old account untouched, and a failed
      // delete answers false with both accounts present.
      if (oldName == name) {
        const bool ok = onvif::SetUser(ctx, {{name, password, info.level}});
        platform::OutputDebugString(ok ? "[ONVIF_64] IPCamConncection: SetUser sucessed.\n"
                                       : "[ONVIF_64] IPCamConncection: SetUser failed.\n");
        return ok;
      }
      // A rename: the new account first; the old one goes only once the new one exists.
      return CreateOne(ctx, name, password, createLevel) && DeleteOne(ctx, oldName);
    }
    case 2: return CreateOne(ctx, name, password, createLevel);
    case 3: return DeleteOne(ctx, name);
    // An unknown operation sends nothing and still answers true.
    default: return true;
  }
}

namespace {

// The three single-user commands: one path, the operation and its two log lines by table.
enum class UserChange { Create, Delete, Set };
struct UserChangeLines {
  const char* done;
  const char* failed;
};
constexpr UserChangeLines kUserChangeLines[] = {
    {"[ONVIF_64] IPCamConncection: CreateUser successed.\n", "[ONVIF_64] IPCamConncection: CreateUser failed.\n"},
    {"[ONVIF_64] IPCamConncection: DeleteUser sucessed.\n", "[ONVIF_64] IPCamConncection: DeleteUser failed.\n"},
    {"[ONVIF_64] IPCamConncection: OnvifSetUser sucessed.\n", "[ONVIF_64] IPCamConncection: OnvifSetUser failed.\n"},
};
// The table is indexed by the enum's value, so its rows must stay in the order Create, Delete,
// Set. The check covers the number of rows, not their order.
static_assert(std::size(kUserChangeLines) == static_cast<size_t>(UserChange::Set) + 1);

// Shared body of CreateUser, DeleteUser and OnvifSetUser. Deleting uses only the name; the other
// two send name, password and the level exactly as the host gave it.
bool ChangeUser(onvif::OnvifDeviceContext& ctx, const void* argument, UserChange change) {
  if (argument == nullptr) return false;
  OnvifUserInfo info;
  std::memcpy(&info, argument, sizeof info);
  const onvif::OnvifUser user{FixedFieldText(info.name, sizeof info.name),
                              FixedFieldText(info.password, sizeof info.password), info.level};
  bool ok = false;
  switch (change) {
    case UserChange::Create: ok = onvif::CreateUsers(ctx, {user}); break;
    case UserChange::Delete: ok = onvif::DeleteUsers(ctx, {user.name}); break;
    case UserChange::Set: ok = onvif::SetUser(ctx, {user}); break;
  }
  const UserChangeLines& lines = kUserChangeLines[static_cast<size_t>(change)];
  platform::OutputDebugString(ok ? lines.done : lines.failed);
  return ok;
}

}  // namespace

bool IPCamConnection::CreateUser(void* argument) { return ChangeUser(record_->context, argument, UserChange::Create); }
bool IPCamConnection::DeleteUser(void* argument) { return ChangeUser(record_->context, argument, UserChange::Delete); }
bool IPCamConnection::OnvifSetUser(void* argument) { return ChangeUser(record_->context, argument, UserChange::Set); }

bool IPCamConnection::GetUserList(void* argument) {
  if (argument == nullptr) return false;
  std::vector<onvif::OnvifUser> users;
  // The host's record is touched only after the request succeeded, so a failure leaves it as it
  // was.
  if (!onvif::GetUsers(record_->context, users)) return false;
  auto* list = static_cast<UserListInfo*>(argument);
  list->count = static_cast<int32_t>(users.size());
  // The record's capacity is not known: every user goes into the first entry (the last one stays).
  for (const auto& user : users) {
    CopyFixedText(list->entries[0].name, kMaxUserNameChars + 1, user.name, kMaxUserNameChars);
    list->entries[0].level = user.level;
  }
  return true;
}

// ---- network ----

bool IPCamConnection::GetOnvifIPAddress(void* argument) {
  if (argument == nullptr || record_ == nullptr) return false;
  auto* info = static_cast<OnvifNetworkInfo*>(argument);
  auto& ctx = record_->context;
  CopyFixedText(info->address, kMaxHostAddressChars + 1,
                FixedFieldText(record_->connectInfo.host, sizeof record_->connectInfo.host), kMaxHostAddressChars);
  info->onvifPort = record_->connectInfo.onvifPort;
  info->word500 = 0;
  if (!OnvifGetNetworkInterfaces(*record_) || !ParseMacAddress(info->hardwareAddress, record_->hardwareAddressTexts[0]))
    return false;
  if (onvif::GetNetworkInterfaces(ctx)) {
    int prefix = 0;
    {
      auto lock = onvif::LockContext(ctx);
      if (!ctx.networkInterfaces.empty()) prefix = ctx.networkInterfaces.front().ipv4PrefixLength;
    }
    CopyFixedText(info->netmask, sizeof info->netmask, PrefixToNetmask(prefix), sizeof info->netmask - 1);
    info->netmaskWritten = 1;
  }
  std::vector<onvif::NetworkProtocol> protocols;
  if (!OnvifGetNetworkProtocols(*record_, protocols)) return false;
  info->httpPort = 0;
  for (const auto& protocol : protocols) {
    if (EqualsNoCase(protocol.name, kHttpProtocol) && !protocol.ports.empty()) {
      info->httpPort = protocol.ports.front();
      break;
    }
  }
  std::string gateway;
  if (OnvifGetNetworkDefaultGateway(*record_, gateway))
    CopyFixedText(info->gateway, kMaxHostAddressChars + 1, gateway, kMaxHostAddressChars);
  if (OnvifGetHostname(*record_)) {
    CopyFixedText(info->hostName, sizeof info->hostName, record_->hostName, sizeof info->hostName - 1);
  }
  onvif::DnsInformation dns;
  if (OnvifGetDNS(*record_, dns)) {
    for (const auto& server : dns.servers) {
      if (!IsIPv4Text(server)) continue;
      CopyFixedText(info->dns, sizeof info->dns, server, sizeof info->dns - 1);
      break;
    }
  }
  return true;
}

bool IPCamConnection::SetOnvifIPAddress(void* argument) {
  if (argument == nullptr || record_ == nullptr) return false;
  for (const char* brand : kLapiNetworkBrands) {
    // The brand decides the path before anything is asked over ONVIF; for a listed brand the
    // maker's interface gives the final answer and the code below isn't reached.
    if (EqualsNoCase(record_->BrandTag(), brand)) {
      // These cameras take their network settings through the maker's own interface.
      LapiRequest request;
      request.commandId = LAPI_CMD_SET_NETWORK_INTERFACES;
      InitLapiRequestFromDevice(request, record_);
      return ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
    }
  }
  const auto* info = static_cast<const OnvifNetworkInfo*>(argument);
  auto& ctx = record_->context;
  // Asks the camera for its interfaces first, because the change must name an interface by token
  // and the token is read from the context just below.
  if (!OnvifGetNetworkInterfaces(*record_)) return false;
  onvif::SetNetworkInterfaceRequest request;
  {
    auto lock = onvif::LockContext(ctx);
    // An empty list has no token to address, so the command fails before anything is changed on
    // the camera.
    if (ctx.networkInterfaces.empty()) return false;
    request.token = ctx.networkInterfaces.front().token;
  }
  request.dhcp = false;
  request.ipv4Address = FixedFieldText(info->address, std::min(sizeof info->address, kMaxIPv4AddressChars));
  request.prefixLength = NetmaskToPrefix(FixedFieldText(info->netmask, sizeof info->netmask));
  return onvif::SetNetworkInterfaces(ctx, request);
}

bool IPCamConnection::SetOnvifDeviceName(void* argument) {
  if (argument == nullptr || record_ == nullptr) return false;
  const auto* info = static_cast<const OnvifNetworkInfo*>(argument);
  // The limit covers prefix and name together. The prefix takes 27 characters, so at most 73
  // characters of the name are sent and the rest is cut off.
  const std::string scope =
      (kNameScopePrefix + FixedFieldText(info->hostName, sizeof info->hostName)).substr(0, kMaxScopeChars);
  return onvif::SetScopes(record_->context, {scope});
}

// ---- presets ----

bool IPCamConnection::PresetOperation(void* argument) {
  // Lets one preset command run at a time on this connection. The lock is held through the camera
  // request, so a second caller waits for the first one's answer.
  std::lock_guard lock(presetMutex_);
  if (argument == nullptr || record_ == nullptr) return false;
  auto* command = static_cast<PresetCommandInfo*>(argument);
  // Required for every operation, including listing, since the first entry is read below before
  // the operation is known. The host must therefore pass at least one entry.
  if (command->entries == nullptr) return false;
  auto& ctx = record_->context;
  const std::string& profile = record_->profileToken;
  PresetEntry& entry = command->entries[0];
  // Token and name are copied out of the entry at once; listing writes its results into the same
  // array, starting with this entry.
  const std::string token = FixedFieldText(entry.token, sizeof entry.token);
  const std::string name = FixedFieldText(entry.name, sizeof entry.name);
  bool ok = false;
  switch (command->operation) {
    case 0: {
      std::vector<onvif::PtzPreset> presets;
      // Without a profile token nothing is asked, and the command succeeds with a count of 0.
      if (!profile.empty()) {
        if (!onvif::GetPresets(ctx, profile, presets)) {
          command->result = 0;
          return false;
        }
      }
      // The comparison is made in signed 64-bit numbers, so a negative capacity writes nothing.
      // Compared as size_t, -1 would become a huge limit and the loop would run past the host's
      // array.
      for (size_t i = 0; i < presets.size() && static_cast<int64_t>(i) < command->capacity; ++i) {
        PresetEntry& slot = command->entries[i];
        slot.filled = 1;
        CopyFixedText(slot.token, sizeof slot.token, presets[i].token, sizeof slot.token - 1);
        CopyFixedText(slot.name, sizeof slot.name, presets[i].name, sizeof slot.name - 1);
      }
      // This is the number of presets on the camera, not of entries written: 20 presets with a
      // capacity of 16 fill 16 entries and report 20. A reader must stop at its own capacity.
      command->count = static_cast<int32_t>(presets.size());
      command->listed24 = command->listed28 = command->listed32 = 1;
      ok = true;
      break;
    }
    case 1: {
      onvif::GotoPresetRequest request{profile, token,
                                       onvif::PtzVector{true, kPresetSpeed, kPresetSpeed, true, kPresetSpeed}};
      ok = onvif::GotoPreset(ctx, request);
      break;
    }
    case 2: {
      std::string created;
      ok = onvif::SetPreset(ctx, {profile, name, token}, created);
      break;
    }
    case 3: ok = onvif::RemovePreset(ctx, profile, token); break;
    default: ok = false;
  }
  // The record's result repeats the return value. An unknown operation ends here as 0, while the
  // early returns for a missing record or entry array write no result.
  command->result = ok ? 1 : 0;
  return ok;
}

// ---- recorder channel information ----

bool IPCamConnection::GetPLXRCamInfo(void* argument) {
  // The argument is the address of a pointer, which receives a newly allocated list. The list then
  // belongs to the host, which gives it back through IPCAM_RELEASE_PLXR_CAM_INFO. On false the
  // pointer isn't written.
  if (argument == nullptr || record_ == nullptr) return false;
  auto& ctx = record_->context;
  size_t profiles = 0;
  bool ptz = false;
  {
    auto lock = onvif::LockContext(ctx);
    // Count and PTZ flag are copied under the lock so that the requests below run without it. 300
    // profiles give 256 entries.
    profiles = std::min(ctx.media2Profiles.size(), kMaxPLXRChannels);
    ptz = ctx.capabilities.hasPtz;
  }
  std::vector<onvif::AudioOutput> outputs;
  const bool audioOutputs = OnvifGetAudioOutputs(*record_, &outputs) && !outputs.empty();
  // Both blocks stay in unique pointers while the requests run, so an exception frees them before
  // Extend turns it into false.
  auto list = std::make_unique<PLXRCamInfoList>();
  *list = {};
  // With no profiles this is an array of length zero, which is still a valid pointer for the later
  // delete[].
  auto entries = std::make_unique<PLXRChannelInfo[]>(profiles);
  for (size_t i = 0; i < profiles; ++i) {
    PLXRChannelInfo& entry = entries[i];
    entry = {};
    entry.one = 1;
    entry.ptz = ptz ? 1 : 0;
    entry.audioOutputs = audioOutputs ? 1 : 0;
    const bool decoder = record_->media2InUse ? OnvifGetAudioDecoderConfigurationOptions2(*record_)
                                              : OnvifGetAudioDecoderConfigurationOptions(*record_);
    entry.audioDecoder = decoder ? 1 : 0;
  }
  list->count = static_cast<int32_t>(profiles);
  // Ownership is given up only here, after the last request; nothing that can throw follows.
  list->entries = entries.release();
  *static_cast<PLXRCamInfoList**>(argument) = list.release();
  return true;
}

// ---- firmware ----

bool IPCamConnection::FirmwareUpgrade(void* argument, bool upload) {
  if (record_ == nullptr) return false;
  // Without upload only the start request is sent: the argument is ignored and the returned info
  // is dropped. With upload the argument must be a zero-terminated text, which is passed on
  // unchanged.
  if (!upload) {
    onvif::FirmwareUpgradeInfo info;
    return onvif::StartFirmwareUpgrade(record_->context, info);
  }
  if (argument == nullptr) return false;
  return onvif::UpgradeFirmware(record_->context, static_cast<const char*>(argument));
}

// ---- the command table ----

namespace {

// The flag tells a stored 0 from a value never given. The argument must be at least 8 bytes long,
// as the value sits in bytes 4 to 7.
bool StoreValue(void* argument, int32_t& flag, int32_t& value) {
  if (argument == nullptr) return false;
  flag = 1;
  value = ReadInt32(argument, kStoredValueOffset);
  return true;
}

// Counterpart of GetPLXRCamInfo, with delete[] and delete matching its two allocations. Here the
// argument is the list itself, not the address of a pointer to it, and each list may be released
// only once.
bool ReleasePLXRCamInfo(void* argument) {
  if (argument == nullptr) return false;
  auto* list = static_cast<PLXRCamInfoList*>(argument);
  delete[] list->entries;
  delete list;
  return true;
}

// A constant array, never destroyed: unload still sends the stop command through it after the
// module's other function-local objects are gone.
std::span<const ConnectionCommand> CommandTable() {
  using C = IPCamConnection;
  using R = ONVIF_DEVICE_INDEX;
  // Each id needs a single row, since Extend stops at the first match. Both reboot ids share one
  // log name. Event enable, settings export and import, and log files have rows only so that they
  // log their own line and answer false. A new command needs a row here and, if it needs the
  // connection's state, a public method to call.
  static constexpr ConnectionCommand table[] = {
      {CMD_VS_FIRMWARE_UPDATE_STRAT, "CMD_VS_FIRMWARE_UPDATE_STRAT", "[ONVIF_64] CMD_VS_FIRMWARE_UPDATE_STRAT\n",
       [](C& c, R&, void* a) { return c.FirmwareUpgrade(a, true); }},
      {CMD_VS_REBOOT, "CMD_VS_REBOOT", nullptr, [](C&, R& r, void*) { return OnvifSystemReboot(r); }},
      {CMD_VS_REBOOT2, "CMD_VS_REBOOT", nullptr, [](C&, R& r, void*) { return OnvifSystemReboot(r); }},
      {CMD_VS_SET_TIME_SYNC, "CMD_VS_SET_TIME_SYNC", nullptr,
       [](C&, R& r, void* a) {
         // Setting the time works on a copy of the host's record, while the next row lets
         // GetCameraTime write into the host's record directly.
         if (a == nullptr) return false;
         TimeSyncInfo info;
         std::memcpy(&info, a, sizeof info);
         return SetCameraDateTime(&r, info) != 0;
       }},
      {CMD_VS_GET_TIME_SYNC, "CMD_VS_GET_TIME_SYNC", nullptr,
       [](C&, R& r, void* a) { return a != nullptr && GetCameraTime(r, static_cast<TimeSyncInfo*>(a)); }},
      {CMD_VS_LOAD_DEFAULT, "CMD_VS_LOAD_DEFAULT", "[ONVIF_64] IPCamVideo: CMD_VS_LOAD_DEFAULT\n",
       [](C&, R& r, void*) { return OnvifSetSystemFactoryDefault(r); }},
      {IPCAM_CMD_UPDATE_USERNAME_PWD, "IPCAM_CMD_UPDATE_USERNAME_PWD", nullptr,
       [](C& c, R&, void* a) { return c.SetAccountInfo(a); }},
      {CMD_VS_GET_ONVIF_IP_ADDRESS, "CMD_VS_GET_ONVIF_IP_ADDRESS", nullptr,
       [](C& c, R&, void* a) { return c.GetOnvifIPAddress(a); }},
      {CMD_VS_SET_ONVIF_IP_ADDRESS, "CMD_VS_SET_ONVIF_IP_ADDRESS", nullptr,
       [](C& c, R&, void* a) { return c.SetOnvifIPAddress(a); }},
      {CMD_VS_SET_ONVIF_DEVICE_NAME, "CMD_VS_SET_ONVIF_DEVICE_NAME", nullptr,
       [](C& c, R&, void* a) { return c.SetOnvifDeviceName(a); }},
      {CMD_VS_SET_ONVIF_FIRMWARE, "CMD_VS_SET_ONVIF_FIRMWARE",
       "[ONVIF_64] IPCamConnection: CMD_VS_SET_ONVIF_FIRMWARE inconplete\n",
       [](C& c, R&, void* a) { return c.FirmwareUpgrade(a, false); }},
      {CMD_VS_ENABLE_ONVIF_EVENT, "CMD_VS_ENABLE_ONVIF_EVENT",
       "[ONVIV_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT no longer use.\n", [](C&, R&, void*) { return false; }},
      {IPCAM_ONVIF_GET_USER_LIST, "IPCAM_ONVIF_GET_USER_LIST", nullptr,
       [](C& c, R&, void* a) { return c.GetUserList(a); }},
      {IPCAM_ONVIF_CREATE_USER, "IPCAM_ONVIF_CREATE_USER", nullptr, [](C& c, R&, void* a) { return c.CreateUser(a); }},
      {IPCAM_ONVIF_DELETE_USER, "IPCAM_ONVIF_DELETE_USER", nullptr, [](C& c, R&, void* a) { return c.DeleteUser(a); }},
      {IPCAM_ONVIF_SET_USER, "IPCAM_ONVIF_SET_USER", nullptr, [](C& c, R&, void* a) { return c.OnvifSetUser(a); }},
      {IPCAM_ONVIF_ONLY_METASTREAM, "IPCAM_ONVIF_ONLY_METASTREAM", nullptr,
       [](C& c, R&, void* a) { return c.StoreMetaStreamOnly(a); }},
      {IPCAM_EXPORT_SETTINGS, "IPCAM_EXPORT_SETTINGS", "[ONVIF_64] IPCamConnection: IPCAM_EXPORT_SETTINGS incomplete\n",
       [](C&, R&, void*) { return false; }},
      {IPCAM_IMPORT_SETTINGS, "IPCAM_IMPORT_SETTINGS", "[ONVIF_64] IPCamConnection: IPCAM_IMPORT_SETTINGS incomplete\n",
       [](C&, R&, void*) { return false; }},
      {IPCAM_GET_LOG_FILES, "IPCAM_GET_LOG_FILES", "[ONVIF_64] IPCamConnection: IPCAM_GET_LOG_FILES incomplete\n",
       [](C&, R&, void*) { return false; }},
      {CMD_VS_ENABLE_ONVIF_EVENT2, "CMD_VS_ENABLE_ONVIF_EVENT2", "",
       [](C& c, R&, void* a) { return c.EnableOnvifEvent2(a); }},
      {IPCAM_RTSP_STRICT_MODE, "IPCAM_RTSP_STRICT_MODE", nullptr,
       [](C&, R& r, void* a) { return StoreValue(a, r.strictModeSet, r.strictModeValue); }},
      {IPCAM_GET_PLXR_CAM_INFO, "IPCAM_GET_PLXR_CAM_INFO", "[ONVIF_64] IPCAM_GET_PLXR_CAM_INFO\n",
       [](C& c, R&, void* a) { return c.GetPLXRCamInfo(a); }},
      {IPCAM_RELEASE_PLXR_CAM_INFO, "IPCAM_RELEASE_PLXR_CAM_INFO", "[ONVIF_64] IPCAM_RELEASE_PLXR_CAM_INFO\n",
       [](C&, R&, void* a) { return ReleasePLXRCamInfo(a); }},
      {IPCAM_SET_RTSP_BUFFER_TIME, "IPCAM_SET_RTSP_BUFFER_TIME", "[ONVIF_64] IPCAM_SET_RTSP_BUFFER_TIME\n",
       [](C& c, R&, void* a) { return c.StoreRtspBufferTime(a); }},
      {IPCAM_ONVIF_PRESET, "IPCAM_ONVIF_PRESET", "", [](C& c, R&, void* a) { return c.PresetOperation(a); }},
  };
  return table;
}

}  // namespace

bool IPCamConnection::StoreMetaStreamOnly(void* argument) {
  return StoreValue(argument, metaStreamOnlySet_, metaStreamOnlyValue_);
}

bool IPCamConnection::StoreRtspBufferTime(void* argument) {
  return StoreValue(argument, rtspBufferTimeSet_, rtspBufferTimeValue_);
}

bool IPCamConnection::Extend(int32_t command, void* argument, int64_t) {
  try {
    // Checked once for all rows, because each handler is given the record by reference.
    if (record_ == nullptr) return false;
    for (const ConnectionCommand& entry : CommandTable()) {
      if (entry.id != command || entry.run == nullptr) continue;
      if (entry.ownLine == nullptr) {
        GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: %s\n", entry.name);
      } else if (*entry.ownLine != '\0') {
        // The line is passed as an argument, not as the format, so a percent sign in it would be
        // printed as it stands.
        GetLogger().Logf(1, "%s", entry.ownLine);
      }
      return entry.run(*this, *record_, argument);
    }
    GetLogger().Logf(1, "[ONVIF_64] IPCamConnection: CMD(%d) incomplete\n", command);
    return false;
  } catch (...) {
    // No exception may cross the host interface, so whatever a handler throws becomes an ordinary
    // failure.
    return false;
  }
}
