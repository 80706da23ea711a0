// Limits and choices of the ONVIF client library, each with the reason for its value.
#pragma once

#include <cstddef>

namespace onvif {

// A request waits at most this long for its reply (connecting included).
inline constexpr long kRequestTimeoutMs = 10000;
// A firmware upload may take this long.
inline constexpr long kFirmwareUploadTimeoutMs = 60000;
// An Unsubscribe waits this long for its reply, not the whole request bound: disconnect and unload
// wait for it, and a camera that does not answer ends the subscription itself at its termination
// time. Cameras answer it within milliseconds; the margin covers a Digest challenge's second pass.
inline constexpr long kUnsubscribeTimeoutMs = 3000;
// Largest firmware image read for an upload; camera images are tens of MiB.
inline constexpr std::size_t kMaxFirmwareBytes = 512u * 1024 * 1024;
// Longest UploadDelay honoured before a firmware upload; cameras ask for a few seconds at most.
inline constexpr long kMaxUploadDelayMs = 10000;
// PullMessages holds the request up to its Timeout; the reply may come this much later.
inline constexpr long kPullMessagesMarginMs = 5000;
// Largest reply body accepted; camera replies are a few hundred KiB at most, more is refused (kErrParse).
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;
// Longest single wait of a transfer loop; cancels and curl's own timers wake it earlier.
inline constexpr int kTransferWaitSliceMs = 1000;
// Authorization refusals tolerated within one operation; the next one ends it with kErrRefused.
inline constexpr int kMaxAuthRefusals = 3;
// Whether HTTPS verifies the camera's certificate is a platform setting (off by default: cameras
// serve self-signed certificates); credentials never go in the clear over it either way (Digest or
// a WS-Security digest; Basic only when the camera itself asks for it).
// TCP port of the event-notification receiver.
inline constexpr int kNotificationPort = 30100;

}  // namespace onvif
