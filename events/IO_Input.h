// The digital-input topic: its Parse does the whole handling (state array, packet, event).
#pragma once

#include <cstdint>
#include <string>

#include "core/host/EventPackets.h"
#include "events/ITopic.h"

struct ONVIF_DEVICE_INDEX;

class IO_Input : public ITopic {
 public:
  bool Parse(PullMessageRequest* request) override;
  void SetEventType(PullMessageRequest*) override {}
  bool Notify(PullMessageRequest*) override { return true; }

  // Input number of an input token (0 when no rule matches).
  static int32_t GetInputNumber(const std::string& token);
  // The packet of the record's input and relay states with the message's UTC time.
  static IOEventData MakeIOEventData(const ONVIF_DEVICE_INDEX& record, uint32_t utcSeconds);

 protected:
  // Which state array a handling writes, how it reads the token's number, and the lines it writes.
  struct Kind {
    const char* triggered;
    const char* active;
    const char* inactive;
    const char* unchanged;  // an "Initialized" state the host already has
    bool output;
    int32_t (*number)(const std::string& token);
  };
  // The shared handling of an input or relay-output message.
  bool HandleState(PullMessageRequest* request, const Kind& kind);
};
