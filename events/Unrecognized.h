// The fallback topic: nothing reaches the host, the handling reports failure.
#pragma once

#include "events/ITopic.h"

class Unrecognized final : public ITopic {
 public:
  bool Parse(PullMessageRequest*) override { return true; }
  void SetEventType(PullMessageRequest*) override {}
  bool Notify(PullMessageRequest* request) override;
};
