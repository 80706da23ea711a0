/*
 * Drives the video interface from a text list of steps and prints a line for each step that could
 * be run. Most of the work is in the extend step, which builds the record that belongs to the
 * command id, passes it as an untyped pointer and prints what came back in it. Records start out
 * zeroed or filled with a known pattern, so the output shows what the plug-in wrote. An unknown
 * verb or bad attribute bytes end the run with 2 and no line for that step, while a refused call
 * is just printed as result 0.
 */
#include "tools/vistrel-host/VideoCommand.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "core/host/HostInterfaces.h"
#include "core/host/HostRecords.h"
#include "core/host/VideoRecords.h"
#include "tools/vistrel-host/HostArgs.h"
#include "tools/vistrel-host/JsonLines.h"
#include "tools/vistrel-host/StepList.h"

namespace {

constexpr int kLongestSleepMs = 60000;          // a step waits at most a minute
constexpr size_t kAnyRecordBytes = 4096;        // the record of commands that take any or none
constexpr uint32_t kDefaultTextBuffer = 65536;  // capability text buffer unless size= says otherwise
constexpr int kHexBase = 16;

Json::Value StreamJson(const VSStreamBlock& s) {
  Json::Value v;
  v["width"] = s.width;
  v["height"] = s.height;
  v["codec"] = s.codec;
  v["gop"] = s.gop;
  v["rate_control"] = s.rateControl;
  v["quality"] = s.quality;
  v["rc1_bitrate"] = s.rc1Bitrate;
  v["rc1_fps"] = s.rc1FrameRate;
  v["rc2_bitrate"] = s.rc2Bitrate;
  v["rc2_fps"] = s.rc2FrameRate;
  return v;
}

Json::Value ProfileJson(const OnvifProfileInfo& p) {
  Json::Value v;
  v["token"] = FixedText(p.token, sizeof p.token);
  v["codec"] = FixedText(p.codec, sizeof p.codec);
  v["width"] = p.width;
  v["height"] = p.height;
  v["gov"] = p.govLength;
  v["camera_index"] = p.cameraIndex;
  v["uri"] = FixedText(p.streamUri, sizeof p.streamUri);
  return v;
}

// Its "kind" is the attribute's own; the caller nests this object under "attribute", so it does
// not overwrite the line's "kind".
Json::Value AttributeJson(const CameraAttributeExtra& a) {
  Json::Value v;
  v["attr_id"] = a.id;
  v["kind"] = a.kind;
  v["state"] = a.state;
  v["minimum"] = a.range.minimum;
  v["maximum"] = a.range.maximum;
  v["current"] = a.range.current;
  v["list_index"] = a.listIndex;
  return v;
}

// Runs one Extend with the record its id takes; v gets the result and the answer fields.
void RunExtend(IVistrelVideo* video, const OneOffInfo& camera, const Step& step, Json::Value& v) {
  const int id = step.Int("id", 0);
  v["id"] = id;
  bool result = false;
  switch (id) {
    case 91:
    case 92: {
      // Both commands use the same record, printed after the call, so the line shows the sent
      // values together with the plug-in's changes.
      CameraAttributeExtra a{};
      a.id = step.Int("attr", 0);
      a.kind = step.Int("kind", 0);
      a.range.current = step.Int("current", 0);
      a.listIndex = step.Int("index", 0);
      result = video->Extend(id, &a, 0);
      v["attribute"] = AttributeJson(a);
      break;
    }
    case 111: {
      CamResInfo r{};
      r.stream = step.Int("stream", 0);
      // The casts keep the low bits only: a bitrate of 70000 would be sent as 4464.
      r.rateMode = static_cast<uint16_t>(step.Int("rate_mode", 2));
      r.bitrate = static_cast<uint16_t>(step.Int("bitrate", 0));
      r.frameRate = static_cast<uint16_t>(step.Int("fps", 0));
      r.quality = step.Int("quality", 0);
      r.gop = static_cast<uint16_t>(step.Int("gop", 0));
      r.width = static_cast<uint16_t>(step.Int("width", 0));
      r.height = static_cast<uint16_t>(step.Int("height", 0));
      r.codec = static_cast<uint8_t>(step.Int("codec", 0));
      result = video->Extend(id, &r, 0);
      break;
    }
    case 112: {
      // Just the stream number goes in; the printed fields are zero unless the plug-in fills them.
      CamResInfo r{};
      r.stream = step.Int("stream", 0);
      result = video->Extend(id, &r, 0);
      v["width"] = r.width;
      v["height"] = r.height;
      v["fps"] = r.frameRate;
      v["rate_mode"] = r.rateMode;
      v["bitrate"] = r.bitrate;
      v["codec"] = r.codec;
      break;
    }
    case 174: {
      CamResInfo2 r{};
      r.stream = step.Int("stream", 0);
      result = video->Extend(id, &r, 0);
      v["width"] = r.width;
      v["height"] = r.height;
      v["gop"] = r.gop;
      v["rate_mode"] = r.rateMode;
      v["codec"] = r.codec;
      v["stream_echo"] = r.streamEcho;
      break;
    }
    case 115: {
      TimeSyncInfo t{};
      t.offsetMinutes = step.Int("offset", 0);
      result = video->Extend(id, &t, 0);
      break;
    }
    case 169: {
      FishEyeLens lens{};
      // With zeros as the start, an answer of zeros could not be told from no answer. When the
      // null word is given, the pattern stays, so the line shows its values and "zeroed" is false.
      std::memset(&lens, 0xA5, sizeof lens);  // the plug-in must overwrite every byte
      result = video->Extend(id, step.Has("null") ? nullptr : &lens, 0);
      v["width"] = lens.width;
      v["height"] = lens.height;
      v["type"] = lens.type;
      v["center_x"] = lens.centerX;
      v["center_y"] = lens.centerY;
      v["radius"] = lens.radius;
      v["zeroed"] = std::all_of(reinterpret_cast<uint8_t*>(&lens), reinterpret_cast<uint8_t*>(&lens) + sizeof lens,
                                [](uint8_t b) { return b == 0; });
      break;
    }
    case 191: {
      CodecDetailRecord r{};
      r.stream = step.Int("stream", 0);
      // One field used both ways: the wanted entry goes in, and after the call it is printed as
      // the count.
      r.entryOrCount = step.Int("entry", 0);
      result = video->Extend(id, &r, 0);
      // Taken from the step again because the record's field may now hold the count. The clamp
      // guards the array index here, while the plug-in was sent the number unclamped.
      const int entry = std::clamp(step.Int("entry", 0), 0, kCodecDetailEntries - 1);
      v["count"] = r.entryOrCount;
      v["codec"] = r.entries[entry].codec;
      v["pairs"] = r.entries[entry].pairCount;
      v["first_width"] = r.entries[entry].pairs[0].width;
      v["first_height"] = r.entries[entry].pairs[0].height;
      break;
    }
    case 317: {
      OnvifProfileList list{};
      result = video->Extend(id, &list, 0);
      v["count"] = list.count;
      Json::Value entries(Json::arrayValue);
      // Stops at once on a null array, whatever the count says, and must finish before the array
      // is freed below.
      for (int i = 0; list.entries != nullptr && i < list.count; ++i) entries.append(ProfileJson(list.entries[i]));
      v["entries"] = entries;
      std::free(list.entries);  // the array stays with the host, which frees it
      break;
    }
    case 381: {
      auto list = std::make_unique<OnvifProfileList2>();
      std::memset(list.get(), 0, sizeof *list);
      result = video->Extend(id, list.get(), 0);
      v["count"] = list->count;
      Json::Value entries(Json::arrayValue);
      // The count is printed as answered, but no more entries are read than the record has room
      // for.
      for (int i = 0; i < list->count && i < kMaxOnvifProfiles; ++i) entries.append(ProfileJson(list->entries[i]));
      v["entries"] = entries;
      break;
    }
    case 327: {
      auto s = std::make_unique<VSSettingsSet>();
      std::memset(s.get(), 0, sizeof *s);
      s->selector = step.Int("selector", 0);
      const int k = std::clamp(step.Int("stream", 0), 0, kVSMaxStreams - 1);
      // Counts the blocks up to the chosen one unless count= is given: stream=1, if within the
      // limit, gives 2, with block 0 sent as zeros. An explicit count is passed on unchecked.
      s->streamCount = step.Int("count", k + 1);
      VSStreamBlock& b = s->Stream(k);
      b.codec = step.Int("codec", 0);
      b.width = step.Int("width", 0);
      b.height = step.Int("height", 0);
      b.gop = step.Int("gop", 0);
      b.rateControl = step.Int("rc", 0);
      b.quality = step.Int("quality", 0);
      b.rc1Bitrate = step.Int("rc1_bitrate", 0);
      b.rc1FrameRate = step.Int("rc1_fps", 0);
      b.rc2Bitrate = step.Int("rc2_bitrate", 0);
      b.rc2FrameRate = step.Int("rc2_fps", 0);
      result = video->Extend(id, s.get(), 0);
      break;
    }
    case 328: {
      auto s = std::make_unique<VSSettingsGet>();
      std::memset(s.get(), 0, sizeof *s);
      s->selector = step.Int("selector", 0);
      result = video->Extend(id, s.get(), 0);
      v["count"] = s->streamCount;
      Json::Value streams(Json::arrayValue);
      // Bounded by the record's own capacity as well, so a larger answered count cannot lead past
      // the blocks.
      for (int k = 0; k < s->streamCount && k < kVSMaxStreams; ++k) streams.append(StreamJson(s->Stream(k)));
      v["streams"] = streams;
      break;
    }
    case 335: {
      const auto size = static_cast<uint32_t>(step.Int("size", static_cast<int>(kDefaultTextBuffer)));
      // One byte more than announced, and at least two, so text[0] exists even for size=0; size=64
      // allocates 65. The filler lets "untouched" show whether the first byte was written.
      std::vector<char> text(std::max<uint32_t>(size, 1) + 1, '\x7f');
      ProfileInfoBuffer info{};
      info.buffer = text.data();
      // The plug-in is told the requested size, not the slightly larger allocation.
      info.bufferSize = size;
      result = video->Extend(id, &info, 0);
      v["needed"] = info.neededSize;
      v["untouched"] = text[0] == '\x7f';
      // The text is read on success only, as a refused call may leave the filler there. The needed
      // size is printed either way.
      if (result) v["text"] = FixedText(text.data(), size);
      break;
    }
    // This record travels in the third argument, as an integer, with the second left null. It
    // points to the caller's camera description instead of copying it, so that must stay alive for
    // as long as the plug-in may use it.
    case 365: {
      EnableSubStreamInfo record{};
      record.camera = &camera;
      record.value = step.Int("value", 1);
      result = video->Extend(id, nullptr, reinterpret_cast<int64_t>(&record));
      break;
    }
    case 7709:
    case 7710: {
      int32_t degree = step.Int("degree", 0);
      // 7709 gets a pointer even without the word, then to 0; 7710 without it gets null.
      result = video->Extend(id, step.Has("degree") || id == 7709 ? &degree : nullptr, 0);
      break;
    }
    default: {
      std::vector<uint8_t> any(kAnyRecordBytes, 0);
      result = video->Extend(id, any.data(), 0);
      // Tells whether any byte became nonzero; a zero written over a zero goes unnoticed.
      v["unchanged"] = std::all_of(any.begin(), any.end(), [](uint8_t b) { return b == 0; });
      break;
    }
  }
  v["result"] = result ? 1 : 0;
}

// Reads up to six hex bytes and ignores further items. Places not named keep the caller's value,
// so "1,2" into a zeroed array leaves the last four at 0, and empty text succeeds without changing
// anything.
bool ReadBytes(const std::string& text, uint8_t bytes[6]) {
  std::stringstream all(text);
  std::string item;
  for (int i = 0; i < 6 && std::getline(all, item, ','); ++i) {
    char* end = nullptr;
    const long value = std::strtol(item.c_str(), &end, kHexBase);
    if (item.empty() || *end != '\0' || value < 0 || value > 0xFF) return false;
    bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

}  // namespace

int RunVideoSteps(IVistrelVideo* video, const OneOffInfo& camera, const std::string& steps) {
  if (video == nullptr) return 2;
  for (const Step& step : ReadSteps(steps)) {
    Json::Value v;
    v["kind"] = "video";
    v["step"] = step.verb;
    if (step.verb == "extend") {
      RunExtend(video, camera, step, v);
    } else if (step.verb == "getattr") {
      // Zeroed, so a call that writes nothing prints six zeros beside its result.
      uint8_t bytes[6] = {};
      v["result"] = video->GetCameraAttribute(bytes, step.Int("defaults", 0), 0) ? 1 : 0;
      Json::Value list(Json::arrayValue);
      for (uint8_t b : bytes) list.append(b);
      v["bytes"] = list;
    } else if (step.verb == "setattr") {
      uint8_t bytes[6] = {};
      if (!ReadBytes(step.Text("bytes"), bytes)) return 2;
      uint64_t packed = 0;
      // The first byte becomes the lowest: 01,02,00,00,00,00 packs to 0x0201. The cast must come
      // before the shift, since the last byte moves by 40 bits, too far for a 32-bit value.
      for (int i = 0; i < 6; ++i) packed |= static_cast<uint64_t>(bytes[i]) << (8 * i);
      v["result"] = video->SetCameraAttribute(packed, 0, 0) ? 1 : 0;
    } else if (step.verb == "rawdata") {
      v["result"] = video->GetRawData(step.Int("start", 1) != 0, 0, 0) ? 1 : 0;
    } else if (step.verb == "writeback") {
      // What a host does with a settings dialog closed without changes: read the stream settings
      // (command 328) and write every stream back as read (command 327).
      auto read = std::make_unique<VSSettingsGet>();
      std::memset(read.get(), 0, sizeof *read);
      read->selector = step.Int("selector", 0);
      const bool got = video->Extend(328, read.get(), 0);
      auto write = std::make_unique<VSSettingsSet>();
      std::memset(write.get(), 0, sizeof *write);
      // Copied from the record after the read, so the write uses the selector as the plug-in left
      // it.
      write->selector = read->selector;
      // Keeps the copy loop inside both records: a negative count becomes 0 and one above the
      // limit becomes the limit.
      write->streamCount = std::clamp(read->streamCount, 0, kVSMaxStreams);
      for (int k = 0; k < write->streamCount; ++k) write->Stream(k) = read->Stream(k);
      v["read"] = got ? 1 : 0;
      // The write is skipped when the read failed; otherwise the zeroed record would be sent as
      // the camera's settings.
      v["result"] = got && video->Extend(327, write.get(), 0) ? 1 : 0;
    } else if (step.verb == "sleep") {
      // Clamped at both ends: ms=-5 does not wait and ms=90000 waits 60000. The step still prints
      // its line, without a result.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(step.Int("ms", 0), 0, kLongestSleepMs)));
    } else {
      return 2;
    }
    jsonlines::Print(v);
  }
  return 0;
}
