// The relay-output topic: the input handling on the relay state array.
#pragma once

#include "events/IO_Input.h"

class IO_Output final : public IO_Input {
 public:
  bool Parse(PullMessageRequest* request) override;
  bool Notify(PullMessageRequest* request) override;

  // Relay number of a relay token (0 when no rule matches).
  static int32_t GetOutputNumber(const std::string& token);
};
