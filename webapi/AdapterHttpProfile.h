#pragma once
// What sets the six camera-maker adapters' HTTP requests apart: one table entry per maker.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace webapi {

// The camera makers whose adapters send requests through AdapterHttpClient.
enum class AdapterKind { TVT, Lilin, Milesight, RaySharp, Uniview, Ability };

// One group of header lines of a request, in the order a profile lists them.
enum class HeaderStep {
  Fixed,          // the profile's fixed lines, each only when the request does not carry that header yet
  Extra,          // the caller's extra header text
  Extra2,         // the caller's second extra header text (Uniview)
  Basic,          // Basic authorization when user name and password are both non-empty
  ContentLength,  // "Content-Length:<n>" when a body is sent; a Digest answer goes right before it
};

// How a 401 reply is answered.
enum class DigestPolicy {
  None,           // the 401 is the answer: false
  BodyOnlyOn200,  // one Digest answer; a non-200 answer to it reads neither body nor headers
  BodyWhatever,   // one Digest answer; its reply's body and headers are read whatever the status
};

// Most fixed lines any profile sends.
inline constexpr std::size_t kMaxFixedLines = 5;
// Most header steps any profile takes.
inline constexpr std::size_t kMaxHeaderSteps = 5;

struct AdapterHttpProfile {
  AdapterKind kind;
  std::string_view agentName;                               // user agent of the adapter's session
  std::array<std::string_view, kMaxFixedLines> fixedLines;  // empty entries are unused
  std::array<HeaderStep, kMaxHeaderSteps> steps;            // header groups in order
  std::size_t stepCount;                                    // used entries of steps
  DigestPolicy digest;                                      // answer to status 401
  bool headersOnEveryStatus;  // reply headers handed back for any status, not only for 200

  // The used header steps.
  std::span<const HeaderStep> Steps() const { return {steps.data(), stepCount}; }
};

// The profile of a camera maker's adapter.
const AdapterHttpProfile& ProfileOf(AdapterKind kind);

}  // namespace webapi
