/*
 * Turns the host's PTZ calls into camera requests by three routes: direction codes become an ONVIF
 * continuous move or stop, action codes go to the controller's commands, and CGI indexes become a
 * vendor HTTP GET. The packet form of SetPTZAction only decodes bytes and hands them to one of
 * these routes. The CGI route picks its HTTP client by the firmware number computed once in the
 * constructor, and cgiMutex_ lets one CGI request run at a time. Separately, GetPTZInfo tells the
 * host which protocol name fits the camera. Exceptions derived from std::exception end as false in
 * these calls.
 */
#include "ptz/IPCamPTZ.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "core/BrandTags.h"
#include "onvifclient/OnvifClient.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "ptz/IPCamPTZController.h"
#include "ptz/IPTZInfoParser.h"
#include "ptz/PTZMoveBase.h"
#include "webapi/LapiDeviceRequest.h"
#include "webapi/UniviewHttpHandler.h"

namespace {

using enum AxisBound;

constexpr int32_t kDomeWord4 = 4800;  // the host's dome word at offset 4 for a PTZ camera
constexpr int32_t kDomeWord12 = 3;    // the host's dome word at offset 12 for a PTZ camera
constexpr size_t kIniReadSize = 64;   // characters read of an INI "Name"
constexpr const char* kExtraIniName = "ONVIF_Extra.ini";
constexpr const char* kAutoTrackingIniName = "ONVIF_ATRACKING.ini";
constexpr const char* kNoIniName = "NONE";

// Firmware number: a·1000000 + (b - kFirmwareYearBase)·10000 + c·100 + d.
constexpr int64_t kFirmwareMajorScale = 1000000;
constexpr int64_t kFirmwareYearBase = 2000;
constexpr int64_t kFirmwareYearScale = 10000;
constexpr int64_t kFirmwareMinorScale = 100;
constexpr int kFirmwareFields = 4;

// Codes of SetPTZAction that keep their speed on the TN-DX models (absolute moves and the like).
constexpr std::array<int32_t, 5> kSpeedKeepingCodes = {50, 51, 52, 53, 61};
// Packet kinds of the packet form.
constexpr int32_t kKindCgi = 2, kKindCodeSomeData = 3, kKindCode = 4, kKindDirection = 5, kKindCodeData = 8,
                  kKindAbsolute = kPtzCommandKindAbsolute;
// Codes of packet kind 3 that carry the host's data.
constexpr uint8_t kDataCodes[] = {51, 100};
// The smallest pan or tilt velocity the TN-DX5233-IR moves at when it moves diagonally.
constexpr float kDiagonalMinimum = 0.125F;

// The vendor CGI requests: rows of consecutive indexes. A numbered row writes index - offset after
// its prefix and then its suffix; an unnumbered row is one fixed path.
struct CgiRow {
  // Both ends are inclusive.
  uint16_t first, last;
  const char* prefix;
  bool numbered;
  int offset;
  const char* suffix;
};
// The offset also decides where a row's numbers start: indexes 13 to 20 minus 12 give cruises 1 to
// 8, while indexes 26 to 33 minus 26 give 0 to 7.
constexpr CgiRow kCgiRows[] = {
    {1, 4, "/cgi-bin/com/ptz.cgi?gotoserverautopanno=", true, 0, ""},
    {5, 12, "/cgi-bin/com/ptz.cgi?gotoserversequenceno=", true, 4, ""},
    {13, 20, "/cgi-bin/com/ptz.cgi?gotoservercruiseno=", true, 12, ""},
    {21, 21, "/cgi-bin/com/ptz.cgi?continuouszoommove=0", false, 0, ""},
    {22, 25, "/cgi-bin/com/ptzconfig.cgi?setserverautopan=", true, 21, ",start"},
    {26, 33, "/cgi-bin/setcruise.cgi?startcruise=", true, 26, ""},
    {34, 37, "/cgi-bin/com/ptzconfig.cgi?setserverautopan=", true, 33, ",end"},
    {38, 45, "/cgi-bin/setcruise.cgi?endcruise=", true, 38, ""},
    {46, 46, "/cgi-bin/camctrl.cgi?maxshuttergain=8&aemode=piris&aepiris_num=7&Submit=Set", false, 0, ""},
    {47, 47, "/cgi-bin/autotracking_ui.cgi?active=1&range_setting=1&checkbutton=0&checkkey=", false, 0, ""},
    {48, 48, "/cgi-bin/autotracking_ui.cgi?active=0&checkbutton=0&checkkey=", false, 0, ""},
};

// The rows follow each other without a gap from index 1 to the last request.
constexpr bool CgiRowsCoverEveryIndex() {
  // Adding or widening a row without shifting the later rows and kCgiCommandCount stops the build,
  // so an index can neither fall in a gap nor match two rows.
  uint16_t next = 1;
  for (const CgiRow& row : kCgiRows) {
    if (row.first != next || row.last < row.first) return false;
    next = static_cast<uint16_t>(row.last + 1);
  }
  return next == IPCamPTZ::kCgiCommandCount + 1;
}
static_assert(CgiRowsCoverEveryIndex());

// The velocity bound that each axis is paired with. The table below is read by position, so the
// order of its rows is the numbering of the codes: code 4 must stay Max, Min, Max.
struct DirectionAxes {
  AxisBound pan, tilt, zoom;
};
// MoveByDirection codes 0 to 26 (24 is the stop and has no velocities).
constexpr std::array<DirectionAxes, 27> kDirections = {{
    {Max, Max, None},   {Max, Max, Max},   {Max, Max, Min},   // 0..2
    {Max, Min, None},   {Max, Min, Max},   {Max, Min, Min},   // 3..5
    {Max, None, None},  {Max, None, Max},  {Max, None, Min},  // 6..8
    {Min, Min, None},   {Min, Min, Max},   {Min, Min, Min},   // 9..11
    {Min, Max, None},   {Min, Max, Max},   {Min, Max, Min},   // 12..14
    {Min, None, None},  {Min, None, Max},  {Min, None, Min},  // 15..17
    {None, Max, None},  {None, Max, Max},  {None, Max, Min},  // 18..20
    {None, Min, None},  {None, Min, Max},  {None, Min, Min},  // 21..23
    {None, None, None},                                       // 24: stop
    {None, None, Max},  {None, None, Min},                    // 25, 26
}};

// Raises a small velocity to the minimum and keeps its sign: 0.05 becomes 0.125, -0.05 becomes
// -0.125 and 0.3 stays. Zero stays zero, so an axis at rest is not set in motion.
float AtLeastDiagonalMinimum(float velocity) {
  if (velocity > 0.0F && velocity < kDiagonalMinimum) return kDiagonalMinimum;
  if (velocity < 0.0F && velocity > -kDiagonalMinimum) return -kDiagonalMinimum;
  return velocity;
}

// One "%d" of sscanf: optional blanks and sign, then digits; nothing when no digit follows or the
// number does not fit in 32 bits (where sscanf's result is undefined).
std::optional<int32_t> ScanInt(std::string_view text, size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // std::from_chars takes a minus sign but no plus sign and no leading blanks, so both are skipped
  // by hand.
  size_t start = at;
  if (start < text.size() && text[start] == '+') ++start;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  // Leaves the caller's position just behind the last digit, where it looks for the separator.
  at = static_cast<size_t>(end - text.data());
  return value;
}

// Tries to open the file instead of asking whether it exists, so a file that may not be read
// counts as absent.
bool FileReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Clearing the whole field first removes an earlier, longer name and leaves the last byte NUL; a
// name that does not fit is cut to the field size minus one.
void CopyName(char (&field)[kDomeProtocolNameSize], std::string_view name) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
}

}  // namespace

std::string PtzSetupFolder() { return platform::JoinPath(platform::GetHostProgramDirectory(), "PTZSetup_new"); }

// Only the file's presence counts; its content is not read.
bool AutoTrackingMarkerPresent() { return FileReadable(platform::JoinPath(PtzSetupFolder(), kAutoTrackingIniName)); }

// The record is kept by pointer, and connectInfo_ points into it, so it must outlive this object.
// A null record is accepted: the calls that need it then return false.
IPCamPTZ::IPCamPTZ(IRTSPClient*, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record),
      relay_(relay),
      connectInfo_(record != nullptr ? &record->connectInfo : nullptr),
      controller_(CreatePTZController()) {
  // Taken now, with the text the record holds at this moment (Part of the camera object's creation).
  if (record_ != nullptr)
    firmwareNumber_ = FirmwareVersionNumber(record_->context.deviceInfo.firmwareVersion);
  else
    firmwareNumber_ = FirmwareVersionNumber({});
}

IPCamPTZ::~IPCamPTZ() { rawHttp_.Close(&socket_); }

// "V1_2015_3_7" gives 1000000 + 15·10000 + 3·100 + 7 = 1150307. Fields that are not reached stay
// 0, so "V2_2016" gives 2160000. Text that is empty or does not begin with a capital V leaves even
// the year at 0 and gives -20000000.
int32_t IPCamPTZ::FirmwareVersionNumber(std::string_view text) {
  std::array<int64_t, kFirmwareFields> field{};
  size_t at = 0;
  if (!text.empty() && text[0] == 'V') {
    at = 1;
    for (int i = 0; i < kFirmwareFields; ++i) {
      const std::optional<int32_t> value = ScanInt(text, at);
      // The fields read so far still count; a bad field does not reset the number.
      if (!value) break;
      field[static_cast<size_t>(i)] = *value;
      if (i + 1 < kFirmwareFields) {
        // The separator must follow the digits directly. "V1.2015" stops after the first field and
        // gives 1000000 - 20000000 = -19000000.
        if (at >= text.size() || text[at] != '_') break;
        ++at;
      }
    }
  }
  // In 64 bits, then cut to 32 bits the way 32-bit arithmetic wraps.
  const int64_t number = field[0] * kFirmwareMajorScale + (field[1] - kFirmwareYearBase) * kFirmwareYearScale +
                         field[2] * kFirmwareMinorScale + field[3];
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
}

// Looks up "Name" in the section called after the model. The name argument is written only when
// the answer is true, so callers must test the result before using it.
bool IPCamPTZ::GetExtraDomeName(const std::string& model, char (&name)[kDomeProtocolNameSize]) {
  const std::string path = platform::JoinPath(PtzSetupFolder(), kExtraIniName);
  if (!FileReadable(path)) return false;
  char value[kIniReadSize] = {};
  platform::GetPrivateProfileString(model.c_str(), "Name", kNoIniName, value, sizeof value, path.c_str());
  const std::string_view text(value, strnlen(value, sizeof value));
  // An entry that spells out NONE acts like no entry at all. This comparison minds case, so "none"
  // would be taken as a protocol name.
  if (text.empty() || text == kNoIniName) return false;
  CopyName(name, text);
  return true;
}

// Lowers a positive speed by one on TN-DX models: 5 becomes 4 and 1 becomes 0. Code 51 with speed
// 5 keeps 5, and speeds of 0 or less pass unchanged on every model.
int32_t IPCamPTZ::AdjustedSpeed(std::string_view model, int32_t code, int32_t speed) {
  if (ToUpper(model).find("TN-DX") == std::string::npos || speed <= 0) return speed;
  for (int32_t keeps : kSpeedKeepingCodes)
    if (code == keeps) return speed;
  return speed - 1;
}

onvif::PtzVector IPCamPTZ::DirectionVelocity(int32_t code, int32_t pan, int32_t tilt, int32_t zoom,
                                             const VelocityBounds& bounds, std::string_view model) {
  onvif::PtzVector v;
  v.hasPanTilt = true;
  v.hasZoom = true;
  // The stop and unknown codes leave before any velocity is computed, yet with both parts marked
  // as present. The range check must come before the table access below.
  if (code < 0 || code >= static_cast<int32_t>(kDirections.size()) || code == kDirectionStop) return v;
  const DirectionAxes& axes = kDirections[static_cast<size_t>(code)];
  // The division is done in float; in integers any step count below the full scale would become 0.
  const float steps = static_cast<float>(kDirectionSteps);
  v.pan = AlongBound(axes.pan, static_cast<float>(pan) / steps, bounds.panMin, bounds.panMax);
  v.tilt = AlongBound(axes.tilt, static_cast<float>(tilt) / steps, bounds.tiltMin, bounds.tiltMax);
  v.zoom = AlongBound(axes.zoom, static_cast<float>(zoom) / steps, bounds.zoomMin, bounds.zoomMax);
  // Applies only when both axes move. Pan 0.05 with tilt 0.5 becomes 0.125 and 0.5, while pan 0.05
  // alone stays 0.05.
  if (EqualsNoCase(model, "TN-DX5233-IR") && v.pan != 0.0F && v.tilt != 0.0F) {
    v.pan = AtLeastDiagonalMinimum(v.pan);
    v.tilt = AtLeastDiagonalMinimum(v.tilt);
  }
  return v;
}

bool IPCamPTZ::MoveByDirection(int32_t code, int32_t pan, int32_t tilt, int32_t zoom) {
  try {
    if (record_ == nullptr) return false;
    const std::string profileToken = FirstProfileToken(*record_);
    if (code == kDirectionStop) {
      onvif::PtzStopRequest stop;
      stop.profileToken = profileToken;
      stop.panTilt = true;
      stop.zoom = false;
      return onvif::PtzStop(record_->context, stop);
    }
    onvif::ContinuousMoveRequest move;
    move.profileToken = profileToken;
    // Bounds and model are taken from the record on each call, so the same steps can give
    // different velocities on different cameras.
    move.velocity = DirectionVelocity(code, pan, tilt, zoom, FirstNodeVelocityBounds(*record_), ModelText(*record_));
    return onvif::ContinuousMove(record_->context, move);
  } catch (const std::exception&) {
    return false;
  }
}

bool IPCamPTZ::SetPTZAction(int32_t channel, int32_t action, int32_t speed, void* data) {
  try {
    platform::OutputDebugString("[ONVIF_64] IPCamPTZ: SetPTZAction by Action\n");
    if (record_ == nullptr) return false;
    PTZActionInfo info;
    info.code = action;
    info.speed = AdjustedSpeed(ModelText(*record_), action, speed);
    info.channel = channel;
    info.data = data;
    info.extra = 0;
    info.deviceRecord = record_;
    // The controller receives the address of a local, so neither it nor a command may keep that
    // pointer after Execute returns. The host's data pointer is passed through without being
    // looked at.
    return controller_->Execute(&info);
  } catch (const std::exception&) {
    return false;
  }
}

// Speeds here count from one lower than in the action form: 4 is passed on as 5. On a TN-DX model
// AdjustedSpeed takes the one off again, unless the code is one that keeps its speed.
bool IPCamPTZ::SetPTZActionBySpeed(int32_t speed, int32_t action, int32_t, int32_t, int32_t, int32_t channel) {
  return SetPTZAction(channel, action, speed + 1, nullptr);
}

// Byte 1 holds the code and byte 2 the speed, or the pan steps for a direction. The packet comes
// without a length, so the caller must supply at least three bytes, and five for a direction.
bool IPCamPTZ::SetPTZAction(int32_t channel, const uint8_t* packet, int32_t kind, void* data) {
  try {
    platform::DebugPrintf("[ONVIF_64] IPCamPTZ: SetPTZAction by Cmd: %d\n", kind);
    if (packet == nullptr) return false;
    const uint8_t code = packet[1];
    const int32_t speed = packet[2];
    switch (kind) {
      case kKindCgi: {
        std::string reply;
        // The camera's reply is dropped here; the host learns only whether the request succeeded.
        return SendCGICommand(code, reply);
      }
      case kKindCodeSomeData: {
        // Other codes of this kind get null even when the host passed data, whereas kinds 4 and 8
        // below hand it on for every code.
        const bool carriesData = std::find(std::begin(kDataCodes), std::end(kDataCodes), code) != std::end(kDataCodes);
        return SetPTZAction(channel, static_cast<int32_t>(code), speed, carriesData ? data : nullptr);
      }
      case kKindCode:
      case kKindCodeData: return SetPTZAction(channel, static_cast<int32_t>(code), speed, data);
      case kKindDirection:
        // Pan is read unsigned, tilt and zoom signed: a byte of 0xFF means 255 as pan but -1 as
        // tilt or zoom.
        return MoveByDirection(code, speed, static_cast<int8_t>(packet[3]), static_cast<int8_t>(packet[4]));
      case kKindAbsolute: {
        if (code != PTZ_ACTION_ABSOLUTE_MOVE) return false;
        // This command takes the place of the host's data argument, which this kind ignores. It is
        // a local that points to the host's packet, so it is valid only until the call below
        // returns.
        PTZCommandData command{};
        command.kind = kPtzCommandKindAbsolute;
        command.packet = packet;
        return SetPTZAction(channel, PTZ_ACTION_ABSOLUTE_MOVE, speed, &command);
      }
      default: return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

// Index 7 falls in the row 5 to 12 and ends in "gotoserversequenceno=3"; index 23 ends in
// "setserverautopan=2,start". Index 0 and anything above the last row give "", which
// SendCGICommand takes as a refusal.
std::string IPCamPTZ::CgiCommandPath(uint16_t index) {
  for (const CgiRow& row : kCgiRows) {
    if (index < row.first || index > row.last) continue;
    if (!row.numbered) return row.prefix;
    return row.prefix + std::to_string(static_cast<int>(index) - row.offset) + row.suffix;
  }
  return {};
}

bool IPCamPTZ::CgiUsesHttpClient(int32_t firmwareNumber) {
  // A number of 0 goes to the plain socket. The comparison is unsigned, so the -20000000 of an
  // unreadable version counts as 4274967296, a very high version.
  return firmwareNumber != 0 && static_cast<uint32_t>(firmwareNumber) > kPlainCgiLastFirmware;
}

// Waits for a CGI request under way, then renews both the settings that the HTTP client route
// reads for each request and the client object of the plain route.
void IPCamPTZ::SetCgiSettings(const webapi::HttpSettings& settings) {
  std::lock_guard<std::mutex> lock(cgiMutex_);
  cgiSettings_ = settings;
  rawHttp_ = webapi::RawHttpClient(cgiSettings_);
}

bool IPCamPTZ::SendCGICommand(uint16_t index, std::string& reply) {
  try {
    const std::string path = CgiCommandPath(index);
    if (path.empty() || connectInfo_ == nullptr) return false;
    // Held for the whole exchange, because requests share socket_ and rawHttp_ and the settings
    // must not change halfway. A slow camera therefore delays the next CGI request. Only the plain
    // route fills reply.
    std::lock_guard<std::mutex> lock(cgiMutex_);
    return CgiUsesHttpClient(firmwareNumber_) ? SendCgiOverHttpClient(index, path) : SendCgiPlain(index, path, reply);
  } catch (const std::exception&) {
    return false;
  }
}

bool IPCamPTZ::SendCgiOverHttpClient(uint16_t index, const std::string& path) {
  // The record's texts are fixed arrays; strnlen keeps the read inside the array even when no NUL
  // ends it.
  const std::string host(connectInfo_->host, strnlen(connectInfo_->host, sizeof connectInfo_->host));
  // The path starts with "/" already: the URL has two slashes before "cgi-bin", as these cameras take it.
  const std::string url = "http://" + host + ":" + std::to_string(connectInfo_->onvifPort) + "/" + path;
  UniviewHttpHandler handler(cgiSettings_);
  LapiRequest request;
  InitLapiRequestFromDevice(request, record_);
  // Digest first; a camera that refuses it may still take Basic, which goes out only when it asks for Basic.
  bool ok = handler.SendHttpRequestUseDigest(kLapiGet, url, request);
  if (!ok) ok = handler.SendHttpRequestUseBasic(kLapiGet, url, request);
  platform::DebugPrintf("[ONVIF_64] <PTZ> Send digest PTZ(%d)  cmd  ret(%d) version(%d)\n", index, ok ? 1 : 0,
                        firmwareNumber_);
  return ok;
}

// Writes the GET request by hand and sends it over socket_. The caller must hold cgiMutex_ and
// have checked connectInfo_. The reply argument changes only on success.
bool IPCamPTZ::SendCgiPlain(uint16_t index, const std::string& path, std::string& reply) {
  const ConnectInfo& info = *connectInfo_;
  const std::string host(info.host, strnlen(info.host, sizeof info.host));
  const std::string user(info.user, strnlen(info.user, sizeof info.user));
  const std::string password(info.password, strnlen(info.password, sizeof info.password));
  const std::string credentials = webapi::Base64Encode(user + ":" + password, base64Alphabet_);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(info.onvifPort) +
                              "\r\nConnection: Close\r\nCache-Control: no-cache\r\nAuthorization: Basic " +
                              credentials + "\r\n\r\n";
  // The connect record's word at 416 serves as the socket time-out; the client puts its own default in
  // place of a value of 0 or less, which would mean no time-out at all.
  bool ok = false;
  if (rawHttp_.Connect(&socket_, host.c_str(), info.onvifPort, info.initialSubscriptionTime)) {
    std::vector<char> buffer(kCgiReplyBytes);
    int32_t received = 0;
    if (rawHttp_.SendRequest(&socket_, request.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()),
                             &received)) {
      // The length comes from the received count, so the text does not end early at a NUL byte in
      // the reply.
      reply.assign(buffer.data(), static_cast<size_t>(received));
      ok = true;
    }
  }
  platform::DebugPrintf("[ONVIF_64] <PTZ> Send  PTZ(%d)  cmd  ret(%d) version(%d)\n", index, ok ? 1 : 0,
                        firmwareNumber_);
  return ok;
}

// The order of the tests matters: the TN-DX410 has a fixed name that no INI entry can change, and
// for all other models an entry in the extra INI file wins over the built-in choice. The caller
// must have checked record_ for null.
std::string IPCamPTZ::ChooseProtocolName() {
  const std::string model = ModelText(*record_);
  const std::string maker = ManufacturerText(*record_);
  char iniName[kDomeProtocolNameSize] = {};
  if (EqualsNoCase(model, "TN-DX410")) return "TN_DX410";
  if (!EqualsAnyNoCase(maker, {"Tarnovale_2", "uniview"}))
    return GetExtraDomeName(model, iniName) ? std::string(iniName) : std::string("ONVIF");
  std::string name;
  if (GetExtraDomeName(model, iniName)) {
    name = iniName;
  } else if (ToUpper(model).find("TN-DX") == std::string::npos) {
    // Reached only for the two makers' models outside the TN-DX family and without an INI entry. A
    // failed parse is no error here; it selects ONVIF_AUTO.
    PTZInfoQuery query = MakePTZInfoQuery(*record_);
    name = GetPTZInfoParser().Parse(&query) ? "ONVIF" : "ONVIF_AUTO";
  } else {
    // The marker file is looked for on each query, so adding or removing it takes effect at the
    // next one.
    name = AutoTrackingMarkerPresent() ? "ONVIF_ATRACKING" : "ONVIF";
  }
  platform::DebugPrintf("[ONVIF_64] Get DomeInfo Name(%s) \n", name.c_str());
  return name;
}

// The host's pointer arrives untyped and must refer to a DomeInfo. For a camera without PTZ only
// hasPtz is written and the answer is false, so the other fields keep what the host had in them.
bool IPCamPTZ::GetPTZInfo(void* domeInfo) {
  try {
    platform::OutputDebugString("[ONVIF_64] IPCamPTZ: GetPTZInfo\n");
    auto* dome = static_cast<DomeInfo*>(domeInfo);
    if (dome == nullptr || record_ == nullptr) return false;
    bool hasPtz = false;
    {
      // The lock covers just the reading of the flag and is released before the name is chosen,
      // which reads files.
      auto lock = onvif::LockContext(record_->context);
      hasPtz = record_->context.capabilities.hasPtz;
    }
    if (!hasPtz) {
      dome->hasPtz = 0;
      return false;
    }
    // Chosen before the first field is written, so an exception on the way leaves the host's
    // structure untouched.
    const std::string name = ChooseProtocolName();
    dome->hasPtz = 1;
    dome->word4 = kDomeWord4;
    dome->word8 = 0;
    dome->word12 = kDomeWord12;
    dome->word16 = 0;
    CopyName(dome->protocolName, name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
