/*
 * Runs numbered commands against a Uniview camera's LAPI resources over HTTP. ExecuteUniviewAPI
 * looks the request's commandId up in a map and calls Execute on the command object found there.
 * That object formats a URL, sends GET or PUT through the shared handler, and lets the handler
 * parse the reply or build the next body. The command objects hold nothing but constants set at
 * construction; whatever changes during a run lives in the LapiRequest, so reply, body and parsed
 * results pass from step to step there. Edits depend on the order GET, build body, PUT, because
 * the body is made from the reply just read.
 */
#include "webapi/UniviewAPI.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "core/host/HostRecords.h"
#include "platform/DebugOutput.h"
#include "webapi/UniviewHttpHandler.h"

namespace {

// Longest URL a command formats (host of at most 255 characters, port, path with two numbers).
constexpr std::size_t kMaxUrlChars = 512;

// Longest host text read from a request (the host records hold 255 characters and a zero).
constexpr std::size_t kMaxHostChars = 255;

// The LAPI resources the commands use; "%d" stands for the channel, a second one for the patrol.
constexpr const char* kRecordedPatrols = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols";
// The channel is fixed at 0 in the patrol paths, so their single %d takes the patrol number:
// number 3 gives RecordedPatrols/3/Start.
constexpr const char* kRecordedPatrolStart = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols/%d/Start";
constexpr const char* kRecordedPatrolStop = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols/%d/Stop";
constexpr const char* kRecordedPatrolStartRecord = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols/%d/StartRecord";
constexpr const char* kRecordedPatrolStopRecord = "/LAPI/V1.0/Channels/0/PTZ/RecordedPatrols/%d/StopRecord";
constexpr const char* kPatrolStart = "/LAPI/V1.0/Channels/0/PTZ/Patrols/%d/Start";
constexpr const char* kPatrolStop = "/LAPI/V1.0/Channels/0/PTZ/Patrols/%d/Stop";
constexpr const char* kPtzCapabilities = "/LAPI/V1.0/Channels/0/PTZ/Capabilities";
// From here on the %d is the channel, which callers pass as Url's first value.
constexpr const char* kSmartWorkingStatus = "/LAPI/V1.0/Channels/%d/Smart/WorkingStatus";
constexpr const char* kObjTrackRule = "/LAPI/V1.0/Channels/%d/Smart/ObjTrack/Rule";
constexpr const char* kStreamDetailInfos = "/LAPI/V1.0/Channels/%d/Media/Video/Streams/DetailInfos";
constexpr const char* kImageEnhance = "/LAPI/V1.0/Channels/%d/Image/Enhance";
constexpr const char* kVideoCapabilities = "/LAPI/V1.0/Channels/%d/Media/Video/Capabilities";
constexpr const char* kVideoMode = "/LAPI/V1.0/Channels/%d/Media/Video/Mode";
constexpr const char* kNetworkInterfaces = "/LAPI/V1.0/Channels/%d/Network/Interfaces";

// The auto-tracking commands carry the PTZ action's speed in number, not a channel: they address
// the camera's first channel.
constexpr int kAutoTrackingChannel = 0;

// The URL of a resource on the request's camera; empty when the request names no host.
std::string Url(const LapiRequest& request, const char* path, int first = 0, int second = 0) {
  // The empty string is the failure value: Get and Put test for it, so commands can pass the
  // result straight on.
  if (request.host == nullptr || request.host[0] == '\0') return {};
  char formattedPath[kMaxUrlChars];
  // The path itself is the format string, so it must be one of the constants above, with at most
  // two %d. printf ignores surplus arguments, which is why a path without %d works with the
  // defaults.
  std::snprintf(formattedPath, sizeof formattedPath, path, first, second);
  char url[kMaxUrlChars];
  // The bound keeps the read within the host field even without a terminating zero, and the
  // precision of %.*s has to be an int.
  const int hostChars = static_cast<int>(strnlen(request.host, kMaxHostChars));
  const int n =
      std::snprintf(url, sizeof url, "http://%.*s:%d%s", hostChars, request.host, request.port, formattedPath);
  // snprintf returns the length the full text needs, so 511 characters still fit beside the zero
  // and 512 or more mean the URL was cut. A cut URL would address another resource, so it is
  // dropped.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof url) return {};
  return url;
}

// An empty URL fails here before anything is sent.
bool Get(LapiRequest& request, const std::string& url) {
  return !url.empty() && GetUniviewHttpHandler().SendHttpRequestUseDigest(kLapiGet, url, request);
}

bool Put(LapiRequest& request, const std::string& url) {
  return !url.empty() && GetUniviewHttpHandler().SendHttpRequestUseDigest(kLapiPut, url, request);
}

// ---- patrols (40 to 45) ----

// Reads the recorded patrols, then starts or stops patrol number; a plain-patrol path, when given,
// serves numbers that are not recorded patrols.
class PatrolCommand : public IUniviewAPI {
 public:
  // The pointers are kept, not the text, so the paths must outlive the command; the constants
  // above do.
  PatrolCommand(const char* recordedPath, const char* plainPath) : recordedPath_(recordedPath), plainPath_(plainPath) {}
  bool Execute(LapiRequest* request) override {
    // The list is fetched on each run because the choice of path below reads the flags it fills.
    // If reading or parsing fails, no patrol is started or stopped.
    if (!Get(*request, Url(*request, kRecordedPatrols))) return false;
    if (!GetUniviewHttpHandler().ParseRecordedPatrolInfos(*request)) return false;
    const int n = request->number;
    // The range test must come before the index. A negative number, or one past the flag array,
    // counts as not recorded.
    const bool recorded =
        n >= 0 && n < static_cast<int>(kLapiRecordedPatrolFlags) && request->recordedPatrolFlags[n] != 0;
    // The plain path is taken when there is one and the patrol is not recorded. With PatrolStart,
    // number 3 and a zero flag this gives Patrols/3/Start; with a set flag,
    // RecordedPatrols/3/Start. Without a plain path the flag has no effect on the choice.
    const char* path = plainPath_ != nullptr && !recorded ? plainPath_ : recordedPath_;
    return Put(*request, Url(*request, path, n));
  }

 private:
  const char* recordedPath_;
  const char* plainPath_;
};

class PatrolStart final : public PatrolCommand {
 public:
  PatrolStart() : PatrolCommand(kRecordedPatrolStart, kPatrolStart) {}
};
class PatrolStop final : public PatrolCommand {
 public:
  PatrolStop() : PatrolCommand(kRecordedPatrolStop, kPatrolStop) {}
};
// Puts to the same resource as PatrolStart for a recorded patrol, but without the fallback to the
// plain patrols.
class RecordPatrolStart final : public PatrolCommand {
 public:
  RecordPatrolStart() : PatrolCommand(kRecordedPatrolStart, nullptr) {}
};
class RecordPatrolStop final : public PatrolCommand {
 public:
  RecordPatrolStop() : PatrolCommand(kRecordedPatrolStop, nullptr) {}
};
// With no plain path, a number whose flag is still zero also goes to StartRecord, so a patrol need
// not exist in the list before it is recorded.
class StartPatrolRecord final : public PatrolCommand {
 public:
  StartPatrolRecord() : PatrolCommand(kRecordedPatrolStartRecord, nullptr) {}
};
class StopPatrolRecord final : public PatrolCommand {
 public:
  StopPatrolRecord() : PatrolCommand(kRecordedPatrolStopRecord, nullptr) {}
};

// ---- queries: one GET and one parser ----

using Parser = bool (UniviewHttpHandler::*)(LapiRequest&);

// Channel of a query: the request's number, or the first channel.
enum class ChannelFrom { Number, First };

class QueryCommand : public IUniviewAPI {
 public:
  QueryCommand(const char* path, ChannelFrom channel, Parser parser)
      : path_(path), channel_(channel), parser_(parser) {}
  bool Execute(LapiRequest* request) override {
    // With First, the request's number has no influence on the URL.
    const int channel = channel_ == ChannelFrom::Number ? request->number : 0;
    // The parser runs after a successful GET and its answer becomes the command's. The parentheses
    // are needed because a call binds tighter than the .* operator.
    return Get(*request, Url(*request, path_, channel)) && (GetUniviewHttpHandler().*parser_)(*request);
  }

 private:
  const char* path_;
  ChannelFrom channel_;
  Parser parser_;
};

class GetPTZCapability final : public QueryCommand {
 public:
  GetPTZCapability() : QueryCommand(kPtzCapabilities, ChannelFrom::First, &UniviewHttpHandler::checkUniviewHavePTZ) {}
};
class GetBitrateType final : public QueryCommand {
 public:
  GetBitrateType() : QueryCommand(kStreamDetailInfos, ChannelFrom::First, &UniviewHttpHandler::ParseBitRateType) {}
};
// Reads the same capabilities document as GetResolutionList; the two differ in the parser applied
// to it.
class GetStreamCount final : public QueryCommand {
 public:
  GetStreamCount()
      : QueryCommand(kVideoCapabilities, ChannelFrom::First, &UniviewHttpHandler::ParseStreamCapabilityNum) {}
};
class GetResolutionList final : public QueryCommand {
 public:
  GetResolutionList() : QueryCommand(kVideoCapabilities, ChannelFrom::First, &UniviewHttpHandler::ParseVideoModes) {}
};
// The one QueryCommand here that takes its channel from number.
class LAPI_GetNetworkInterfaces final : public QueryCommand {
 public:
  LAPI_GetNetworkInterfaces()
      : QueryCommand(kNetworkInterfaces, ChannelFrom::Number, &UniviewHttpHandler::getNetworkInterfaces) {}
};

// The cast cannot check the type, so the caller must point data at a LapiStreamInfoList before
// running the command.
bool ParseStreamList(UniviewHttpHandler& handler, LapiRequest& request) {
  return handler.ParseVideoStreamInfos(request, static_cast<LapiStreamInfoList*>(request.data));
}
// Here data must point at a LapiVideoCapabilityRecord instead.
bool ParseCapabilities(UniviewHttpHandler& handler, LapiRequest& request) {
  return handler.ParseVideoCapabilities(request, static_cast<LapiVideoCapabilityRecord*>(request.data));
}

// The two queries that fill a caller's record through the data pointer.
class RecordQueryCommand : public IUniviewAPI {
 public:
  using RecordParser = bool (*)(UniviewHttpHandler&, LapiRequest&);
  // Takes a plain function rather than a Parser, since these handler methods need the caller's
  // record as a second argument.
  RecordQueryCommand(const char* path, RecordParser parser) : path_(path), parser_(parser) {}
  bool Execute(LapiRequest* request) override {
    return Get(*request, Url(*request, path_, request->number)) && parser_(GetUniviewHttpHandler(), *request);
  }

 private:
  const char* path_;
  RecordParser parser_;
};

class LAPI_GetVideoStreamInfoList final : public RecordQueryCommand {
 public:
  LAPI_GetVideoStreamInfoList() : RecordQueryCommand(kStreamDetailInfos, &ParseStreamList) {}
};
class LAPI_GetVideoCapabilities final : public RecordQueryCommand {
 public:
  LAPI_GetVideoCapabilities() : RecordQueryCommand(kVideoCapabilities, &ParseCapabilities) {}
};

// ---- edits: GET, build the body, PUT to the same resource ----

class AutoTrackingCommand : public IUniviewAPI {
 public:
  AutoTrackingCommand(const char* path, bool enable) : path_(path), enable_(enable) {}
  bool Execute(LapiRequest* request) override {
    const std::string url = Url(*request, path_, kAutoTrackingChannel);
    // The && chain fixes the order and stops at the first failure, so nothing is written unless
    // the settings were read and the body was built.
    return Get(*request, url) && GetUniviewHttpHandler().SetAutoTrackingBody(*request, enable_) && Put(*request, url);
  }

 private:
  const char* path_;
  bool enable_;
};

class EnableAutoTracking final : public AutoTrackingCommand {
 public:
  EnableAutoTracking() : AutoTrackingCommand(kSmartWorkingStatus, true) {}
};
// Not the mirror image of enabling: it edits the ObjTrack rule, while EnableAutoTracking edits the
// Smart working status.
class DisableAutoTracking final : public AutoTrackingCommand {
 public:
  DisableAutoTracking() : AutoTrackingCommand(kObjTrackRule, false) {}
};

// Bit-rate type of stream number; the channel is the int32 data points to, or the first channel.
class BitrateTypeCommand : public IUniviewAPI {
 public:
  BitrateTypeCommand(bool channelFromData, const char* type, const char* smartMode)
      : channelFromData_(channelFromData), type_(type), smartMode_(smartMode) {}
  bool Execute(LapiRequest* request) override {
    // The null test applies when the channel comes from data; SetBitrateTypeSmartStreamOff runs
    // with a null pointer too.
    if (channelFromData_ && request->data == nullptr) return false;
    // If data points to an int32 of 2, the URL names Channels/2; the request's number is not used
    // for the channel.
    const int channel = channelFromData_ ? *static_cast<const std::int32_t*>(request->data) : 0;
    const std::string url = Url(*request, kStreamDetailInfos, channel);
    return Get(*request, url) && GetUniviewHttpHandler().SetBitRateTypeBody(*request, type_, smartMode_) &&
           Put(*request, url);
  }

 private:
  bool channelFromData_;
  const char* type_;
  const char* smartMode_;
};

class SetBitrateTypeCBR final : public BitrateTypeCommand {
 public:
  SetBitrateTypeCBR() : BitrateTypeCommand(true, "CBR", "") {}
};
class SetBitrateTypeVBR final : public BitrateTypeCommand {
 public:
  SetBitrateTypeVBR() : BitrateTypeCommand(true, "VBR", "") {}
};
class SetBitrateTypeSmartStreamBasic final : public BitrateTypeCommand {
 public:
  SetBitrateTypeSmartStreamBasic() : BitrateTypeCommand(true, "SMART", "BASIC") {}
};
// Unlike the other three bit-rate commands, it ignores data and addresses channel 0.
class SetBitrateTypeSmartStreamOff final : public BitrateTypeCommand {
 public:
  SetBitrateTypeSmartStreamOff() : BitrateTypeCommand(false, "SMART", "OFF") {}
};

// Rotation of channel number: the camera's image settings with the new rotation go back; the answer
// is whether the camera took them.
class SetImageRtBase : public IUniviewAPI {
 public:
  explicit SetImageRtBase(std::int32_t rotation) : rotation_(rotation) {}
  bool Execute(LapiRequest* request) override {
    const std::string url = Url(*request, kImageEnhance, request->number);
    // The PUT goes to the URL that was read, so the settings return to the channel they came from.
    return Get(*request, url) && GetUniviewHttpHandler().SetImageRotationBody(*request, rotation_) &&
           Put(*request, url);
  }

 private:
  std::int32_t rotation_;
};

// One class per rotation value, named as the command set names them; the code exists once.
template <std::int32_t Rotation>
class SetImageRt final : public SetImageRtBase {
 public:
  // Instances differ in this constructor argument alone: SetImageRt<4> hands 4 to
  // SetImageRotationBody.
  SetImageRt() : SetImageRtBase(Rotation) {}
};
using SetImageRtNormal = SetImageRt<0>;
using SetImageRtVertical = SetImageRt<1>;
using SetImageRtHorizontal = SetImageRt<2>;
using SetImageRtVerhorizontal = SetImageRt<3>;
using SetImageRtRight90 = SetImageRt<4>;
using SetImageRtLeft90 = SetImageRt<5>;

// The rotation of channel number into result; the answer is the GET's alone.
class GetImageRotateStatus final : public IUniviewAPI {
 public:
  bool Execute(LapiRequest* request) override {
    if (!Get(*request, Url(*request, kImageEnhance, request->number))) return false;
    GetUniviewHttpHandler().getUniviewImageRotation(*request);
    return true;
  }
};

// Edits the stream list of channel 0. The handler returns the new document as a string, so the
// copy into the request's body buffer, with its size check, is done here.
class EnableStream final : public IUniviewAPI {
 public:
  bool Execute(LapiRequest* request) override {
    const std::string url = Url(*request, kStreamDetailInfos, 0);
    std::string document;
    if (!Get(*request, url) || !GetUniviewHttpHandler().SetStreamEnabledBody(*request, document)) return false;
    // The comparison is >= so that one byte is left for the terminating zero.
    if (document.size() >= sizeof request->body) {
      platform::DebugPrintf("[ONVIF_64] LAPI request body of %zu bytes does not fit\n", document.size());
      return false;
    }
    // Clearing the whole buffer first terminates the document and removes the tail of any longer
    // body left from before.
    std::memset(request->body, 0, sizeof request->body);
    std::memcpy(request->body, document.data(), document.size());
    return Put(*request, url);
  }
};

// Every capture-mode change of the process, whatever the camera, runs alone.
std::mutex& CaptureModeMutex() {
  // A function-local static is created once, on first use, even when several threads arrive
  // together.
  static std::mutex mutex;
  return mutex;
}

// data: the wanted width and height (two int32); number: the channel.
class SetCaptureMode final : public IUniviewAPI {
 public:
  bool Execute(LapiRequest* request) override {
    if (request->data == nullptr) return false;
    const auto* wanted = static_cast<const std::int32_t*>(request->data);
    // Held until Execute returns, including the HTTP requests, so a slow camera also delays mode
    // changes on other cameras.
    std::lock_guard<std::mutex> lock(CaptureModeMutex());
    const std::string modeUrl = Url(*request, kVideoMode, request->number);
    if (!Get(*request, modeUrl)) return false;
    // A list already in the request is reused, which saves the second GET.
    if (request->videoModes.empty()) {
      // The capabilities replace the reply field; the Mode reply is what the body is built from.
      const std::string modeReply(request->response, strnlen(request->response, sizeof request->response));
      if (!Get(*request, Url(*request, kVideoCapabilities, request->number)) ||
          !GetUniviewHttpHandler().ParseVideoModes(*request))
        return false;
      // The saved reply was measured with the buffer's size as its limit, so it fits back. Without
      // this step SetCaptureModeBody would find the capabilities document in place of the Mode
      // reply.
      std::memset(request->response, 0, sizeof request->response);
      std::memcpy(request->response, modeReply.data(), modeReply.size());
    }
    // wanted[0] is the width and wanted[1] the height. The casts do not check the sign: -1 would
    // arrive as 4294967295.
    if (!GetUniviewHttpHandler().SetCaptureModeBody(*request, static_cast<std::uint32_t>(wanted[0]),
                                                    static_cast<std::uint32_t>(wanted[1])))
      return false;
    return Put(*request, modeUrl);
  }
};

// Connection command 322 runs this on these cameras, with a request that carries no new address:
// there is nothing it could write, so it reports that instead of a success.
class LAPI_SetNetworkInterfaces final : public IUniviewAPI {
 public:
  bool Execute(LapiRequest*) override {
    platform::OutputDebugString("[ONVIF_64] LAPI_SetNetworkInterfaces: writing network interfaces is not supported\n");
    return false;
  }
};

template <typename Command>
void Add(UniviewAPIMap& map, std::int32_t id) {
  // Assigning through the index replaces a command already stored under that id, so with duplicate
  // ids the last registration wins.
  map[id] = std::make_unique<Command>();
}

}  // namespace

// Adds to the map it is given without clearing it. A new command needs a line here, or
// ExecuteUniviewAPI answers false for its id.
void RegisterUniviewAPIs(UniviewAPIMap& map) {
  Add<PatrolStart>(map, LAPI_CMD_PATROL_START);
  Add<PatrolStop>(map, LAPI_CMD_PATROL_STOP);
  Add<RecordPatrolStart>(map, LAPI_CMD_RECORD_PATROL_START);
  Add<RecordPatrolStop>(map, LAPI_CMD_RECORD_PATROL_STOP);
  Add<StartPatrolRecord>(map, LAPI_CMD_START_PATROL_RECORD);
  Add<StopPatrolRecord>(map, LAPI_CMD_STOP_PATROL_RECORD);
  Add<GetPTZCapability>(map, LAPI_CMD_GET_PTZ_CAPABILITY);
  Add<EnableAutoTracking>(map, LAPI_CMD_ENABLE_AUTO_TRACKING);
  Add<DisableAutoTracking>(map, LAPI_CMD_DISABLE_AUTO_TRACKING);
  Add<SetBitrateTypeCBR>(map, LAPI_CMD_SET_BITRATE_TYPE_CBR);
  Add<SetBitrateTypeVBR>(map, LAPI_CMD_SET_BITRATE_TYPE_VBR);
  Add<SetBitrateTypeSmartStreamBasic>(map, LAPI_CMD_SET_BITRATE_TYPE_SMART_STREAM_BASIC);
  Add<SetBitrateTypeSmartStreamOff>(map, LAPI_CMD_SET_BITRATE_TYPE_SMART_STREAM_OFF);
  Add<GetImageRotateStatus>(map, LAPI_CMD_GET_IMAGE_ROTATE_STATUS);
  Add<SetImageRtNormal>(map, LAPI_CMD_SET_IMAGE_RT_NORMAL);
  Add<SetImageRtVertical>(map, LAPI_CMD_SET_IMAGE_RT_VERTICAL);
  Add<SetImageRtHorizontal>(map, LAPI_CMD_SET_IMAGE_RT_HORIZONTAL);
  Add<SetImageRtVerhorizontal>(map, LAPI_CMD_SET_IMAGE_RT_VERHORIZONTAL);
  Add<SetImageRtRight90>(map, LAPI_CMD_SET_IMAGE_RT_RIGHT90);
  Add<SetImageRtLeft90>(map, LAPI_CMD_SET_IMAGE_RT_LEFT90);
  Add<GetBitrateType>(map, LAPI_CMD_GET_BITRATE_TYPE);
  Add<GetStreamCount>(map, LAPI_CMD_GET_STREAM_COUNT);
  Add<GetResolutionList>(map, LAPI_CMD_GET_RESOLUTION_LIST);
  Add<EnableStream>(map, LAPI_CMD_ENABLE_STREAM);
  Add<SetCaptureMode>(map, LAPI_CMD_SET_CAPTURE_MODE);
  Add<LAPI_GetNetworkInterfaces>(map, LAPI_CMD_GET_NETWORK_INTERFACES);
  Add<LAPI_SetNetworkInterfaces>(map, LAPI_CMD_SET_NETWORK_INTERFACES);
  Add<LAPI_GetVideoStreamInfoList>(map, LAPI_CMD_GET_VIDEO_STREAM_INFO_LIST);
  Add<LAPI_GetVideoCapabilities>(map, LAPI_CMD_GET_VIDEO_CAPABILITIES);
}

// The registry is built on the first call and shared by all callers, so command objects must keep
// per-request state out of their members.
const UniviewAPIMap& GetUniviewAPIMap() {
  // The handler and the capture-mode lock exist before the registry, as the commands use both.
  static const UniviewAPIMap registry = [] {
    GetUniviewHttpHandler();
    // Function statics are destroyed in reverse order of construction, so the mutex touched here
    // outlives the registry.
    CaptureModeMutex();
    UniviewAPIMap map;
    RegisterUniviewAPIs(map);
    return map;
  }();
  return registry;
}

// False covers a null request, an unknown id, a failed command and a thrown exception alike. The
// function is noexcept, so an exception that got past the handlers, such as a failed string
// allocation, would end the process.
bool ExecuteUniviewAPI(const UniviewAPIMap& map, LapiRequest* request) noexcept {
  try {
    // Id 0 is rejected before the lookup, so a command registered under 0 could not be run.
    if (request == nullptr || request->commandId == 0) return false;
    const auto command = map.find(request->commandId);
    if (command == map.end()) return false;
    return command->second->Execute(request);
  } catch (const std::exception&) {
    return false;
  } catch (...) {
    return false;
  }
}

// Fills in the camera's address and login and clears both buffers; a null info leaves the request
// untouched. commandId, number, data and videoModes keep their values and are the caller's to set.
// This matters when a request is reused, since a filled videoModes makes SetCaptureMode skip
// reading the capabilities.
bool InitLapiRequestFromConnectInfo(LapiRequest& request, const ConnectInfo* info) {
  if (info == nullptr) return false;
  // The request holds the host as a pointer, so the text behind it must stay alive until the
  // command has run.
  request.host = info->host;
  request.port = info->onvifPort;
  request.userName = info->user;
  request.password = info->password;
  std::memset(request.body, 0, sizeof request.body);
  std::memset(request.response, 0, sizeof request.response);
  return true;
}
