#pragma once
// AES in ECB mode as plain functions over caller buffers (TVT password encryption).

#include <cstdint>
#include <span>

namespace webapi {

// Readies the multiply-by-2 table; callers call it before each use (the table is constant, so it is cheap).
void AES_Init();
// Expands the key held at the start of keyBuffer in place; returns 176, 208 or 240, or 0 (with a
// diagnostic line, buffer unchanged) when keyLength is not 16, 24 or 32 or the buffer lacks room.
std::size_t AES_ExpandKey(std::span<std::uint8_t> keyBuffer, std::size_t keyLength);
// Encrypts every whole 16-byte block of data in place; a trailing partial block stays as it is.
// Does nothing when the expanded key is not 176, 208 or 240 bytes long.
void AES_Encrypt(std::span<std::uint8_t> data, std::span<const std::uint8_t> expandedKey);

// Stateless holder through which the TVT adapter calls the three functions.
class AESECB {
 public:
  // See AES_Init.
  void Init() const { AES_Init(); }
  // See AES_ExpandKey.
  std::size_t ExpandKey(std::span<std::uint8_t> keyBuffer, std::size_t keyLength) const {
    return AES_ExpandKey(keyBuffer, keyLength);
  }
  // See AES_Encrypt.
  void Encrypt(std::span<std::uint8_t> data, std::span<const std::uint8_t> expandedKey) const {
    AES_Encrypt(data, expandedKey);
  }
};

}  // namespace webapi
