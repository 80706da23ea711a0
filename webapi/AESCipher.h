#pragma once
// AES encryption in CBC mode with a key size chosen by a code (Milesight and Ability passwords).

#include <cstdint>
#include <span>
#include <vector>

namespace webapi {

class AESCipher {
 public:
  // Key length codes accepted by the constructor.
  static constexpr int kAes128 = 0;
  static constexpr int kAes192 = 1;
  static constexpr int kAes256 = 2;
  // Bytes of the CBC initialisation vector.
  static constexpr std::size_t kIvBytes = 16;

  // Selects AES-128, -192 or -256 by code; any other code throws std::invalid_argument.
  explicit AESCipher(int keyLengthCode);

  // CBC over whole blocks, no padding; throws std::length_error for a partial block and
  // std::invalid_argument for a key that is not KeyBytes() long.
  std::vector<std::uint8_t> EncryptCBC(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key,
                                       std::span<const std::uint8_t, kIvBytes> iv) const;
  // Throws std::length_error unless length is a multiple of the block bytes.
  void CheckLength(std::size_t length) const;
  // Bytes of the key this variant takes (4 x Nk).
  std::size_t KeyBytes() const { return std::size_t(4) * std::size_t(nk_); }
  // Number of rounds (10, 12 or 14).
  int Rounds() const { return nr_; }

 private:
  std::uint32_t blockBytes_ = 16;  // 4 x Nb
  std::int32_t nb_ = 4;            // columns of the state
  std::int32_t nk_;                // key length in 32-bit words
  std::int32_t nr_;                // rounds
};

}  // namespace webapi
