// Common base of the analytics and motion topics: state parsing, the analytics packet, the event
// record and the channel rules. The fields are the working fields of one handling.
#pragma once

#include <cstdint>
#include <string>

#include "core/host/EventPackets.h"
#include "core/host/EventRecords.h"
#include "events/ITopic.h"
#include "onvifclient/OnvifRecords.h"

class PullMessageTopicBase : public ITopic {
 public:
  // clears the time, takes the channel, then the state of the message
  bool Parse(PullMessageRequest* request) override;
  // builds the analytics packet and sends it with the class's type code
  bool Notify(PullMessageRequest* request) override;

  // state 1/0 and value from the first Data item (Data flag required); always true
  virtual bool ParseState(const onvif::NotificationMessage& message);
  // fills the analytics packet from the reply's current time, the type, the state and the value
  virtual void BuildPacket(TopicEventPacket& packet, const PullMessageRequest& request, int32_t type);
  // the event record of the last packet: type, channel in the camera-number word, packet, time
  virtual void BuildCallbackInfo(int32_t type, int32_t channel, tagVR_STA_CALLBACK_INFO& info);
  // channel number from the first Source item (video source token rules), else 0
  virtual int32_t GetChannel(const PullMessageRequest& request);

  // The channel rules on one Source value: the token's number minus 1, or 0 when no rule matches.
  static int32_t ChannelOfSourceToken(const std::string& token);

  int32_t Type() const { return type_; }
  int32_t State() const { return state_; }
  int32_t Value() const { return value_; }
  const TopicEventPacket& Packet() const { return packet_; }

 protected:
  int32_t type_ = 0;
  TopicEventPacket packet_{};
  int32_t state_ = 0;
  int32_t value_ = 0;
  HostSystemTime time_{};
  int32_t channel_ = 0;
};

// The analytics topics: everything is the base's; each class stores its own type code.
class VAOnvifBase : public PullMessageTopicBase {
 public:
  explicit VAOnvifBase(int32_t typeCode) : typeCode_(typeCode) {}
  void SetEventType(PullMessageRequest*) override { type_ = typeCode_; }

 private:
  const int32_t typeCode_;
};
