/*
 * Drives a camera's audio interface in two ways: a script of steps run in order, and a repeated
 * open, send and close cycle. In the script a refusal by the interface is only printed, while an
 * unknown verb or an unreadable file ends the run with 2, after the earlier steps have already
 * taken effect. In the cycles the answers to open and send decide the return value. Both point
 * their packets at local buffers, which must stay alive and unmoved while the packets are sent.
 */
#include "tools/vistrel-host/AudioCommand.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/host/AudioRecords.h"
#include "core/host/HostInterfaces.h"
#include "tools/vistrel-host/ProcessCounts.h"
#include "tools/vistrel-host/StepList.h"

namespace {

// The packet of a talk-back cycle: one whole block of PCM (128 ms at 8 kHz), so that each cycle
// also encodes and sends.
constexpr size_t kCyclePacketBytes = 2048;

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Sends the file's bytes as packets; false when the file cannot be read.
bool SendFile(IVistrelAudio* audio, const Step& step) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(step.Text("file"), bytes)) return false;
  AudioExtraData extra{};
  extra.codec = step.Int("codec", kTalkBackCodecG711U);
  // An absent, zero or negative packet size means the whole file in one packet.
  const size_t packetBytes = step.Int("packet", 0) > 0 ? static_cast<size_t>(step.Int("packet", 0)) : bytes.size();
  bool allTaken = true;
  int packets = 0;
  // 5000 bytes with packet=2048 go out as 2048, 2048 and 904. The packets == 0 test lets an empty
  // file still send one packet of length 0; its step is then 0 too, but the count has left 0 and
  // the loop ends.
  for (size_t offset = 0; offset < bytes.size() || packets == 0; offset += packetBytes) {
    AudioDataInfo packet{};
    packet.data = bytes.data() + offset;
    packet.length = static_cast<uint32_t>(std::min(packetBytes, bytes.size() - offset));
    packet.extraKind = step.Int("kind", AUD_EXTRA_DATA1);
    packet.extra = &extra;
    // The call stands before && so that a refused packet does not keep the later ones from being
    // sent.
    allTaken = audio->SendAudioData(&packet) && allTaken;
    ++packets;
  }
  Json::Value v;
  v["codec"] = extra.codec;
  v["packets"] = packets;
  v["bytes"] = static_cast<Json::UInt64>(bytes.size());
  PrintStepResult("SendAudioData", allTaken, v);
  return true;
}

}  // namespace

int RunAudioSteps(IVistrelAudio* audio, const std::string& text) {
  if (audio == nullptr) return 2;
  for (const Step& step : ReadSteps(text)) {
    Json::Value extra(Json::objectValue);
    if (step.verb == "extend") {
      const int command = step.Int("command", CMD_VS_ENABLE_AUDIO_BACKCHANNEL);
      int32_t value = step.Int("value", 1);
      extra["command"] = command;
      if (step.Has("null"))
        extra["null"] = true;
      else
        extra["value"] = value;
      PrintStepResult("Extend", audio->Extend(command, step.Has("null") ? nullptr : &value, 0), extra);
    } else if (step.verb == "send" && step.Has("null")) {
      PrintStepResult("SendAudioData(null)", audio->SendAudioData(nullptr), extra);
    } else if (step.verb == "send") {
      if (!SendFile(audio, step)) return 2;
    } else if (step.verb == "mic") {
      const bool enable = step.Int("enable", 1) != 0;
      extra["enable"] = enable;
      PrintStepResult("StartAudioSending", audio->StartAudioSending(enable, 0, 0), extra);
    } else if (step.verb == "sleep") {
      SleepStep(step);
    } else {
      return 2;
    }
  }
  return 0;
}

int RunAudioCycles(IVistrelAudio* audio, int cycles) {
  if (audio == nullptr) return 2;
  const std::vector<uint8_t> silence(kCyclePacketBytes, 0);
  const AudioExtraData extra{kTalkBackCodecPcm16};
  int opened = 0;
  int taken = 0;
  const ProcessCounts before = ReadProcessCounts();
  for (int i = 0; i < cycles; ++i) {
    int32_t value = 1;
    if (audio->Extend(CMD_VS_ENABLE_AUDIO_BACKCHANNEL, &value, 0)) ++opened;
    AudioDataInfo packet{};
    packet.data = silence.data();
    packet.length = static_cast<uint32_t>(silence.size());
    packet.extraKind = AUD_EXTRA_DATA1;
    packet.extra = &extra;
    // Sent even when the open was refused, so the two counts can differ.
    if (audio->SendAudioData(&packet)) ++taken;
    value = 0;
    // The answer to the close is not counted.
    audio->Extend(CMD_VS_ENABLE_AUDIO_BACKCHANNEL, &value, 0);
  }
  const ProcessCounts after = ReadProcessCounts();
  Json::Value v;
  v["opened"] = opened;
  v["taken"] = taken;
  PrintStepResult("cycles", opened == cycles && taken == cycles, v);
  PrintCycles(cycles, before, after);
  // Zero cycles give 0, since both counts then equal cycles.
  return opened == cycles && taken == cycles ? 0 : 1;
}
