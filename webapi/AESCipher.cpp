/*
 * Encrypts whole blocks in CBC mode on top of the block functions of AesCore. The constructor
 * turns the length code into key words and rounds, and EncryptCBC uses these to check the key and
 * size the key schedule. The object holds no key or chaining state between calls.
 */
#include "webapi/AESCipher.h"

#include <array>
#include <stdexcept>
#include <string>

#include "webapi/AesCore.h"

namespace webapi {
namespace {

struct AesVariant {
  std::int32_t nk;  // key words
  std::int32_t nr;  // rounds
};

// Indexed by key length code: AES-128, AES-192, AES-256.
constexpr std::array<AesVariant, 3> kVariants = {{{4, 10}, {6, 12}, {8, 14}}};

}  // namespace

AESCipher::AESCipher(int keyLengthCode) {
  if (keyLengthCode < 0 || std::size_t(keyLengthCode) >= kVariants.size())
    throw std::invalid_argument("AES key length code must be 0, 1 or 2");
  nk_ = kVariants[std::size_t(keyLengthCode)].nk;
  nr_ = kVariants[std::size_t(keyLengthCode)].nr;
}

void AESCipher::CheckLength(std::size_t length) const {
  if (length % blockBytes_ != 0)
    throw std::length_error("Plaintext length must be divisible by " + std::to_string(blockBytes_));
}

std::vector<std::uint8_t> AESCipher::EncryptCBC(std::span<const std::uint8_t> plaintext,
                                                std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t, kIvBytes> iv) const {
  CheckLength(plaintext.size());
  if (key.size() != KeyBytes()) throw std::invalid_argument("AES key has the wrong length");

  std::vector<std::uint8_t> result(plaintext.size());
  // One 16-byte round key for each round plus one for the start: AES-256 needs 4 * 4 * (14 + 1) =
  // 240 bytes.
  std::vector<std::uint8_t> roundKeys(std::size_t(4 * nb_ * (nr_ + 1)));
  aes::ExpandKey(key.data(), key.size(), roundKeys.data());

  std::array<std::uint8_t, aes::kBlockBytes> chain;
  std::copy(iv.begin(), iv.end(), chain.begin());
  for (std::size_t offset = 0; offset < plaintext.size(); offset += blockBytes_) {
    // The chain holds the IV for the first block and the previous cipher block afterwards, so
    // blocks must be processed in order. Empty plaintext skips the loop and gives an empty result.
    for (std::size_t i = 0; i < blockBytes_; ++i) chain[i] ^= plaintext[offset + i];
    aes::EncryptBlock(chain.data(), roundKeys.data(), nr_);
    std::copy(chain.begin(), chain.end(), result.begin() + std::ptrdiff_t(offset));
  }
  return result;
}

}  // namespace webapi
