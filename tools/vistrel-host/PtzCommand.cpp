/*
 * Runs a text list of PTZ steps in order against the plug-in and prints its answers. The list is
 * checked as it runs: an unknown verb or bad packet bytes end it with 2, after the earlier steps
 * have already taken effect. A refusal by the plug-in shows up in the printed line and does not
 * stop the list.
 */
#include "tools/vistrel-host/PtzCommand.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/host/HostInterfaces.h"
#include "core/host/PtzRecords.h"
#include "tools/vistrel-host/HostArgs.h"
#include "tools/vistrel-host/JsonLines.h"
#include "tools/vistrel-host/StepList.h"

namespace {

constexpr int kHexBase = 16;
constexpr size_t kPacketBytes = 16;  // packets are padded with zeros: the plug-in reads up to byte 8

// Reads comma-separated hex bytes: "FF,01" gives 255 and 1, while "100" or an empty item between
// commas fails. Empty text succeeds with no bytes.
bool ReadBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  std::stringstream all(text);
  std::string item;
  while (std::getline(all, item, ',')) {
    char* end = nullptr;
    const long value = std::strtol(item.c_str(), &end, kHexBase);
    if (item.empty() || *end != '\0' || value < 0 || value > UINT8_MAX) return false;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

}  // namespace

int RunPtzSteps(IVistrelPTZ* ptz, const std::string& text) {
  if (ptz == nullptr) return 2;
  for (const Step& step : ReadSteps(text)) {
    Json::Value extra(Json::objectValue);
    const int channel = step.Int("channel", 0);
    // Lives to the end of the loop body, so the data pointer into it stays valid during the call;
    // without the word the plug-in gets null.
    std::string token = step.Has("token") ? step.words.at("token") : std::string();
    void* data = step.Has("token") ? token.data() : nullptr;
    if (step.verb == "info") {
      // Zeroed, so fields the plug-in leaves alone print as zero or empty.
      DomeInfo dome{};
      const bool ok = ptz->GetPTZInfo(&dome);
      extra["has_ptz"] = dome.hasPtz;
      extra["word4"] = dome.word4;
      extra["word12"] = dome.word12;
      extra["name"] = FixedText(dome.protocolName, sizeof dome.protocolName);
      PrintStepResult("GetPTZInfo", ok, extra);
    } else if (step.verb == "action") {
      extra["code"] = step.Int("code", -1);
      extra["speed"] = step.Int("speed", 0);
      PrintStepResult("SetPTZAction", ptz->SetPTZAction(channel, step.Int("code", -1), step.Int("speed", 0), data),
                      extra);
    } else if (step.verb == "byspeed") {
      extra["code"] = step.Int("code", -1);
      extra["speed"] = step.Int("speed", 0);
      PrintStepResult("SetPTZActionBySpeed",
                      ptz->SetPTZActionBySpeed(step.Int("speed", 0), step.Int("code", -1), 0, 0, 0, channel), extra);
    } else if (step.verb == "packet") {
      std::vector<uint8_t> bytes;
      if (!ReadBytes(step.Has("bytes") ? step.words.at("bytes") : std::string(), bytes)) return 2;
      extra["packet_kind"] = step.Int("kind", 0);
      // Null is decided before the padding, so a step without bytes really sends a null packet
      // instead of 16 zeros.
      const uint8_t* packet = bytes.empty() ? nullptr : bytes.data();
      bytes.resize(std::max(bytes.size(), kPacketBytes));
      // The resize may have moved the storage, so the pointer is taken again. Seven bytes are sent
      // padded to 16; twenty stay twenty.
      if (packet != nullptr) packet = bytes.data();
      PrintStepResult("SetPTZAction(packet)", ptz->SetPTZAction(channel, packet, step.Int("kind", 0), data), extra);
    } else if (step.verb == "sleep") {
      SleepStep(step);
    } else {
      return 2;
    }
  }
  return 0;
}
