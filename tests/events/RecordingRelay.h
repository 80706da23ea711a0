// A relay stand-in for unit tests: keeps a copy of every event record and its packet.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/host/HostCallbacks.h"

struct RecordedEvent {
  tagVR_STA_CALLBACK_INFO info{};
  std::vector<uint8_t> data;
  int64_t user = 0;

  template <class Packet>
  Packet As() const {
    Packet packet{};
    std::memcpy(&packet, data.data(), std::min(sizeof packet, data.size()));
    return packet;
  }
};

class RecordingRelay final : public CVistrelObjectCallback {
 public:
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) override {
    RecordedEvent e;
    e.info = *event;
    const auto* bytes = static_cast<const uint8_t*>(event->data);
    if (bytes != nullptr) e.data.assign(bytes, bytes + event->dataLength);
    e.user = user;
    events.push_back(std::move(e));
  }
  std::vector<RecordedEvent> events;
};
