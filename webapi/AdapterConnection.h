#pragma once
// The connection fields every camera-maker adapter starts with, and the common way of setting them.

#include <cstdint>
#include <string>

namespace webapi {

// Camera web port when none is given.
inline constexpr std::int32_t kDefaultWebPort = 80;

struct AdapterConnection {
  std::string host = "127.0.0.1";       // camera address as the host gave it
  std::int32_t port = kDefaultWebPort;  // camera web port
  std::string user;                     // user name for the camera's web interface
  std::string password;                 // password for the camera's web interface

  // Stores the four fields as given.
  void SetConnection(std::string newHost, std::int32_t newPort, std::string newUser, std::string newPassword) {
    host = std::move(newHost);
    port = newPort;
    user = std::move(newUser);
    password = std::move(newPassword);
  }
};

}  // namespace webapi
