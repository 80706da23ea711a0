/*
 * Answers the host's relay queries and commands by translating between its status words and
 * IODetailSetting record and the camera's ONVIF relay list. Apart from Extend, the methods that
 * touch relays first call OnvifGetRelayOutputs and then work on record_->relayOutputs, so a
 * relay's index is its position in that list. Exceptions caught in these methods become a false
 * result instead of reaching the host.
 */
#include "events/IPCamIOCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/OnvifDeviceOps.h"
#include "core/host/HostRecords.h"
#include "onvifclient/XmlNav.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int32_t kSwitchFirstRelay = 1;          // Extend id that switches the first relay
constexpr int kRelayBitBase = 16;                 // relay i is bit 16 + i of the status words
constexpr size_t kRelaySlots = kMaxRelayOutputs;  // relays the status words and the record describe
constexpr int kDefaultMonostableDelay = 5;        // seconds, when the host leaves a relay's delay at 0
constexpr size_t kDelayByteOffset = offsetof(IODetailSetting, relayDelay);
constexpr size_t kNameChars = sizeof(IODetailSetting::outputNames[0]);

// The relays the host records have room for: the first kRelaySlots of the list.
size_t DescribedRelays(const std::vector<onvif::RelayOutput>& relays) { return std::min(relays.size(), kRelaySlots); }

int DelaySeconds(const onvif::RelayOutput& relay) {
  const long long seconds = onvif::xml::ParseDuration(relay.delayTime);
  return seconds > 0 ? static_cast<int>(seconds) : 0;
}

}  // namespace

IPCamIOCtrl::IPCamIOCtrl(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamIOCtrl::~IPCamIOCtrl() = default;

bool IPCamIOCtrl::Extend(int32_t command, void* argument, int64_t) {
  try {
    // Other commands are accepted without effect and report success, even with a null argument.
    if (command != kSwitchFirstRelay) return true;
    if (argument == nullptr || record_ == nullptr) return false;
    int32_t value = 0;
    // Copying the bytes puts no alignment demand on the host's pointer, which must lead to at
    // least four readable bytes.
    std::memcpy(&value, argument, sizeof value);
    // The value is inverted: 0 passes true, anything else passes false.
    return OnvifSetRelayOutputState(*record_, value == 0);
  } catch (...) {
    return false;
  }
}

bool IPCamIOCtrl::GetIOStatus(int32_t, uint32_t* first, uint32_t* second) {
  try {
    // Cleared first, so a failed query leaves zeros; either pointer may be null.
    if (first != nullptr) *first = 0;
    if (second != nullptr) *second = 0;
    if (record_ == nullptr || !OnvifGetRelayOutputs(*record_)) return false;
    const auto& relays = record_->relayOutputs;
    uint32_t all = 0, open = 0;
    for (size_t i = 0; i < DescribedRelays(relays); ++i) {
      // A relay adds its own bit from 16 up plus 1, so the high half is a mask and the low half a
      // count. Two relays give 0x10001 + 0x20001 = 0x30002; if only the second idles open, the
      // second word is 0x20001.
      const uint32_t word = (1u << (kRelayBitBase + i)) + 1;
      all += word;
      if (relays[i].idleOpen) open += word;
    }
    if (first != nullptr) *first = all;
    if (second != nullptr) *second = open;
    return true;
  } catch (...) {
    return false;
  }
}

bool IPCamIOCtrl::SetOutput(int32_t relay, bool on, int64_t) {
  try {
    if (record_ == nullptr || !OnvifGetRelayOutputs(*record_)) return false;
    const auto& relays = record_->relayOutputs;
    // Bounded by the whole list rather than by kRelaySlots, so relays past the described ones can
    // be switched too.
    if (relay < 0 || static_cast<size_t>(relay) >= relays.size()) return false;
    return onvif::SetRelayOutputState(record_->context, {relays[static_cast<size_t>(relay)].token, on});
  } catch (...) {
    return false;
  }
}

bool IPCamIOCtrl::GetIODetailSetting(void* setting, int32_t, int64_t) {
  try {
    if (setting == nullptr || record_ == nullptr) {
      inputCount_ = relayCount_ = 0;
      return false;
    }
    auto* detail = static_cast<IODetailSetting*>(setting);
    onvif::Capabilities capabilities;
    {
      // The lock covers just the copy; it is released before OnvifGetRelayOutputs is called below.
      auto lock = onvif::LockContext(record_->context);
      capabilities = record_->context.capabilities;
    }
    inputCount_ = std::min(capabilities.inputConnectorCount, kMaxRelayOutputs);
    relayCount_ = std::min(capabilities.relayOutputCount, kMaxRelayOutputs);
    detail->inputCount = static_cast<uint16_t>(inputCount_);
    detail->outputCount = static_cast<uint16_t>(relayCount_);
    detail->word4 = -1;
    detail->word8 = 0;
    detail->endWord = 0;
    if (OnvifGetRelayOutputs(*record_)) {
      const auto& relays = record_->relayOutputs;
      for (size_t i = 0; i < DescribedRelays(relays); ++i) {
        detail->lastRelayMode = relays[i].bistable ? 1 : 0;
        detail->relayDelay[i] = static_cast<uint8_t>(DelaySeconds(relays[i]));
        // Cuts a long token to kNameChars - 1 characters and ends it with a zero.
        std::snprintf(detail->outputNames[i], kNameChars, "%s", relays[i].token.c_str());
        detail->relayIdleClosed[i] = relays[i].idleOpen ? 0 : 1;
      }
    } else {
      // Without a relay list the names are Output1, Output2 and so on; the mode, delay and idle
      // fields keep what the host passed in.
      for (int32_t i = 0; i < relayCount_; ++i) std::snprintf(detail->outputNames[i], kNameChars, "Output%d", i + 1);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool IPCamIOCtrl::SetIODetailSetting(void* setting, int32_t index, int64_t) {
  try {
    if (record_ == nullptr) {
      platform::OutputDebugString("[ONVIF_64] SetIODetailSetting: Invalid device.\n");
      return false;
    }
    if (setting == nullptr || !OnvifGetRelayOutputs(*record_)) return false;
    const auto* bytes = static_cast<const uint8_t*>(setting);
    const auto* detail = static_cast<const IODetailSetting*>(setting);
    // A copy, so the loop does not depend on the record's list staying unchanged while the
    // requests go out.
    const auto relays = record_->relayOutputs;
    for (size_t i = 0; i < DescribedRelays(relays); ++i) {
      const size_t n = i + 1;
      onvif::SetRelayOutputSettingsRequest request;
      request.token = relays[i].token;
      request.bistable = (detail->bistableMask >> n & 1u) != 0;
      const uint8_t delay = bytes[kDelayByteOffset + n];
      // A bistable relay is sent a delay of 0. For a monostable one, 0 becomes 5 and 12 stays 12.
      request.delaySeconds = request.bistable ? 0 : (delay != 0 ? delay : kDefaultMonostableDelay);
      // The host record carries no idle state: each relay keeps the one it has.
      request.idleOpen = relays[i].idleOpen;
      if (!onvif::SetRelayOutputSettings(record_->context, request))
        platform::DebugPrintf("[ONVIF_64] SetIODetailSetting: Failed to set RelayOutput (Index: %d).\n", index);
    }
    return true;
  } catch (...) {
    return false;
  }
}
