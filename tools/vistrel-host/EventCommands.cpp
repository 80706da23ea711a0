#include "tools/vistrel-host/EventCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/host/ConnectionRecords.h"
#include "core/host/EventPackets.h"
#include "core/host/HostInterfaces.h"
#include "core/host/HostRecords.h"
#include "core/host/VideoRecords.h"
#include "tools/vistrel-host/HostSide.h"
#include "tools/vistrel-host/JsonLines.h"
#include "tools/vistrel-host/PluginModule.h"

namespace {

constexpr auto kConnectResultWait = std::chrono::seconds(60);  // a connect makes a handful of 10 s requests
constexpr size_t kMotionRegionEntries = 4096;                  // the host's region array; the plug-in writes no more
constexpr size_t kMotionEntryBytes = 12;
constexpr uint8_t kGuardByte = 0xAB;          // fill of host memory the plug-in must not write
constexpr size_t kGuardBytes = 256;           // guard area after a host record
constexpr size_t kUserListEntries = 32;       // room of the user list record
constexpr size_t kGenericRecordBytes = 4096;  // record of commands without a dedicated shape
// The first event comes with the first pull cycle, moments after the connect.
constexpr auto kBlockedEventWait = std::chrono::seconds(30);

// The three keys set here replace any of the same name in extra, so an action must name its own
// fields differently; ConnAction uses "result_word" for that reason. A bool result is printed as 0
// or 1.
void PrintResult(const std::string& call, int64_t result, Json::Value extra = Json::Value(Json::objectValue)) {
  extra["kind"] = "result";
  extra["call"] = call;
  extra["result"] = static_cast<Json::Int64>(result);
  jsonlines::Print(extra);
}

// The numbers go out as they came, with no range check or zone conversion, so an odd time stays
// visible in the output.
Json::Value TimeJson(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
  Json::Value t;
  t["year"] = year;
  t["month"] = month;
  t["day"] = day;
  t["hour"] = hour;
  t["minute"] = minute;
  t["second"] = second;
  return t;
}

// Prints every event with the fields of its packet. With a block time, the first event's call
// is held that long (a host whose event handler hangs), before it touches anything else.
class EventPrinter final : public HostObjectCallback {
 public:
  // The zero default turns holding off, and the first event is then printed like the rest.
  explicit EventPrinter(std::chrono::milliseconds block = std::chrono::milliseconds(0)) : block_(block) {}

  // Waits until the held call has begun; false when no event came within the wait.
  bool WaitBlocking(std::chrono::milliseconds wait) { return blocking_.Wait(wait); }
  // Waits until the held call has returned; false when it did not within the wait.
  bool WaitReturned(std::chrono::milliseconds wait) { return returned_.Wait(wait); }
  bool Returned() const { return returned_.IsSet(); }

  // Replaces the base class's printing, so it has to add to the inherited events counter itself;
  // WithCamera reports that counter after the disconnect. The held event is neither counted nor
  // printed.
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) override {
    if (event == nullptr) return;
    // The exchange lets exactly one call through to the sleep, even if events arrive on several
    // threads at once. Calls that come during the hold go on to be printed.
    if (block_.count() > 0 && !blocked_.exchange(true)) {
      // Set before the sleep, so that WaitBlocking wakes while the call is still held and the
      // disconnect can begin during it. Setting it afterwards would leave nothing held to
      // disconnect from.
      blocking_.Set();
      std::this_thread::sleep_for(block_);
      returned_.Set();
      return;
    }
    events.fetch_add(1, std::memory_order_relaxed);
    Json::Value v = EventToJson(*event);
    v["user_set"] = user != 0;
    v["time"] = TimeJson(event->time.year, event->time.month, event->time.day, event->time.hour, event->time.minute,
                         event->time.second);
    // A header is returned just when data is not null and holds at least a whole header, which is
    // what lets Decode read from the pointer.
    if (const auto header = PacketHeader(*event)) {
      v["packet_length"] = header->totalLength;
      Decode(v, static_cast<const uint8_t*>(event->data), event->dataLength, event->eventType);
    }
    jsonlines::Print(v);
  }

 private:
  static void Decode(Json::Value& v, const uint8_t* bytes, uint32_t length, int32_t type) {
    if (type == EVENT_TYPE_VA_PAYLOAD && length >= kEventJsonHeaderSize) {
      EventJsonPacket p;
      std::memcpy(&p, bytes, sizeof p);
      v["subtype"] = p.subtype;
      v["length_after_header"] = p.lengthAfterHeader;
      v["json_length"] = p.jsonLength;
      v["maker"] = FixedText(p.maker, sizeof p.maker);
      v["model"] = FixedText(p.model, sizeof p.model);
      v["json"] =
          std::string(reinterpret_cast<const char*>(bytes) + kEventJsonHeaderSize, length - kEventJsonHeaderSize);
    } else if (length == sizeof(TopicEventPacket)) {
      TopicEventPacket p;
      std::memcpy(&p, bytes, sizeof p);
      v["subtype"] = p.subtype;
      v["length_after_header"] = p.lengthAfterHeader;
      v["state"] = p.state;
      v["value"] = p.value;
      v["packet_time"] = TimeJson(p.time.year, p.time.month, p.time.day, p.time.hour, p.time.minute, p.time.second);
    } else if (type == EVENT_TYPE_IO && length == sizeof(IOEventData)) {
      IOEventData p;
      std::memcpy(&p, bytes, sizeof p);
      v["utc_seconds"] = p.utcSeconds;
      v["states"] = p.states;
    } else if (type == EVENT_TYPE_MOTION && length == sizeof(MotionEventData)) {
      MotionEventData p;
      std::memcpy(&p, bytes, sizeof p);
      v["utc_seconds"] = p.utcSeconds;
      v["channel"] = p.reserved28;
      v["motion"] = p.motion;
    }
  }

  // A one-shot signal between the held call and the command.
  class Signal {
   public:
    // The flag changes under the lock, so a waiter cannot miss it between its check and its sleep.
    // Nothing clears it again, and a Wait that starts after Set returns true at once.
    void Set() {
      std::lock_guard lock(mutex_);
      set_ = true;
      changed_.notify_all();
    }
    bool IsSet() {
      std::lock_guard lock(mutex_);
      return set_;
    }
    bool Wait(std::chrono::milliseconds wait) {
      std::unique_lock lock(mutex_);
      // The predicate absorbs spurious wake-ups; at the timeout the flag's value at that moment is
      // returned.
      return changed_.wait_for(lock, wait, [this] { return set_; });
    }

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
  };

  const std::chrono::milliseconds block_;
  std::atomic<bool> blocked_{false};
  Signal blocking_;
  // Mutable because Returned() is const while IsSet() has to lock the mutex.
  mutable Signal returned_;
};

using Action = std::function<int(IVistrelObject& camera, const HostArgs& args)>;

// Connects, registers the printer, runs the action, holds, disconnects; exit code of the action.
// --block-event-ms N: the first event's call is held N ms, and the disconnect comes while it is.
int WithCamera(PluginModule& plugin, const HostArgs& args, const Action& action) {
  // The token, the status and the printer are locals whose addresses go to the plug-in, and info
  // may point into the token's text. They have to outlive the disconnect, so none of them can move
  // into a narrower scope.
  std::string token;
  ConnectInfo info = MakeConnectInfo(args, token);
  HostConnectStatus status;
  const std::chrono::milliseconds block(IntArg(args, "block-event-ms", 0));
  EventPrinter printer(block);
  IVistrelObject* camera = nullptr;
  const int32_t index = plugin.connect(&info, &status, &camera);
  PrintResult("VistrelConnect", index);
  // A negative index means there is no connection to wait for or to disconnect; 0 is a usable
  // index.
  if (index < 0) return 1;
  // Empty when no status came within the wait. The action is then skipped and the code stays 1,
  // but the disconnect below still runs, as it does after a failed status.
  auto result = status.WaitForStatus(kConnectResultWait);
  int code = 1;
  if (result && *result == VISTREL_CONNECT_SUCCESS && camera != nullptr) {
    camera->RegCallback(&printer);
    code = action ? action(*camera, args) : 0;
    // With no event to hold, the disconnect would not meet a held call, so the run counts as
    // failed even if the action succeeded.
    if (block.count() > 0 && !printer.WaitBlocking(kBlockedEventWait)) code = 1;
    // --hold-ms wins and --hold, in seconds, is its fallback: --hold 5 waits 5 * 1000 = 5000 ms,
    // while --hold 5 --hold-ms 200 waits 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(IntArg(args, "hold-ms", IntArg(args, "hold", 0) * 1000)));
  }
  const auto start = std::chrono::steady_clock::now();
  plugin.disconnect(index);
  Json::Value v;
  v["disconnect_ms"] = static_cast<Json::Int64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  v["events"] = static_cast<Json::UInt64>(printer.events.load());
  if (block.count() > 0) {
    // Read before the wait below, which would otherwise make it true: it tells whether the held
    // call was already over when the disconnect came back.
    v["held_call_returned_before"] = printer.Returned();
    // The printer is the host's own object: it stays until the call it is holding has returned.
    v["held_call_returned"] = printer.WaitReturned(block + kBlockedEventWait);
  }
  PrintResult("VistrelDisconnect", index, v);
  return code;
}

// ---- events ----
int CmdEvents(PluginModule& plugin, const std::string&, const HostArgs& args) {
  // With no action, a successful connect gives exit code 0. Without --hold or --hold-ms the
  // disconnect follows at once, leaving hardly any time for events.
  return WithCamera(plugin, args, nullptr);
}

// ---- io ----
Json::Value DetailJson(const IODetailSetting& d) {
  Json::Value v;
  v["input_count"] = d.inputCount;
  v["output_count"] = d.outputCount;
  v["word4"] = d.word4;
  v["word8"] = d.word8;
  Json::Value idle(Json::arrayValue), delay(Json::arrayValue), names(Json::arrayValue);
  for (int i = 0; i < kIODetailNames; ++i) {
    idle.append(d.relayIdleClosed[i]);
    delay.append(d.relayDelay[i]);
    names.append(FixedText(d.outputNames[i], sizeof d.outputNames[i]));
  }
  v["idle_closed"] = idle;
  v["delays"] = delay;
  v["names"] = names;
  v["last_mode"] = d.lastRelayMode;
  v["end_word"] = d.endWord;
  return v;
}

int IoAction(IVistrelObject& camera, const HostArgs& args) {
  IVistrelIOCtrl* io = camera.io;
  // Only "status" turns a false answer into exit code 1; the other operations return 0 and leave
  // the outcome to the printed result. An op that none of the tests below names is handled as
  // writing the detail settings.
  const std::string op = Arg(args, "op", "status");
  if (op == "status") {
    uint32_t first = 0, second = 0;
    const bool ok = io->GetIOStatus(0, &first, &second);
    Json::Value v;
    v["first"] = first;
    v["second"] = second;
    PrintResult("GetIOStatus", ok, v);
    return ok ? 0 : 1;
  }
  if (op == "set") {
    const bool ok = io->SetOutput(static_cast<int32_t>(IntArg(args, "relay", 0)), IntArg(args, "on", 1) != 0, 0);
    PrintResult("SetOutput", ok);
    return 0;
  }
  if (op == "extend") {
    int32_t value = static_cast<int32_t>(IntArg(args, "value", 0));
    const bool ok = io->Extend(static_cast<int32_t>(IntArg(args, "id", 1)), &value, 0);
    PrintResult("Extend", ok);
    return 0;
  }
  // The record is followed by a guard area that must stay untouched.
  std::vector<uint8_t> memory(sizeof(IODetailSetting) + kGuardBytes, kGuardByte);
  // Only the record is zeroed; the 256 bytes after it keep the guard value for the check below.
  std::memset(memory.data(), 0, sizeof(IODetailSetting));
  auto* detail = reinterpret_cast<IODetailSetting*>(memory.data());
  bool ok = false;
  if (op == "get-detail") {
    ok = io->GetIODetailSetting(detail, 0, 0);
  } else {
    const std::vector<long> delays = ListArg(args, "delays");  // relay i's delay goes to byte 92 + (i + 1)
    // Slot 0 stays zero, and delays beyond the array are dropped. --delays 5,10 sets relayDelay[1]
    // to 5 and relayDelay[2] to 10. Each number is cut to a byte, so 300 becomes 300 - 256 = 44.
    // The bound uses sizeof as an element count, which holds while the elements are one byte each.
    for (size_t i = 0; i < delays.size() && i + 1 < sizeof detail->relayDelay; ++i)
      detail->relayDelay[i + 1] = static_cast<uint8_t>(delays[i]);
    detail->bistableMask = static_cast<uint32_t>(IntArg(args, "bistable-mask", 0));
    ok = io->SetIODetailSetting(detail, static_cast<int32_t>(IntArg(args, "index", 0)), 0);
  }
  // Printed after a set as well, showing the record as the plug-in left it.
  Json::Value v = DetailJson(*detail);
  bool guardIntact = true;
  for (size_t i = sizeof(IODetailSetting); i < memory.size(); ++i) guardIntact = guardIntact && memory[i] == kGuardByte;
  v["guard_intact"] = guardIntact;
  PrintResult(op == "get-detail" ? "GetIODetailSetting" : "SetIODetailSetting", ok, v);
  return 0;
}

int CmdIo(PluginModule& plugin, const std::string&, const HostArgs& args) { return WithCamera(plugin, args, IoAction); }

// ---- motion ----
int MotionAction(IVistrelObject& camera, const HostArgs&) {
  // The array with a guard area after it, so an entry written past its end shows.
  std::vector<uint8_t> regions(kMotionRegionEntries * kMotionEntryBytes + kGuardBytes, kGuardByte);
  const bool ok = camera.motion->GetMotionRegion(regions.data(), 0);
  const bool guardIntact =
      std::all_of(regions.end() - kGuardBytes, regions.end(), [](uint8_t b) { return b == kGuardByte; });
  Json::Value entries(Json::arrayValue);
  for (size_t k = 0; k < kMotionRegionEntries; ++k) {
    const uint8_t* entry = regions.data() + k * kMotionEntryBytes;
    bool written = false;
    for (size_t b = 4; b < kMotionEntryBytes; ++b) written = written || entry[b] != kGuardByte;
    if (!written) break;
    uint16_t box[4];
    std::memcpy(box, entry + 4, sizeof box);
    Json::Value e(Json::arrayValue);
    for (uint16_t x : box) e.append(x);
    entries.append(e);
  }
  Json::Value v;
  v["entries"] = entries;
  v["guard_intact"] = guardIntact;
  PrintResult("GetMotionRegion", ok, v);
  return 0;
}

int CmdMotion(PluginModule& plugin, const std::string&, const HostArgs& args) {
  return WithCamera(plugin, args, MotionAction);
}

// ---- connection commands ----
// "YYYY-MM-DD hh:mm:ss" of a host date-time.
std::string FormatUtc(const HostSystemTime& t) {
  char text[48];  // room for the widest 16-bit fields
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// One connection command with the record its id takes; value is the generic record's word at 4.
void ConnStep(IVistrelConnection* connection, const HostArgs& args, int32_t command, uint32_t value) {
  const auto start = std::chrono::steady_clock::now();
  Json::Value v;
  v["command"] = command;
  bool ok = false;
  switch (command) {
    case CMD_VS_GET_ONVIF_IP_ADDRESS:
    case CMD_VS_SET_ONVIF_IP_ADDRESS:
    case CMD_VS_SET_ONVIF_DEVICE_NAME: {
      OnvifNetworkInfo info{};
      CopyText(info.address, sizeof info.address, Arg(args, "address"));
      CopyText(info.netmask, sizeof info.netmask, Arg(args, "netmask"));
      CopyText(info.hostName, sizeof info.hostName, Arg(args, "name"));
      ok = connection->Extend(command, &info, 0);
      v["mac"] = MacText(info.hardwareAddress);
      v["address"] = FixedText(info.address, sizeof info.address);
      v["netmask"] = FixedText(info.netmask, sizeof info.netmask);
      v["gateway"] = FixedText(info.gateway, sizeof info.gateway);
      v["dns"] = FixedText(info.dns, sizeof info.dns);
      v["http_port"] = info.httpPort;
      v["onvif_port"] = info.onvifPort;
      v["host_name"] = FixedText(info.hostName, sizeof info.hostName);
      v["netmask_written"] = info.netmaskWritten;
      break;
    }
    case IPCAM_CMD_UPDATE_USERNAME_PWD: {
      AccountUpdateInfo info{};
      info.operation = static_cast<int32_t>(IntArg(args, "operation", 1));
      info.level = static_cast<int32_t>(IntArg(args, "level", 0));
      CopyText(info.firstName, sizeof info.firstName, Arg(args, "first"));
      CopyText(info.secondName, sizeof info.secondName, Arg(args, "second"));
      CopyText(info.password, sizeof info.password, Arg(args, "user-password"));
      ok = connection->Extend(command, &info, 0);
      break;
    }
    case IPCAM_ONVIF_GET_USER_LIST: {
      std::vector<uint8_t> memory(offsetof(UserListInfo, entries) + kUserListEntries * sizeof(UserListEntry), 0);
      auto* list = reinterpret_cast<UserListInfo*>(memory.data());
      ok = connection->Extend(command, list, 0);
      v["count"] = list->count;
      v["first_name"] = FixedText(list->entries[0].name, sizeof list->entries[0].name);
      v["first_level"] = list->entries[0].level;
      break;
    }
    case IPCAM_ONVIF_CREATE_USER:
    case IPCAM_ONVIF_DELETE_USER:
    case IPCAM_ONVIF_SET_USER: {
      OnvifUserInfo info{};
      CopyText(info.name, sizeof info.name, Arg(args, "name"));
      CopyText(info.password, sizeof info.password, Arg(args, "user-password"));
      info.level = static_cast<int32_t>(IntArg(args, "level", 2));
      ok = connection->Extend(command, &info, 0);
      break;
    }
    case IPCAM_ONVIF_PRESET: {
      const size_t capacity = static_cast<size_t>(std::max(1L, IntArg(args, "capacity", 1)));
      std::vector<PresetEntry> entries(capacity);
      CopyText(entries[0].token, sizeof entries[0].token, Arg(args, "token"));
      CopyText(entries[0].name, sizeof entries[0].name, Arg(args, "name"));
      PresetCommandInfo info{};
      info.operation = static_cast<int32_t>(IntArg(args, "operation", 0));
      info.capacity = static_cast<int32_t>(capacity);
      info.entries = entries.data();
      ok = connection->Extend(command, &info, 0);
      v["count"] = info.count;
      v["result_word"] = info.result;
      Json::Value list(Json::arrayValue);
      for (const PresetEntry& e : entries) {
        if (e.filled == 0) continue;
        Json::Value item;
        item["token"] = FixedText(e.token, sizeof e.token);
        item["name"] = FixedText(e.name, sizeof e.name);
        list.append(item);
      }
      v["entries"] = list;
      break;
    }
    case IPCAM_GET_PLXR_CAM_INFO: {
      PLXRCamInfoList* list = nullptr;
      ok = connection->Extend(command, &list, 0);
      if (list != nullptr) {
        v["count"] = list->count;
        Json::Value items(Json::arrayValue);
        for (int32_t i = 0; i < list->count; ++i) {
          Json::Value item;
          item["ptz"] = list->entries[i].ptz;
          item["audio_outputs"] = list->entries[i].audioOutputs;
          item["audio_decoder"] = list->entries[i].audioDecoder;
          items.append(item);
        }
        v["entries"] = items;
        v["released"] = connection->Extend(IPCAM_RELEASE_PLXR_CAM_INFO, list, 0);
      }
      break;
    }
    case CMD_VS_FIRMWARE_UPDATE_STRAT:
    case CMD_VS_SET_ONVIF_FIRMWARE: {
      std::string path = Arg(args, "path");
      ok = connection->Extend(command, path.data(), 0);
      break;
    }
    case CMD_VS_GET_TIME_SYNC: {
      TimeSyncInfo info{};
      ok = connection->Extend(command, Arg(args, "null-record") == "1" ? nullptr : &info, 0);
      const HostSystemTime& t = info.time;
      v["time"] = t.year == 0 ? std::string() : FormatUtc(t);
      break;
    }
    case CMD_VS_REBOOT:
    case CMD_VS_REBOOT2:
    case CMD_VS_LOAD_DEFAULT: ok = connection->Extend(command, nullptr, 0); break;
    default: {
      std::vector<uint8_t> record(kGenericRecordBytes, 0);
      std::memcpy(record.data() + 4, &value, sizeof value);
      ok = connection->Extend(command, Arg(args, "null-record") == "1" ? nullptr : record.data(), 0);
    }
  }
  v["ms"] = static_cast<Json::Int64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  PrintResult("Extend", ok, v);
}

// --command A[,B...] with --value a[,b...]: the commands one after the other on one connection
// (a missing value is 0), one result line each. --after-ms M waits that long first: the connect
// worker sends its own commands (the event pull start) after it has reported the connection.
int ConnAction(IVistrelObject& camera, const HostArgs& args) {
  std::this_thread::sleep_for(std::chrono::milliseconds(IntArg(args, "after-ms", 0)));
  const std::vector<long> commands = ListArg(args, "command");
  const std::vector<long> values = ListArg(args, "value");
  for (size_t i = 0; i < commands.size(); ++i) {
    ConnStep(camera.connection, args, static_cast<int32_t>(commands[i]),
             static_cast<uint32_t>(i < values.size() ? values[i] : 0));
  }
  return 0;
}

int CmdConn(PluginModule& plugin, const std::string&, const HostArgs& args) {
  return WithCamera(plugin, args, ConnAction);
}

}  // namespace

// The map is built on the first call and shared by later ones, so callers may keep the reference.
const std::map<std::string, HostCommand>& EventCommands() {
  static const std::map<std::string, HostCommand> commands = {
      {"events", CmdEvents},
      {"io", CmdIo},
      {"motion", CmdMotion},
      {"conn", CmdConn},
  };
  return commands;
}
