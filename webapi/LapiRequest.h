#pragma once
// The request and result record of one LAPI command run: filled by the caller, read and written by the
// command and the LAPI HTTP client during the call only.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ONVIF_DEVICE_INDEX;
struct ConnectInfo;

// The request body and the reply field: 4,095 characters of JSON and the terminating zero.
inline constexpr std::size_t kLapiBodyBytes = 4096;
// Recorded patrols are numbered 0 to 255.
inline constexpr std::size_t kLapiRecordedPatrolFlags = 256;

// One video mode the camera offers, in the camera's order.
struct LapiVideoMode {
  std::int32_t width;
  std::int32_t height;
  std::int32_t frameRate;
};
static_assert(sizeof(LapiVideoMode) == 12);

struct LapiRequest {
  ONVIF_DEVICE_INDEX* device =
      nullptr;                         // the camera's record; null when filled from a host record; no command reads it
  std::int32_t port = 0;               // TCP port of the camera's web interface, written into every URL
  const char* host = nullptr;          // the camera's address, written into every URL
  const char* userName = nullptr;      // for HTTP authentication
  const char* password = nullptr;      // for HTTP authentication; never logged
  std::int32_t commandId = 0;          // selects the command; 0 means none
  void* data = nullptr;                // command argument block, meaning per command
  std::int32_t number = 0;             // channel, patrol number or stream index, per command
  char body[kLapiBodyBytes] = {};      // request body of PUT and POST, NUL-terminated JSON text
  std::uint64_t extra = 0;             // the PTZ action's extra word; no command reads it
  std::int32_t result = 0;             // numeric result of the query commands; callers preset it
  char response[kLapiBodyBytes] = {};  // body of the last reply, zero-filled before each request
  std::uint8_t recordedPatrolFlags[kLapiRecordedPatrolFlags] = {};  // 1: patrol n is a recorded patrol
  std::vector<LapiVideoMode> videoModes;  // the camera's video modes; the capture-mode command reads them

  LapiRequest() = default;
  LapiRequest(const LapiRequest&) = delete;
  LapiRequest& operator=(const LapiRequest&) = delete;
};

// Fills address and credentials from a connect record (pointers into it, which must outlive the
// request) and zero-fills body and response; false for a null record. The device field is kept.
bool InitLapiRequestFromConnectInfo(LapiRequest& request, const ConnectInfo* info);
