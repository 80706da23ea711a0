/*
 * Logs the topic of a message that matched no other key, and returns false to its caller.
 */
#include "events/Unrecognized.h"

#include "events/PullMessageRequest.h"
#include "platform/DebugOutput.h"

bool Unrecognized::Notify(PullMessageRequest* request) {
  platform::DebugPrintf("[ONVIF_64] PullMessage: %s Unrecognized.\n",
                        request->message != nullptr ? request->message->topic.c_str() : "");
  return false;
}
