#include "events/IO_Output.h"

#include "events/TokenRules.h"
#include "platform/DebugOutput.h"

namespace {

using namespace token_rules;

constexpr std::array<TokenRule, 2> kOutputRules = {{
    {"alarmout_", 0, 16, 0, 0},
    {"io_output", 1, 8, 0, 1},
}};

}  // namespace

// The rule table goes first, then three whole-token comparisons on the upper-case token. A result
// of 0 may also be a match at index 0.
int32_t IO_Output::GetOutputNumber(const std::string& token) {
  int32_t number = 0;
  if (MatchRules(kOutputRules, token, number)) return number;
  static const auto kRelayTokens = PinCandidates("RelayToken:%d00");
  static const auto kHundreds = PinCandidates("%d00");
  static const auto kDigits = PinCandidates("%d");
  const std::string upper = Upper(token);
  for (int i = 0; i < kPinCandidates; ++i) {
    if (upper == kRelayTokens[static_cast<size_t>(i)]) {
      platform::DebugPrintf("[ONVIF_64] Find Relay Pin Number %d \n", i);
      return i;
    }
  }
  // Tried before the plain digits, so a token in both lists takes its number from this one.
  for (int j = 0; j < kPinCandidates; ++j) {
    if (upper == kHundreds[static_cast<size_t>(j)]) {
      platform::DebugPrintf("[ONVIF_64] Find2 Relay Pin Number %d \n", j);
      return j;
    }
  }
  for (int k = 0; k < kPinCandidates; ++k) {
    if (upper == kDigits[static_cast<size_t>(k)]) {
      platform::DebugPrintf("[ONVIF_64] Find Relay Pin Number %d \n", k);
      return k;
    }
  }
  return 0;
}

bool IO_Output::Parse(PullMessageRequest* request) {
  static constexpr Kind kOutput{"[ONVIF_64] IO Output Triggered From PullMessage\n",
                                "[ONVIF_64] IO Output Active From PullMessage\n",
                                "[ONVIF_64] IO Output Inactive From PullMessage\n",
                                "[ONVIF_64] IO Output Initialized state already sent\n",
                                true,
                                GetOutputNumber};
  return HandleState(request, kOutput);
}

bool IO_Output::Notify(PullMessageRequest*) {
  platform::OutputDebugString("[ONVIF_64] IO Output Finishing...\n");
  return true;
}
