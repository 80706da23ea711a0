// libFuzzer target: a notification's topic text and its source and pin tokens through the topic
// lookup and the token rules of the channel, input and relay numbers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "events/IO_Input.h"
#include "events/IO_Output.h"
#include "events/PullMessageTopicBase.h"
#include "events/TopicRegistry.h"
#include "tests/support/QuietDebugOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::QuietDebugOutput();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TopicRegistry& registry = GetTopicRegistry();
  if (registry.Find(registry.KeyFor(text)) == nullptr) __builtin_trap();  // every key names its topic
  PullMessageTopicBase::ChannelOfSourceToken(text);
  IO_Input::GetInputNumber(text);
  IO_Output::GetOutputNumber(text);
  return 0;
}
