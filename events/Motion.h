// The motion topic: every topic text with "Motion" in it becomes a motion event of the host.
#pragma once

#include "core/host/EventRecords.h"
#include "events/PullMessageTopicBase.h"

class Motion final : public PullMessageTopicBase {
 public:
  bool Parse(PullMessageRequest* request) override;
  void SetEventType(PullMessageRequest*) override { type_ = EVENT_TYPE_MOTION; }
  bool Notify(PullMessageRequest* request) override;
  void BuildCallbackInfo(int32_t type, int32_t channel, tagVR_STA_CALLBACK_INFO& info) override;

 private:
  MotionEventData motion_{};
  tagVR_STA_CALLBACK_INFO info_{};
};
