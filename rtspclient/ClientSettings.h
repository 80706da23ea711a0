// The options a client keeps between sessions, as the control codes set them.
#pragma once

#include <array>
#include <cstdint>

namespace rtspclient {

struct ClientSettings {
  std::array<uint8_t, 6> mac{};  // camera MAC (code 1); kept for the camera's records
  int32_t strictMode = 0;        // code 9: kept; RTSP parsing is always strict here
  bool mode10 = false;           // code 10: kept, no effect on this client
  bool enableSei = false;        // code 12: kept; SEI units stay in the access units either way
  bool mode15 = false;           // code 15: kept, no effect on this client
  bool udp = false;              // code 17: RTP over UDP (default: interleaved over TCP, firewall-safe)
  bool mode18 = false;           // code 18: kept, no effect on this client
  bool mode19 = false;           // code 19: kept, no effect on this client
};

}  // namespace rtspclient
