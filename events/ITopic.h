// One event topic: turns a notification message into a host event. Topic objects are shared by
// every camera's pull thread and keep working fields during a handling, so Handle holds the
// object's own mutex for the whole handling.
#pragma once

#include <mutex>

struct PullMessageRequest;

class ITopic {
 public:
  virtual ~ITopic() = default;
  // Parse; when it succeeds SetEventType, then the result of Notify; one handling at a time
  bool Handle(PullMessageRequest* request);
  // reads the message of the request into the working fields
  virtual bool Parse(PullMessageRequest* request) = 0;
  // stores the class's event type code
  virtual void SetEventType(PullMessageRequest* request) = 0;
  // builds the event and sends it through the relay
  virtual bool Notify(PullMessageRequest* request) = 0;

 private:
  std::mutex handling_;
};
