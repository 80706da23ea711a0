// The LAPI reply parsers and body builders of UniviewHttpHandler. Every reply has the shape
// {"Response":{"ResponseURL","ResponseCode","ResponseString","StatusCode","Data":{...}}}; a missing
// member reads as null, and the object and array tests also accept null (a missing Response or Data
// passes them), as the cameras' older clients read these documents.

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "platform/DebugOutput.h"
#include "webapi/JsonValue.h"
#include "webapi/UniviewHttpHandler.h"

namespace {

namespace json = webapi::json;
using webapi::json::Index;
using webapi::json::Int32OrZero;
using webapi::json::IsArray0x;
using webapi::json::IsObject0x;
using webapi::json::Member;
using webapi::json::StoreInt;

// Longest reply the PTZ-capability and network-interface readers take.
constexpr std::size_t kMaxCheckedReplyChars = 4000;
// Recorded patrol IDs that have a flag.
constexpr std::int32_t kMaxRecordedPatrolId = static_cast<std::int32_t>(kLapiRecordedPatrolFlags) - 1;
// The auto-tracking function the camera must be left with, and its working-status value.
constexpr std::int32_t kAutoTrackingId = 3;
// The smart-encode modes that make a stream's bit-rate type read as smart.
constexpr std::int32_t kSmartBasic = 1, kSmartAdvanced = 2;
// Bit-rate type codes of the camera and the smart result.
constexpr std::int32_t kBitRateCbr = 0, kBitRateVbr = 1, kBitRateSmart = 2;
// Most video modes one request gathers, however many the camera announces.
constexpr std::size_t kMaxGatheredVideoModes = 256;

// The fixed auto-tracking bodies, spelled as the cameras expect them.
constexpr std::string_view kAutoTrackingEnableBody =
    "{\"EnableNum\":1,\"EnableIDs\":[3],\"DisableNum\":24, \"DisableIDs\":[100, 101, 102, 103, 207, 200, 208, "
    "201, 202, 203, 204, 205, 1, 206, 4, 0, 2, 106, 5, 6, 300, 301, 400, 500] }";
// Number 3 moves from EnableIDs to DisableIDs, so the counts go from 1 and 24 to 0 and 25. The
// counts are plain text inside the literal: a change to either list needs its Num changed by hand.
constexpr std::string_view kAutoTrackingDisableBody =
    "{\"EnableNum\":0,\"EnableIDs\":[],\"DisableNum\":25, \"DisableIDs\":[100, 101, 102, 103, 207, 200, 208, "
    "201, 202, 203, 204, 205, 1,3, 206, 4, 0, 2, 106, 5, 6, 300, 301, 400, 500] }";

// The view points into request.response and owns nothing, so it is valid only while the request
// lives and the buffer is unchanged. The strnlen bound keeps the read inside the array even when a
// reply fills it with no terminating zero.
std::string_view ReplyText(const LapiRequest& request) {
  return {request.response, strnlen(request.response, sizeof request.response)};
}

bool ReadReply(const LapiRequest& request, Json::Value& root) { return json::Parse(ReplyText(request), root); }

// The status gate: Response an object with StatusCode 0 (and, when asked, Data an object).
const Json::Value* Gate(const Json::Value& root, bool withData = true) {
  // The result points into root, so root must outlive it. It is null only when the gate refuses; a
  // missing Data member gives a pointer to a null value, whose members read as null in turn.
  const Json::Value& response = Member(root, "Response");
  if (!IsObject0x(response) || !json::StatusIsZero(Member(response, "StatusCode"))) return nullptr;
  const Json::Value& data = Member(response, "Data");
  if (withData && !IsObject0x(data)) return nullptr;
  return &data;
}

// Parses the reply, applies the gate and runs body on Data; false when any step fails or throws.
template <typename Body>
bool OnGatedData(const LapiRequest& request, bool withData, Body body) {
  // root lives until body has returned, so body may use references into it but must not keep them.
  // JsonCpp reports wrong-type access by exceptions derived from std::exception, which end here as
  // false; whatever body stored before the throw stays stored.
  try {
    Json::Value root;
    if (!ReadReply(request, root)) return false;
    const Json::Value* data = Gate(root, withData);
    return data != nullptr && body(*data);
  } catch (const std::exception&) {
    return false;
  }
}

// A flag read as the cameras write it: a boolean, or an integer other than 0.
bool FlagOf(const Json::Value& value) {
  if (value.isBool()) return value.asBool();
  if (value.isInt()) return value.asInt() != 0;
  return false;
}

// The element at a stream index taken as unsigned; null past the end.
bool InRange(const Json::Value& array, std::int32_t index) {
  // A negative index turns into a very large unsigned number, for example -1 into 4294967295, and
  // so fails the same size test as an index past the end. A null value is not an array here,
  // unlike with IsArray0x.
  return array.isArray() && static_cast<std::uint32_t>(index) < array.size();
}

void CopyText(const Json::Value& value, char* field, std::size_t fieldSize, std::size_t maxChars) {
  const char* begin = nullptr;
  const char* end = nullptr;
  value.getString(&begin, &end);
  // The shortest of the three limits wins, with one byte kept for the zero: an 80-character text
  // into a 64-byte field with maxChars 100 copies 63. fieldSize must be at least 1, or the
  // subtraction wraps. Callers check for a string first, since begin and end stay null for other
  // types.
  const std::size_t n = std::min({static_cast<std::size_t>(end - begin), maxChars, fieldSize - 1});
  std::memcpy(field, begin, n);
  field[n] = '\0';
}

}  // namespace

bool UniviewHttpHandler::WriteBody(LapiRequest& request, std::string_view text) {
  // A document that does not fit is not sent at all: cut JSON would change what the camera stores.
  if (text.size() >= sizeof request.body) {
    platform::DebugPrintf("[ONVIF_64] LAPI request body of %zu bytes does not fit\n", text.size());
    return false;
  }
  std::memcpy(request.body, text.data(), text.size());
  // Clearing the whole rest both ends the text and removes the tail of a longer body written
  // before.
  std::memset(request.body + text.size(), 0, sizeof request.body - text.size());
  return true;
}

// Flags are set and not cleared, so the results of several replies add up in recordedPatrolFlags
// and IDs that are not listed keep their old value.
bool UniviewHttpHandler::ParseRecordedPatrolInfos(LapiRequest& request) {
  return OnGatedData(request, true, [&](const Json::Value& data) {
    const Json::Value& num = Member(data, "Num");
    const Json::Value& infos = Member(data, "RecordedPatrolInfos");
    // Num is only checked for being a count; the loop walks the whole list whatever Num says. A
    // null or missing list passes and leaves the flags as they are, with true as the result.
    if (!num.isInt() || num.asInt() < 0 || !IsArray0x(infos)) return false;
    for (const Json::Value& info : infos) {
      const Json::Value& id = Member(info, "ID");
      // This range test guards the array index below: an ID of 255 still has a flag, 256 is
      // skipped without failing the reply.
      if (id.isInt() && id.asInt() >= 0 && id.asInt() <= kMaxRecordedPatrolId)
        request.recordedPatrolFlags[id.asInt()] = 1;
    }
    return true;
  });
}

bool UniviewHttpHandler::checkUniviewHavePTZ(LapiRequest& request) {
  try {
    if (ReplyText(request).size() > kMaxCheckedReplyChars) return false;
    Json::Value root;
    if (!ReadReply(request, root)) return false;
    const Json::Value& response = Member(root, "Response");
    if (!IsObject0x(response) || !json::StatusIsZero(Member(response, "StatusCode"))) return false;
    const Json::Value& data = Member(response, "Data");
    const bool ptz = FlagOf(Member(data, "IsSupportPTZ"));
    const bool recordedPatrol = FlagOf(Member(data, "IsSupportRecordPatro"));
    return ptz && recordedPatrol;
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] checkUniviewHavePTZ catch  \n");
    return false;
  }
}

// Data is not required here: when it or EnableIDs is missing, no function counts as enabled and
// the body is written. A list of [3] also passes, while [3, 100] is refused because of 100, and
// request.body stays as it was.
bool UniviewHttpHandler::SetAutoTrackingBody(LapiRequest& request, bool enable) {
  return OnGatedData(request, false, [&](const Json::Value& data) {
    const Json::Value& enabled = Member(data, "EnableIDs");
    if (enabled.isArray()) {
      for (const Json::Value& id : enabled) {
        if (Int32OrZero(id) == kAutoTrackingId) continue;
        platform::DebugPrintf("<AUTO_TRACK> Enable(%d) Fail!! AI(%d) is still Seting \n", enable ? 1 : 0,
                              Int32OrZero(id));
        return false;
      }
    }
    if (!WriteBody(request, enable ? kAutoTrackingEnableBody : kAutoTrackingDisableBody)) return false;
    platform::DebugPrintf("<AUTO_TRACK> Enable(%d) \n", enable ? 1 : 0);
    return true;
  });
}

bool UniviewHttpHandler::getUniviewImageRotation(LapiRequest& request) {
  try {
    Json::Value root;
    if (!ReadReply(request, root)) return false;
    const Json::Value* data = Gate(root);
    if (data == nullptr) return false;
    const Json::Value& rotation = Member(*data, "ImageRotation");
    if (!rotation.isInt()) {
      platform::OutputDebugString("[ONVIF_64] getUniviewImageRotation Data is NULL \n");
      return false;
    }
    request.result = rotation.asInt();
    return true;
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] getUniviewImageRotation error\n");
    return false;
  }
}

bool UniviewHttpHandler::SetImageRotationBody(LapiRequest& request, std::int32_t rotation) {
  return OnGatedData(request, true, [&](const Json::Value& gated) {
    // The gated Data belongs to the parsed reply and is const, so a copy is edited. Its other
    // members go back to the camera as they came. A null Data turns into an object on the first
    // assignment, giving {"ImageRotation":90} for a rotation of 90.
    Json::Value data = gated;
    data["ImageRotation"] = rotation;
    return WriteBody(request, json::Write(data, json::NonAscii::Escaped));
  });
}

// The result goes into the caller's string and not into request.body, so the size limit of
// WriteBody does not apply here.
bool UniviewHttpHandler::SetStreamEnabledBody(LapiRequest& request, std::string& document) {
  return OnGatedData(request, true, [&](const Json::Value& gated) {
    Json::Value data = gated;
    // An index outside the list is no failure: Data is then written out unchanged and the result
    // is true. The test must come before the access below, because JsonCpp's non-const operator[]
    // grows an array to reach the index.
    if (InRange(Member(data, "VideoStreamInfos"), request.number)) {
      Json::Value& stream = data["VideoStreamInfos"][static_cast<Json::ArrayIndex>(request.number)];
      if (!IsObject0x(stream)) return false;
      stream["Enabled"] = 1;
    }
    document = json::Write(data, json::NonAscii::Escaped);
    return true;
  });
}

bool UniviewHttpHandler::ParseStreamCapabilityNum(LapiRequest& request) {
  return OnGatedData(request, true, [&](const Json::Value& data) {
    const Json::Value& count = Member(data, "StreamCapabilityNum");
    if (!count.isInt() || count.asInt() < 0) return false;
    request.result = count.asInt();
    return true;
  });
}

bool UniviewHttpHandler::ParseVideoModes(LapiRequest& request) {
  return OnGatedData(request, true, [&](const Json::Value& data) {
    const Json::Value& count = Member(data, "VideoModeNum");
    const Json::Value& list = Member(data, "VideoModeInfoList");
    if (!count.isInt() || count.asInt() < 1 || !IsArray0x(list)) return false;
    // Only modes the camera listed: an announced count beyond the list would add modes of size 0,
    // which the capture-mode command could then send back to the camera.
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(count.asInt()), list.size());
    // The cap covers the whole vector, including modes from earlier replies: with 250 gathered, at
    // most 6 more fit. With VideoModeNum 5 and a list of 3, listed is 3.
    for (std::size_t i = 0; i < listed && request.videoModes.size() < kMaxGatheredVideoModes; ++i) {
      const Json::Value& mode = Index(list, static_cast<Json::ArrayIndex>(i));
      const Json::Value& resolution = Member(mode, "Resolution");
      if (!IsObject0x(mode) || !IsObject0x(resolution)) continue;
      request.videoModes.push_back({Int32OrZero(Member(resolution, "Width")), Int32OrZero(Member(resolution, "Height")),
                                    Int32OrZero(Member(mode, "FrameRate"))});
    }
    return true;
  });
}

bool UniviewHttpHandler::ParseBitRateType(LapiRequest& request) {
  return OnGatedData(request, true, [&](const Json::Value& data) {
    const Json::Value& streams = Member(data, "VideoStreamInfos");
    if (!IsArray0x(streams)) return false;
    // An unlisted stream gives true with request.result unchanged, so a caller needs a known value
    // in it beforehand to tell this case.
    if (!InRange(streams, request.number)) return true;
    const Json::Value& encode =
        Member(Index(streams, static_cast<Json::ArrayIndex>(request.number)), "VideoEncodeInfo");
    // The plain type is stored first because a smart mode overrides it: BitRateType 1 with
    // SmartEncodeMode 2 ends as 2 (smart), with SmartEncodeMode 0 it stays 1.
    StoreInt(Member(encode, "BitRateType"), request.result);
    const Json::Value& smart = Member(encode, "SmartEncodeMode");
    if (smart.isInt() && (smart.asInt() == kSmartBasic || smart.asInt() == kSmartAdvanced))
      request.result = kBitRateSmart;
    return true;
  });
}

bool UniviewHttpHandler::SetBitRateTypeBody(LapiRequest& request, const std::string& bitRateType,
                                            const std::string& smartMode) {
  return OnGatedData(request, true, [&](const Json::Value& gated) {
    Json::Value data = gated;
    // When the reply has no stream array, the whole block is passed over and Data goes into the
    // body unchanged.
    if (Member(data, "VideoStreamInfos").isArray()) {
      // A stream the camera did not list is refused: editing it would add empty streams to the
      // document that goes back to the camera.
      if (!InRange(Member(data, "VideoStreamInfos"), request.number)) return false;
      Json::Value& stream = data["VideoStreamInfos"][static_cast<Json::ArrayIndex>(request.number)];
      if (!IsObject0x(stream) || !IsObject0x(Member(stream, "VideoEncodeInfo"))) return false;
      Json::Value& encode = stream["VideoEncodeInfo"];
      // Naming a plain type also switches smart encoding off, and this has to come before the
      // smartMode choice, which may switch it on again. VBR with ADVANCED gives BitRateType 1 and
      // SmartEncodeMode 2; CBR with an empty smartMode gives 0 and 0. Other text, lower-case
      // spellings included, changes nothing by itself.
      if (bitRateType == "CBR" || bitRateType == "VBR") {
        encode["BitRateType"] = bitRateType == "CBR" ? kBitRateCbr : kBitRateVbr;
        encode["SmartEncodeMode"] = 0;
      }
      if (smartMode == "OFF")
        encode["SmartEncodeMode"] = 0;
      else if (smartMode == "BASIC")
        encode["SmartEncodeMode"] = kSmartBasic;
      else if (smartMode == "ADVANCED")
        encode["SmartEncodeMode"] = kSmartAdvanced;
    }
    return WriteBody(request, json::Write(data, json::NonAscii::Escaped));
  });
}

// The reply only serves as a check here; the sizes come from request.videoModes, which
// ParseVideoModes fills from an earlier reply. The first mode within both limits wins, not the
// largest: for 1920 by 1080 and the list 2592x1944, 1280x720, 1920x1080 the choice is 1280x720.
bool UniviewHttpHandler::SetCaptureModeBody(LapiRequest& request, std::uint32_t width, std::uint32_t height) {
  try {
    Json::Value root;
    if (!ReadReply(request, root)) return false;
    const Json::Value* data = Gate(root);
    if (data == nullptr || !IsObject0x(Member(*data, "Resolution"))) return false;
    Json::Value mode;  // null when no mode fits
    for (const LapiVideoMode& offered : request.videoModes) {
      // Read as unsigned, a negative offered size becomes huge and does not fit.
      if (static_cast<std::uint32_t>(offered.width) > width || static_cast<std::uint32_t>(offered.height) > height)
        continue;
      mode["Resolution"]["Width"] = offered.width;
      mode["Resolution"]["Height"] = offered.height;
      mode["FrameRate"] = offered.frameRate;
      break;
    }
    return WriteBody(request, json::Write(mode, json::NonAscii::Escaped));
  } catch (const std::exception&) {
    return false;
  }
}

bool UniviewHttpHandler::getNetworkInterfaces(LapiRequest& request) {
  try {
    Json::Value root;
    return ReadReply(request, root) && ReplyText(request).size() <= kMaxCheckedReplyChars;
  } catch (const std::exception&) {
    return false;
  }
}

// The result tells three cases apart: null for text that is no JSON, the boolean false for a
// StatusCode other than 0, and otherwise the whole document, even when the status record was
// filled only in part. ParseVideoCapabilities depends on null and false being different.
Json::Value UniviewHttpHandler::ParseResponseStatus(LapiRequest& request, LapiStatusRecord* status) {
  Json::Value root;
  if (!ReadReply(request, root)) return Json::Value();
  const Json::Value& response = Member(root, "Response");
  if (!IsObject0x(response)) return root;
  if (!json::StatusIsZero(Member(response, "StatusCode"))) return Json::Value(false);
  if (status == nullptr) return root;
  const Json::Value& url = Member(response, "ResponseURL");
  // Each early return from here on stops the filling at the first member of the wrong type. With
  // ResponseCode missing, for example, responseUrl is set while the other three fields keep their
  // earlier values.
  if (!url.isString()) return root;
  CopyText(url, status->responseUrl, sizeof status->responseUrl, kLapiResponseUrlChars);
  const Json::Value& code = Member(response, "ResponseCode");
  if (!code.isInt()) return root;
  status->responseCode = code.asInt();
  const Json::Value& text = Member(response, "ResponseString");
  if (!text.isString()) return root;
  CopyText(text, status->responseString, sizeof status->responseString, sizeof status->responseString - 1);
  StoreInt(Member(response, "StatusCode"), status->statusCode);
  return root;
}

namespace {

// D must be an object whose Response is an object with StatusCode 0.
const Json::Value* GatedData(const Json::Value& document) {
  // The boolean false from ParseResponseStatus ends here, as it is no object.
  if (!IsObject0x(document)) return nullptr;
  return Gate(document, false);
}

}  // namespace

bool UniviewHttpHandler::ParseVideoStreamInfos(LapiRequest& request, LapiStreamInfoList* list) {
  if (list == nullptr) return false;
  try {
    // document must stay a local of this function: data and the references below point into it.
    const Json::Value document = ParseResponseStatus(request, &list->status);
    const Json::Value* data = GatedData(document);
    if (data == nullptr) return false;
    const Json::Value& num = Member(*data, "Num");
    if (!num.isInt()) return false;
    // count is the camera's own number and is not limited to what was sent: Num 4 with 2 listed
    // streams gives count 4 and two filled entries.
    list->count = num.asInt();
    if (list->count == 0) return false;
    const Json::Value& streams = Member(*data, "VideoStreamInfos");
    // The array test comes first because size() also counts the members of an object. Entries from
    // n on keep their earlier contents.
    const std::size_t n = std::min<std::size_t>(streams.isArray() ? streams.size() : 0, kLapiMaxStreamInfos);
    for (std::size_t i = 0; i < n; ++i) {
      const Json::Value& stream = streams[static_cast<Json::ArrayIndex>(i)];
      const Json::Value& encode = Member(stream, "VideoEncodeInfo");
      const Json::Value& resolution = Member(encode, "Resolution");
      LapiStreamInfo& entry = list->streams[i];
      StoreInt(Member(stream, "ID"), entry.id);
      StoreInt(Member(stream, "MainStreamType"), entry.mainStreamType);
      StoreInt(Member(stream, "Enabled"), entry.enabled);
      StoreInt(Member(encode, "EncodeFormat"), entry.encodeFormat);
      StoreInt(Member(resolution, "Width"), entry.width);
      StoreInt(Member(resolution, "Height"), entry.height);
      StoreInt(Member(encode, "BitRate"), entry.bitRate);
      StoreInt(Member(encode, "BitRateType"), entry.bitRateType);
      StoreInt(Member(encode, "FrameRate"), entry.frameRate);
      StoreInt(Member(encode, "GOPType"), entry.gopType);
      StoreInt(Member(encode, "IFrameInterval"), entry.iFrameInterval);
      StoreInt(Member(encode, "ImageQuality"), entry.imageQuality);
      StoreInt(Member(encode, "SmoothLevel"), entry.smoothLevel);
      StoreInt(Member(encode, "SVCMode"), entry.svcMode);
      StoreInt(Member(encode, "SmartEncodeMode"), entry.smartEncodeMode);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Stores the integer elements of a list into slots of the same position, up to capacity.
template <std::size_t N>
void StoreIntList(const Json::Value& list, std::int32_t (&slots)[N]) {
  if (!list.isArray()) return;
  // N comes from the slot array itself, so the limit follows its declaration. With 5 listed values
  // and 3 slots the last two are dropped.
  for (Json::ArrayIndex i = 0; i < list.size() && i < N; ++i) StoreInt(list[i], slots[i]);
}

void StoreStreamCapability(const Json::Value& element, LapiStreamCapability& entry) {
  StoreInt(Member(element, "ID"), entry.id);
  StoreInt(Member(element, "ResolutionNum"), entry.resolutionNum);
  const Json::Value& resolutions = Member(element, "ResolutionCapabilityList");
  for (Json::ArrayIndex j = 0; resolutions.isArray() && j < resolutions.size() && j < kLapiMaxResolutions; ++j) {
    const Json::Value& item = resolutions[j];
    LapiResolutionCapability& slot = entry.resolutions[j];
    StoreInt(Member(item, "Width"), slot.width);
    StoreInt(Member(item, "Height"), slot.height);
    StoreInt(Member(item, "MinBitRate"), slot.minBitRate);
    StoreInt(Member(item, "MaxBitRate"), slot.maxBitRate);
    StoreInt(Member(item, "DefaultBitRate"), slot.defaultBitRate);
  }
  const Json::Value& smart = Member(element, "SmartEncode");
  if (!smart.isArray()) return;
  // The objects of this list all write to the same entry, so the H264 and H265 members may come in
  // separate objects; when two carry the same member, the later one overwrites it.
  for (const Json::Value& mode : smart) {
    if (!mode.isObject()) continue;
    StoreInt(Member(mode, "H264SmartEncodeModeNum"), entry.h264SmartEncodeModeNum);
    StoreIntList(Member(mode, "H264SmartEncodeModeList"), entry.h264SmartEncodeModes);
    StoreInt(Member(mode, "H265SmartEncodeModeNum"), entry.h265SmartEncodeModeNum);
    StoreIntList(Member(mode, "H265SmartEncodeModeList"), entry.h265SmartEncodeModes);
  }
}

}  // namespace

bool UniviewHttpHandler::ParseVideoCapabilities(LapiRequest& request, LapiVideoCapabilityRecord* record) {
  if (record == nullptr) return true;
  try {
    const Json::Value document = ParseResponseStatus(request, &record->status);
    if (document.isNull()) return true;  // no JSON: nothing to store
    const Json::Value* data = GatedData(document);
    if (data == nullptr) return false;
    StoreInt(Member(*data, "IsSupportCfg"), record->isSupportCfg);
    StoreInt(Member(*data, "IsSupportSmoothLevel"), record->isSupportSmoothLevel);
    StoreInt(Member(*data, "IsSupportImageFormat"), record->isSupportImageFormat);
    StoreInt(Member(*data, "IsSupportScrambled"), record->isSupportScrambled);
    StoreInt(Member(*data, "EncodeFormatNum"), record->encodeFormatNum);
    StoreIntList(Member(*data, "EncodeFormatList"), record->encodeFormats);
    StoreInt(Member(*data, "MinIFrameInterval"), record->minIFrameInterval);
    StoreInt(Member(*data, "MaxIFrameInterval"), record->maxIFrameInterval);
    StoreInt(Member(*data, "StreamCapabilityNum"), record->streamCapabilityNum);
    const Json::Value& streams = Member(*data, "StreamCapabilityList");
    // Streams beyond the capacity are dropped without an error, while streamCapabilityNum above
    // keeps the announced number.
    for (Json::ArrayIndex i = 0; streams.isArray() && i < streams.size() && i < kLapiMaxStreamCapabilities; ++i)
      StoreStreamCapability(streams[i], record->streamCapabilities[i]);
    StoreInt(Member(*data, "VideoModeNum"), record->videoModeNum);
    const Json::Value& modes = Member(*data, "VideoModeInfoList");
    for (Json::ArrayIndex i = 0; modes.isArray() && i < modes.size() && i < kLapiMaxVideoModes; ++i) {
      const Json::Value& resolution = Member(modes[i], "Resolution");
      // Slot 0 of a mode is the width and slot 1 the height; the frame rate that ParseVideoModes
      // reads from the same list is not kept here.
      StoreInt(Member(resolution, "Width"), record->videoModes[i][0]);
      StoreInt(Member(resolution, "Height"), record->videoModes[i][1]);
    }
    StoreInt(Member(*data, "GOPTypeNum"), record->gopTypeNum);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
