// The pull-point loop as the pull thread sees it.
#pragma once

struct PullMessageRequest;

class IPullMessageCtrl {
 public:
  virtual ~IPullMessageCtrl() = default;
  // runs one camera's subscription until the stop event; false when no subscription could be made
  virtual bool Pull(PullMessageRequest* request) = 0;
};
