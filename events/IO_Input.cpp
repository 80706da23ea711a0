#include "events/IO_Input.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "events/EventTime.h"
#include "events/PullMessageRequest.h"
#include "events/TokenRules.h"
#include "platform/DebugOutput.h"

namespace {

using namespace token_rules;

constexpr int kReportedStates = 16;     // states of each kind the packet carries
constexpr int kRelayStateShift = 16;    // relay states sit in the upper half of the state word
constexpr int32_t kMaxInputEntry = 31;  // highest input number that gets its own state entry
constexpr int32_t kMaxRelayEntry = 15;  // highest relay number that gets its own state entry

constexpr std::array<TokenRule, 4> kInputRules = {{
    {"", 0, 15, 0, 0},
    {"digitalinputtoken", 1, 16, 3, 1},
    {"io_input", 1, 8, 0, 1},
    {"alarmin_", 1, 8, 0, 1},
}};
// The property operation of a subscription's first report of a property's current value.
constexpr const char* kInitialized = "Initialized";

// The match is exact and case-sensitive; any other value, an empty one included, counts as
// inactive.
bool IsActiveValue(const std::string& value) {
  return value == "1" || value == "true" || value == "TRUE" || value == "active";
}

}  // namespace

// The rule table is asked first, then the two candidate lists in turn; the first match wins. A
// token that matches nothing gives 0.
int32_t IO_Input::GetInputNumber(const std::string& token) {
  int32_t number = 0;
  if (MatchRules(kInputRules, token, number)) return number;
  // Function-local statics: the lists are built on the first call that gets past the rules, and
  // reused after that.
  static const auto kInputTokens = PinCandidates("InputToken:%d00");
  static const auto kHundreds = PinCandidates("%d00");
  const std::string upper = Upper(token);
  for (int i = 0; i < kPinCandidates; ++i) {
    const std::string& candidate = kInputTokens[static_cast<size_t>(i)];
    if (upper == candidate) {
      platform::DebugPrintf("[ONVIF_64] Find Input Pin Number %d \n", i);
      return i;
    }
    platform::DebugPrintf("[ONVIF_64] Not Find Input(%s) sTmp(%s) Number %d \n", upper.c_str(), candidate.c_str(), i);
  }
  for (int j = 0; j < kPinCandidates; ++j) {
    if (upper == kHundreds[static_cast<size_t>(j)]) {
      platform::DebugPrintf("[ONVIF_64] Find2 Input Pin Number %d \n", j);
      return j;
    }
  }
  return 0;
}

IOEventData IO_Input::MakeIOEventData(const ONVIF_DEVICE_INDEX& record, uint32_t utcSeconds) {
  uint32_t inputMask = 0;
  uint32_t outputMask = 0;
  for (int i = 0; i < kReportedStates; ++i) {
    // Any nonzero state sets its bit. Each index adds a different power of two, so the sum never
    // carries.
    inputMask += static_cast<uint32_t>(record.inputStates[i] != 0) << i;
    outputMask += static_cast<uint32_t>(record.relayOutputStates[i] != 0) << i;
  }
  IOEventData data{};
  std::memcpy(data.magic, kEventPacketMagic, sizeof data.magic);
  data.totalLength = sizeof data;
  data.eventType = EVENT_TYPE_IO;
  data.utcSeconds = utcSeconds;
  // The seconds come from the caller, but milliseconds, zone and daylight flag come from the PC
  // clock.
  const PcClockFields clock = ReadPcClockFields();
  data.milliseconds = clock.milliseconds;
  data.timeZoneMinutesWest = clock.timeZoneMinutesWest;
  data.daylight = clock.daylight;
  // With inputs 1 and 3 and relay 0 active, the masks are 0xA and 0x1 and the word is 0x1000A.
  data.states = outputMask << kRelayStateShift | inputMask;
  platform::DebugPrintf("[ONVIF_64] Output: iTmpOut=%x, iTmpIn=%x, gpio_triggerd=%x, size=%x\n", outputMask, inputMask,
                        data.states, static_cast<unsigned>(sizeof data));
  return data;
}

bool IO_Input::HandleState(PullMessageRequest* request, const Kind& kind) {
  platform::OutputDebugString(kind.triggered);
  const onvif::NotificationMessage* message = request->message;
  if (message == nullptr || request->record == nullptr || message->data.simple.empty()) {
    platform::OutputDebugString("[ONVIF_64] IO Input End From PullMessage: value is null\n");
    return false;
  }
  static const std::string kNoToken;
  const std::string& token = message->source.simple.empty() ? kNoToken : message->source.simple.front().value;
  const int32_t number = kind.number(token);
  const bool active = IsActiveValue(message->data.simple.front().value);
  platform::OutputDebugString(active ? kind.active : kind.inactive);
  ONVIF_DEVICE_INDEX& record = *request->record;
  const int32_t lowest = kind.output ? 0 : 1;
  const int32_t highest = kind.output ? kMaxRelayEntry : kMaxInputEntry;
  const int32_t entry = number < lowest || number > highest ? 0 : number;
  int32_t* states = kind.output ? record.relayOutputStates : record.inputStates;
  uint8_t* sent = kind.output ? record.relayOutputStateSent : record.inputStateSent;
  const int32_t state = active ? 1 : 0;
  // Every fresh subscription starts with the current states ("Initialized"); one the host already
  // has is no new event. Changes, and a state the host has not had yet, always go out.
  if (message->propertyOperation == kInitialized && sent[entry] != 0 && states[entry] == state) {
    platform::OutputDebugString(kind.unchanged);
    return true;
  }
  states[entry] = state;
  sent[entry] = 1;

  const IOEventData data = MakeIOEventData(record, static_cast<uint32_t>(message->utcTime));
  tagVR_STA_CALLBACK_INFO info{};
  IPCamCallback::SetCallbackInfo(info, &data, sizeof data, EVENT_TYPE_IO, MessageTimeToSystemTime(message->utcTime), 0);
  if (kind.output) {
    platform::DebugPrintf("[ONVIF_64] PullMessage: ioHeader.gpio_triggered = %x\n", data.states);
  } else {
    platform::OutputDebugString("[ONVIF_64] IO Input Finishing...\n");
  }
  if (request->relay != nullptr) request->relay->EventCallback(&info, reinterpret_cast<int64_t>(request));
  return true;
}

bool IO_Input::Parse(PullMessageRequest* request) {
  static constexpr Kind kInput{"[ONVIF_64] IO Input Triggered From PullMessage\n",
                               "[ONVIF_64] IO Input Active From PullMessage\n",
                               "[ONVIF_64] IO Input Inactive From PullMessage\n",
                               "[ONVIF_64] IO Input Initialized state already sent\n",
                               false,
                               GetInputNumber};
  return HandleState(request, kInput);
}
