// vistrel-host: the host side of the plug-in. It loads the plug-in like the video-management
// program does, drives its exports and interfaces from the command line and prints every
// answer and callback as one JSON object per line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/vistrel-host/AudioCommand.h"
#include "tools/vistrel-host/BenchCommands.h"
#include "tools/vistrel-host/EventCommands.h"
#include "tools/vistrel-host/HostArgs.h"
#include "tools/vistrel-host/HostSide.h"
#include "tools/vistrel-host/JsonLines.h"
#include "tools/vistrel-host/PluginModule.h"
#include "tools/vistrel-host/ProcessCounts.h"
#include "tools/vistrel-host/PtzCommand.h"
#include "tools/vistrel-host/VideoCommand.h"

namespace {

// How long the harness waits for the connection result; the plug-in's own ONVIF requests are
// bounded at 10 s each and a connect makes a handful of them.
constexpr auto kConnectResultWait = std::chrono::seconds(60);
// How often a stream cycle looks for its first frame: short against a start's hundreds of milliseconds.
constexpr auto kFramePoll = std::chrono::milliseconds(5);

std::string DefaultPluginPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "ONVIF_64.so";
  return (exe.parent_path().parent_path() / "stage" / "plugins" / "ONVIF_64.so").string();
}

OneOffInfo MakeOneOffInfo(const HostArgs& args) {
  OneOffInfo info{};
  info.cameraNumber = IntArg(args, "camera-number", 1);
  CopyText(info.host, sizeof info.host, Arg(args, "host", "127.0.0.1"));
  info.onvifPort = IntArg(args, "port", kDefaultOnvifPort);
  CopyText(info.user, sizeof info.user, Arg(args, "user", "admin"));
  CopyText(info.password, sizeof info.password, Arg(args, "password"));
  return info;
}

Json::Value GroupToJson(const ImagingGroup& g) {
  Json::Value v;
  v["present"] = g.present;
  v["mode"] = g.mode;
  v["value"] = g.value;
  v["max"] = g.max;
  v["min"] = g.min;
  return v;
}

// The imaging block of a profile image entry, group by group as the plug-in wrote it.
Json::Value ImagingToJson(const ImagingBlock& b) {
  Json::Value v;
  v["backlight"] = GroupToJson(b.backlight);
  v["brightness"] = GroupToJson(b.brightness);
  v["saturation"] = GroupToJson(b.saturation);
  v["contrast"] = GroupToJson(b.contrast);
  v["sharpness"] = GroupToJson(b.sharpness);
  v["wdr"] = GroupToJson(b.wdr);
  const ImagingExposure& e = b.exposure;
  Json::Value exposure;
  exposure["present"] = e.present;
  exposure["mode"] = e.mode;
  exposure["priority"] = e.priority;
  exposure["time"] = e.time;
  exposure["max_time"] = e.maxTime;
  exposure["min_time"] = e.minTime;
  Json::Value window(Json::arrayValue);
  for (int32_t edge : {e.windowTop, e.windowBottom, e.windowLeft, e.windowRight}) window.append(edge);
  exposure["window"] = window;
  exposure["gain"] = e.gain;
  exposure["max_gain"] = e.maxGain;
  exposure["min_gain"] = e.minGain;
  exposure["iris"] = e.iris;
  exposure["max_iris"] = e.maxIris;
  exposure["min_iris"] = e.minIris;
  v["exposure"] = exposure;
  v["ir_cut"]["present"] = b.irCut.present;
  v["ir_cut"]["mode"] = b.irCut.mode;
  const ImagingWhiteBalance& w = b.whiteBalance;
  Json::Value balance;
  balance["present"] = w.present;
  balance["mode"] = w.mode;
  balance["cr_gain"] = w.crGain;
  balance["cr_gain_max"] = w.crGainMax;
  balance["cr_gain_min"] = w.crGainMin;
  balance["cb_gain"] = w.cbGain;
  balance["cb_gain_max"] = w.cbGainMax;
  balance["cb_gain_min"] = w.cbGainMin;
  v["white_balance"] = balance;
  return v;
}

// Every entry slot the host gave the call, written or not: a test sees what the plug-in wrote
// whatever the answer says.
Json::Value ProfileImagesToJson(const ProfileImageInfo* entries, size_t slots) {
  Json::Value v(Json::objectValue);
  Json::Value list(Json::arrayValue);
  for (size_t i = 0; i < slots; ++i) {
    const ProfileImageInfo& e = entries[i];
    Json::Value item;
    item["token"] = FixedText(e.token, sizeof e.token);
    item["width"] = e.width;
    item["height"] = e.height;
    item["codec"] = FixedText(e.codec, sizeof e.codec);
    item["maker_model"] = FixedText(e.makerModel, sizeof e.makerModel);
    item["imaging"] = ImagingToJson(e.imaging);
    list.append(item);
  }
  v["entries"] = list;
  return v;
}

void PrintResult(const std::string& call, int64_t result, Json::Value extra = Json::Value()) {
  Json::Value v = extra.isObject() ? extra : Json::Value(Json::objectValue);
  v["kind"] = "result";
  v["call"] = call;
  v["result"] = static_cast<Json::Int64>(result);
  jsonlines::Print(v);
}

// load: load and unload the plug-in a number of times (start/stop of its process-wide services).
int CmdLoad(PluginModule& plugin, const std::string& path, const HostArgs& args) {
  const int times = IntArg(args, "times", 1);
  const int holdMs = IntArg(args, "hold-ms", 0);
  for (int i = 0; i < times; ++i) {
    if (!plugin.Load(path)) {
      Json::Value v;
      v["kind"] = "error";
      v["error"] = plugin.Error();
      jsonlines::Print(v);
      return 2;
    }
    if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    plugin.Unload();
  }
  PrintResult("load", times);
  return 0;
}

// exports: the entry points that need no camera.
int CmdExports(PluginModule& plugin, const std::string&, const HostArgs& args) {
  PrintResult("CreateOnvifPtr", plugin.createOnvifPtr());
  int dummy = 0;
  PrintResult("DeleteOnvifPtr", plugin.deleteOnvifPtr(&dummy) ? 1 : 0);
  PrintResult("DeleteOnvifPtr(null)", plugin.deleteOnvifPtr(nullptr) ? 1 : 0);
  OneOffInfo camera = MakeOneOffInfo(args);
  ProfileEditResult dialog{};
  dialog.mainToken = reinterpret_cast<char*>(&dialog);  // outputs only: the plug-in must overwrite them
  dialog.subToken = reinterpret_cast<char*>(&dialog);
  Json::Value shown;
  const int32_t shownResult = plugin.profileEditDlg(&camera, &dialog);
  shown["tokens_null"] = dialog.mainToken == nullptr && dialog.subToken == nullptr;
  shown["dual"] = dialog.dual;
  PrintResult("ProfileEditDlg", shownResult, shown);
  plugin.releaseDlgRes(&dialog);
  ProfileEditResult empty{};
  plugin.releaseDlgRes(&empty);
  plugin.releaseDlgRes(&empty);
  plugin.releaseDlgRes(nullptr);
  PrintResult("ReleaseDlgRes", 0);
  plugin.disconnect(IntArg(args, "index", 12345));
  PrintResult("VistrelDisconnect(unknown)", 0);
  return 0;
}

// The profile dialog once, on the calling thread; prints what the user chose.
void ShowProfileDialog(PluginModule& plugin, const HostArgs& args, const char* thread) {
  OneOffInfo camera = MakeOneOffInfo(args);
  ProfileEditResult dialog{};
  const int32_t shown = plugin.profileEditDlg(&camera, &dialog);
  Json::Value v;
  v["thread"] = thread;
  v["ok"] = dialog.ok;
  v["dual"] = dialog.dual;
  v["main_token"] = dialog.mainToken != nullptr ? Json::Value(dialog.mainToken) : Json::Value();
  v["sub_token"] = dialog.subToken != nullptr ? Json::Value(dialog.subToken) : Json::Value();
  PrintResult("ProfileEditDlg", shown, v);
  plugin.releaseDlgRes(&dialog);
}

// profiledlg: the profile dialog for a camera. --again-from-thread 1 shows it a second time from
// another host thread; --unload 1 unloads the plug-in after the dialogs.
int CmdProfileDlg(PluginModule& plugin, const std::string&, const HostArgs& args) {
  ShowProfileDialog(plugin, args, "main");
  if (Arg(args, "again-from-thread") == "1") std::thread([&] { ShowProfileDialog(plugin, args, "second"); }).join();
  if (Arg(args, "unload") == "1") {
    plugin.Unload();
    PrintResult("unload", 1);
  }
  return 0;
}

int CmdOnvifSetInfo(PluginModule& plugin, const std::string&, const HostArgs& args) {
  OneOffInfo info = MakeOneOffInfo(args);
  const int command = IntArg(args, "command", 1);
  const int a = IntArg(args, "a", 0);
  const int b = IntArg(args, "b", 0);
  // Room for every answer: ten profile image entries or the names the caller asks for.
  const size_t outputSize = std::max<size_t>(sizeof(ProfileImageInfo) * kProfileImageEntries,
                                             static_cast<size_t>(std::max(a, 1)) * static_cast<size_t>(std::max(b, 1)));
  std::vector<char> output(outputSize, 0);
  const int32_t result = plugin.onvifSetInfo(command, a, b, output.data(), &info);
  Json::Value extra;
  extra["command"] = command;
  if (command == 1) extra["model"] = FixedText(output.data(), 64);
  if (command == 7 && a != 0) {
    extra = ProfileImagesToJson(reinterpret_cast<const ProfileImageInfo*>(output.data()), kProfileImageEntries);
    extra["command"] = command;
  }
  if ((command == 4 || command == 8) && a > 0 && b > 0) {
    // Every one of the a slots of b bytes the call was given, written or not.
    Json::Value names(Json::arrayValue);
    for (int i = 0; i < a; ++i) {
      const char* slot = output.data() + static_cast<size_t>(i) * static_cast<size_t>(b);
      names.append(FixedText(slot, static_cast<size_t>(b)));
    }
    extra["names"] = names;
  }
  PrintResult("ONVIFSetInfo", result, extra);
  // The one-off call succeeded when the camera answered something useful.
  if (command == 1) return extra["model"].asString().empty() ? 1 : 0;
  return result >= 0 ? 0 : 1;
}

int CmdSetInfo(PluginModule& plugin, const std::string&, const HostArgs& args) {
  OneOffInfo info = MakeOneOffInfo(args);
  const int command = IntArg(args, "command", 366);
  int32_t result = 0;
  if (Arg(args, "null-record") == "1") {
    result = plugin.setInfo(command, nullptr);
  } else if (command == 365) {
    EnableSubStreamInfo record{};
    record.camera = &info;
    record.value = IntArg(args, "value", 1);
    result = plugin.setInfo(command, &record);
  } else if (command == 366) {
    std::vector<ProfileImageInfo> entries(kProfileImageEntries);
    ProfileImageQuery query{};
    query.camera = &info;
    query.entries = entries.data();
    query.request = IntArg(args, "a", 1);
    result = plugin.setInfo(command, &query);
    Json::Value extra = ProfileImagesToJson(entries.data(), entries.size());
    extra["command"] = command;
    PrintResult("VistrelSetInfo", result, extra);
    return result >= 0 ? 0 : 1;
  } else {
    // A generic record large enough for every query record the plug-in reads.
    std::vector<uint8_t> record(4096, 0);
    result = plugin.setInfo(command, record.data());
  }
  Json::Value extra;
  extra["command"] = command;
  PrintResult("VistrelSetInfo", result, extra);
  return result >= 0 ? 0 : 1;
}

// connect: connect a camera, wait for the result, register the callback, hold, disconnect.
// --block-status-ms N: the status call is held N ms after it has given its status; --unload 1: the
// plug-in is unloaded right after the disconnect.
int CmdConnect(PluginModule& plugin, const std::string&, const HostArgs& args) {
  std::string token;
  ConnectInfo info = MakeConnectInfo(args, token);
  HostConnectStatus status;
  const std::chrono::milliseconds hold(IntArg(args, "block-status-ms", 0));
  status.HoldCallsFor(hold);
  HostObjectCallback callback;
  IVistrelObject* camera = nullptr;
  status.MarkConnectCall();
  const int32_t index = plugin.connect(&info, &status, &camera);
  Json::Value extra;
  extra["camera"] = camera != nullptr;
  PrintResult("VistrelConnect", index, extra);
  if (index < 0) {
    status.WaitForStatus(std::chrono::milliseconds(0));
    return 1;
  }
  auto result = status.WaitForStatus(kConnectResultWait);
  if (result && *result == VISTREL_CONNECT_SUCCESS && camera != nullptr) {
    Json::Value v;
    v["interfaces"] = camera->connection != nullptr && camera->video != nullptr && camera->audio != nullptr &&
                      camera->io != nullptr && camera->motion != nullptr && camera->ptz != nullptr;
    PrintResult("RegCallback", camera->RegCallback(&callback) ? 1 : 0, v);
    const int holdSeconds = IntArg(args, "hold", 0);
    std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
  }
  plugin.disconnect(index);
  Json::Value after;
  if (IntArg(args, "unload", 0) != 0) {
    // The host unloads the plug-in at once, as a host that exits with its status call still held.
    const auto unloadStart = std::chrono::steady_clock::now();
    plugin.Unload();
    after["unload_ms"] = static_cast<Json::Int64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - unloadStart).count());
  }
  // The status object is the host's own: it stays until the call it is holding has returned.
  if (hold.count() > 0) after["held_call_returned"] = status.WaitHeldCallReturned(hold + kConnectResultWait);
  PrintResult("VistrelDisconnect", index, after);
  if (!result) {
    Json::Value v;
    v["kind"] = "error";
    v["error"] = "no connection result within the wait";
    jsonlines::Print(v);
    return 1;
  }
  return *result == VISTREL_CONNECT_SUCCESS ? 0 : 1;
}

// One camera connected, its result awaited and its callback registered.
struct Connection {
  std::string token;
  ConnectInfo info{};
  HostConnectStatus status;
  HostObjectCallback callback;
  IVistrelObject* camera = nullptr;
  int32_t index = -1;
  std::optional<int32_t> result;
};

void ConnectOne(PluginModule& plugin, const HostArgs& args, Connection& c) {
  c.info = MakeConnectInfo(args, c.token);
  c.index = plugin.connect(&c.info, &c.status, &c.camera);
  if (c.index < 0) return;
  c.result = c.status.WaitForStatus(kConnectResultWait);
  if (c.result && *c.result == VISTREL_CONNECT_SUCCESS && c.camera != nullptr) c.camera->RegCallback(&c.callback);
}

// indices: connect A and B, disconnect A (or B with --drop b), connect C; prints the three indices.
int CmdIndices(PluginModule& plugin, const std::string&, const HostArgs& args) {
  Connection a, b, c;
  ConnectOne(plugin, args, a);
  ConnectOne(plugin, args, b);
  const bool dropSecond = Arg(args, "drop", "a") == "b";
  plugin.disconnect(dropSecond ? b.index : a.index);
  ConnectOne(plugin, args, c);
  Json::Value v;
  v["a"] = a.index;
  v["b"] = b.index;
  v["c"] = c.index;
  PrintResult("indices", c.index, v);
  plugin.disconnect(dropSecond ? a.index : b.index);
  plugin.disconnect(c.index);
  const bool allConnected =
      a.result == VISTREL_CONNECT_SUCCESS && b.result == VISTREL_CONNECT_SUCCESS && c.result == VISTREL_CONNECT_SUCCESS;
  return allConnected ? 0 : 1;
}

// cycle: connect and disconnect a number of times; counts callbacks that arrive after a disconnect.
int CmdCycle(PluginModule& plugin, const std::string&, const HostArgs& args) {
  const int cycles = IntArg(args, "cycles", 10);
  int succeeded = 0;
  uint64_t late = 0;
  for (int i = 0; i < cycles; ++i) {
    Connection c;
    ConnectOne(plugin, args, c);
    if (c.result == VISTREL_CONNECT_SUCCESS) ++succeeded;
    if (c.index >= 0) plugin.disconnect(c.index);
    const uint64_t before = c.callback.videoFrames + c.callback.events;
    std::this_thread::sleep_for(std::chrono::milliseconds(IntArg(args, "settle-ms", 20)));
    late += c.callback.videoFrames + c.callback.events - before;
  }
  Json::Value v;
  v["succeeded"] = succeeded;
  v["late_callbacks"] = static_cast<Json::UInt64>(late);
  PrintResult("cycle", cycles, v);
  return succeeded == cycles && late == 0 ? 0 : 1;
}

// disconnect: VistrelDisconnect of an index (one that was never returned changes nothing).
int CmdDisconnect(PluginModule& plugin, const std::string&, const HostArgs& args) {
  plugin.disconnect(IntArg(args, "index", 1));
  PrintResult("VistrelDisconnect", IntArg(args, "index", 1));
  return 0;
}

// Connects one camera and prints the connect line; when the connect succeeded runs steps on the
// camera, then disconnects. The steps' result, or 1 when no camera was connected.
int WithConnectedCamera(PluginModule& plugin, const HostArgs& args, const std::function<int(IVistrelObject&)>& steps) {
  Connection c;
  ConnectOne(plugin, args, c);
  const bool connected = c.result == VISTREL_CONNECT_SUCCESS && c.camera != nullptr;
  PrintResult("VistrelConnect", c.index, Json::Value());
  const int stepsResult = connected ? steps(*c.camera) : 1;
  if (c.index >= 0) plugin.disconnect(c.index);
  return stepsResult;
}

// ptz: connect, run the PTZ steps of --steps (see PtzCommand.h), disconnect.
int CmdPtz(PluginModule& plugin, const std::string&, const HostArgs& args) {
  return WithConnectedCamera(plugin, args,
                             [&](IVistrelObject& camera) { return RunPtzSteps(camera.ptz, Arg(args, "steps")); });
}

// audio: connect, start the live stream (the back channel rides on its session) unless --stream 0,
// run the talk-back steps of --steps (see AudioCommand.h) or --cycles N open/send/close cycles,
// stop and disconnect.
int CmdAudio(PluginModule& plugin, const std::string&, const HostArgs& args) {
  return WithConnectedCamera(plugin, args, [&](IVistrelObject& camera) {
    const bool stream = Arg(args, "stream", "1") != "0";
    if (stream) PrintResult("GetStream", camera.video->GetStream(true, 0, 0) ? 1 : 0);
    const int stepsResult = args.count("cycles") != 0
                                ? RunAudioCycles(camera.audio, static_cast<int>(IntArg(args, "cycles", 1)))
                                : RunAudioSteps(camera.audio, Arg(args, "steps"));
    if (stream) camera.video->GetStream(false, 0, 0);
    return stepsResult;
  });
}

// video: connect, run the video-interface steps of --steps (see VideoCommand.h), disconnect.
int CmdVideo(PluginModule& plugin, const std::string&, const HostArgs& args) {
  const OneOffInfo oneOff = MakeOneOffInfo(args);  // outlives the disconnect, as a host's record does
  return WithConnectedCamera(
      plugin, args, [&](IVistrelObject& camera) { return RunVideoSteps(camera.video, oneOff, Arg(args, "steps")); });
}

const char* CodecName(uint32_t codec) {
  switch (codec) {
    case kVideoCodecH264: return "H264";
    case kVideoCodecH265: return "H265";
    case kVideoCodecMJPEG: return "MJPEG";
    case kVideoCodecMPEG4: return "MPEG4";
    default: return "unknown";
  }
}

Json::Value StreamCounters(const HostObjectCallback& cb) {
  Json::Value v;
  v["frames"] = static_cast<Json::UInt64>(cb.videoFrames.load());
  v["bytes"] = static_cast<Json::UInt64>(cb.videoBytes.load());
  v["codec"] = CodecName(cb.lastCodec.load());
  v["camera_number"] = cb.lastCameraNumber.load();
  v["wrong_camera_number"] = cb.wrongCameraNumber.load();
  v["mac_attached"] = cb.macAttached.load();
  v["audio_frames"] = static_cast<Json::UInt64>(cb.audioFrames.load());
  v["events"] = static_cast<Json::UInt64>(cb.events.load());
  v["pictures"] = static_cast<Json::UInt64>(cb.pictures.load());
  v["width"] = cb.pictureWidth.load();
  v["height"] = cb.pictureHeight.load();
  v["picture_format"] = cb.pictureFormat.load();
  return v;
}

// stream --cycles N: on one connection the stream starts, shows a first frame (bounded by --seconds)
// and stops N times, after one such cycle that is not counted (the first start loads GStreamer's
// plugins, once per process); then the "cycles" line with what the process held before and after.
int StreamCycles(Connection& c, const HostArgs& args) {
  const int cycles = IntArg(args, "cycles", 1);
  const auto frameWait = std::chrono::seconds(IntArg(args, "seconds", 10));
  const auto cycle = [&] {
    const uint64_t framesBefore = c.callback.videoFrames.load();
    bool streamed = c.camera->video->GetStream(true, 0, 0);
    const auto until = std::chrono::steady_clock::now() + frameWait;
    while (streamed && c.callback.videoFrames.load() == framesBefore && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(kFramePoll);
    }
    streamed = streamed && c.callback.videoFrames.load() > framesBefore;
    c.camera->video->GetStream(false, 0, 0);
    return streamed;
  };
  cycle();
  int streamed = 0;
  const ProcessCounts before = ReadProcessCounts();
  for (int i = 0; i < cycles; ++i) streamed += cycle() ? 1 : 0;
  const ProcessCounts after = ReadProcessCounts();
  PrintResult("GetStream(cycles)", streamed);
  PrintCycles(cycles, before, after);
  return streamed == cycles ? 0 : 1;
}

// stream: connect, start the live stream, receive frames (N frames or S seconds), decode some,
// stop and disconnect; one summary line per second and a final result line.
int CmdStream(PluginModule& plugin, const std::string&, const HostArgs& args) {
  Connection c;
  c.callback.framesOut = Arg(args, "frames-out");
  ConnectOne(plugin, args, c);
  if (c.index < 0 || c.result != VISTREL_CONNECT_SUCCESS) {
    if (c.index >= 0) plugin.disconnect(c.index);
    return 1;
  }
  if (args.count("cycles")) {
    const int cyclesResult = StreamCycles(c, args);
    plugin.disconnect(c.index);
    return cyclesResult;
  }
  const int wantFrames = IntArg(args, "frames", 100);
  const int seconds = IntArg(args, "seconds", 10);
  const int decode = IntArg(args, "decode", 0);
  if (args.count("codec-extra")) c.camera->video->SetCodecExtraInfo(0, 0, IntArg(args, "codec-extra", 0));
  // --video-type C: SetVideoType with the host's codec code (4 H.264, 2 MPEG-4) before the start.
  if (args.count("video-type")) {
    PrintResult("SetVideoType", c.camera->video->SetVideoType(IntArg(args, "video-type", 0), 0, 0) ? 1 : 0);
  }
  const auto started = std::chrono::steady_clock::now();
  const bool ok = c.camera->video->GetStream(true, 0, 0);
  PrintResult("GetStream", ok ? 1 : 0);
  if (ok && Arg(args, "twice") == "1") PrintResult("GetStream(again)", c.camera->video->GetStream(true, 0, 0) ? 1 : 0);
  int decoded = 0;
  // --restart-after-ms: the host stops and starts the stream once at that time (after a camera
  // whose streaming service went away came back), counting the frames on either side.
  const auto restartAt = started + std::chrono::milliseconds(IntArg(args, "restart-after-ms", 0));
  bool restartPending = args.count("restart-after-ms") > 0;
  uint64_t framesAtRestart = 0;
  bool restarted = false;
  auto nextSummary = started + std::chrono::seconds(1);
  while (ok && std::chrono::steady_clock::now() - started < std::chrono::seconds(seconds) &&
         (restartPending || restarted ? c.callback.videoFrames.load() - framesAtRestart
                                      : c.callback.videoFrames.load()) < static_cast<uint64_t>(wantFrames)) {
    if (restartPending && std::chrono::steady_clock::now() >= restartAt) {
      restartPending = false;
      // --restart-without-stop 1: the host starts again without stopping (the stream had ended).
      if (Arg(args, "restart-without-stop") != "1") c.camera->video->GetStream(false, 0, 0);
      framesAtRestart = c.callback.videoFrames.load();
      restarted = c.camera->video->GetStream(true, 0, 0);
      PrintResult("GetStream(restart)", restarted ? 1 : 0);
      if (!restarted) break;
    }
    if (decoded < decode && c.callback.videoFrames.load() > 0) {
      if (c.camera->video->GetRawData(true, 0, 0)) ++decoded;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (std::chrono::steady_clock::now() >= nextSummary) {
      Json::Value v = StreamCounters(c.callback);
      v["kind"] = "stream_summary";
      jsonlines::Print(v);
      nextSummary += std::chrono::seconds(1);
    }
  }
  // Let a decode finish its callback before stopping.
  while (decoded < decode && ok && std::chrono::steady_clock::now() - started < std::chrono::seconds(seconds)) {
    if (c.camera->video->GetRawData(true, 0, 0)) ++decoded;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool stopped = c.camera->video->GetStream(false, 0, 0);
  const uint64_t framesAtStop = c.callback.videoFrames.load();
  plugin.disconnect(c.index);
  std::this_thread::sleep_for(std::chrono::milliseconds(IntArg(args, "settle-ms", 300)));
  Json::Value v = StreamCounters(c.callback);
  v["kind"] = "stream_result";
  v["started"] = ok;
  v["stopped"] = stopped;
  v["decoded"] = decoded;
  v["frames_after_stop"] = static_cast<Json::UInt64>(c.callback.videoFrames.load() - framesAtStop);
  if (args.count("restart-after-ms")) {
    v["frames_before_restart"] = static_cast<Json::UInt64>(framesAtRestart);
    v["frames_after_restart"] = static_cast<Json::UInt64>(framesAtStop - framesAtRestart);
  }
  const int64_t startUs = std::chrono::duration_cast<std::chrono::microseconds>(started.time_since_epoch()).count();
  v["first_frame_ms"] = c.callback.firstFrameSteadyUs.load() > 0
                            ? static_cast<double>(c.callback.firstFrameSteadyUs.load() - startUs) / 1000.0
                            : -1.0;
  jsonlines::Print(v);
  return ok && c.callback.videoFrames.load() >= static_cast<uint64_t>(wantFrames) ? 0 : 1;
}

using Command = std::function<int(PluginModule&, const std::string&, const HostArgs&)>;

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"load", CmdLoad},
      {"exports", CmdExports},
      {"profiledlg", CmdProfileDlg},
      {"onvifsetinfo", CmdOnvifSetInfo},
      {"setinfo", CmdSetInfo},
      {"connect", CmdConnect},
      {"indices", CmdIndices},
      {"stream", CmdStream},
      {"cycle", CmdCycle},
      {"disconnect", CmdDisconnect},
      {"ptz", CmdPtz},
      {"audio", CmdAudio},
      {"video", CmdVideo},
      {"many", CmdMany},
      {"streams", CmdStreams},
  };
  return commands;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: vistrel-host [--plugin PATH] <command> [--key value ...] (options before or after the command)\n"
      "commands:\n"
      "  load [--times N] [--hold-ms MS]\n"
      "  exports\n"
      "  profiledlg --host H --port P --user U --password W [--camera-number N] [--again-from-thread 1]\n"
      "             [--unload 1]\n"
      "  connect --host H --port P --user U --password W [--event-mode M] [--hold S] [--block-status-ms MS]\n"
      "          [--unload 1]\n"
      "  stream --host H --port P --user U --password W [--frames N] [--seconds S] [--decode K]\n"
      "         [--profile-index I | --profile-token T] [--frames-out DIR] [--twice 1] [--restart-after-ms M]\n"
      "         [--restart-without-stop 1] [--video-type C] [--cycles N]\n"
      "  indices --host H --port P --user U --password W\n"
      "  cycle --cycles N --host H --port P --user U --password W\n"
      "  disconnect --index N\n"
      "  many --count N [--hold S] [--unload 1] --host H --port P --user U --password W\n"
      "  events --host H --port P --user U --password W [--hold-ms MS] [--block-event-ms MS]\n"
      "  conn --host H --port P --user U --password W --command N[,M...] [--value V[,W...]] [--after-ms MS]\n"
      "  streams --cameras N --frames F [--seconds S] [--gop G] --host H --port P --user U --password W\n"
      "  ptz --host H --port P --user U --password W --steps \"info; action code=13 speed=12; ...\"\n"
      "  audio --host H --port P --user U --password W [--stream 0]\n"
      "        --steps \"extend value=1; send codec=0 file=F packet=N; mic enable=1; sleep ms=M; ...\" | --cycles N\n"
      "  video --host H --port P --user U --password W --steps \"extend id=328; extend id=335 size=64; ...\"\n"
      "  onvifsetinfo --command N --host H --port P --user U --password W [--a A --b B]\n"
      "  setinfo --command N --host H --port P --user U --password W [--null-record 1]\n");
  return 2;
}

// The command and its options, which may stand before or after it: "--key value", or "--key" alone
// (before another option or at the end) for "1". The first word that is no option's value is the
// command; false when there is none or a second one.
bool ParseCommandLine(int argc, char** argv, std::string& name, HostArgs& args) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.rfind("--", 0) != 0) {
      if (!name.empty()) return false;
      name = std::move(word);
      continue;
    }
    const std::string key = word.substr(2);
    if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
      args[key] = argv[++i];
    } else {
      args[key] = "1";
    }
  }
  return !name.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::string name;
  HostArgs args;
  if (!ParseCommandLine(argc, argv, name, args)) return Usage();
  auto command = Commands().find(name);
  auto eventCommand = EventCommands().find(name);
  if (command == Commands().end() && eventCommand == EventCommands().end()) return Usage();
  const std::string path = Arg(args, "plugin", DefaultPluginPath());
  PluginModule plugin;
  if (name != "load" && !plugin.Load(path)) {
    Json::Value v;
    v["kind"] = "error";
    v["error"] = plugin.Error();
    jsonlines::Print(v);
    return 2;
  }
  return command != Commands().end() ? command->second(plugin, path, args) : eventCommand->second(plugin, path, args);
}
