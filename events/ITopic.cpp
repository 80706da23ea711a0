/*
 * Runs a topic's three steps in order, stopping if Parse fails.
 */
#include "events/ITopic.h"

bool ITopic::Handle(PullMessageRequest* request) {
  std::lock_guard lock(handling_);
  if (!Parse(request)) return false;
  SetEventType(request);
  return Notify(request);
}
