#pragma once
// The FIPS-197 key expansion and block cipher shared by AESCipher (CBC) and the AES_ functions (ECB).

#include <cstddef>
#include <cstdint>

namespace webapi::aes {

// Bytes of one AES block (4 x Nb).
inline constexpr std::size_t kBlockBytes = 16;
// Columns of the AES state.
inline constexpr int kNb = 4;
// Largest expanded key (AES-256: 15 round keys of 16 bytes).
inline constexpr std::size_t kMaxExpandedBytes = 240;

// Expanded length for a key of keyBytes (16, 24 or 32), 0 for any other length.
std::size_t ExpandedLength(std::size_t keyBytes);
// Rounds for an expanded key of expandedBytes (176, 208 or 240), 0 for any other length.
int RoundsForExpanded(std::size_t expandedBytes);
// Expands the key into out (ExpandedLength(keyBytes) bytes); key and out may be the same buffer.
void ExpandKey(const std::uint8_t* key, std::size_t keyBytes, std::uint8_t* out);
// Encrypts one 16-byte block in place with rounds + 1 round keys.
void EncryptBlock(std::uint8_t block[kBlockBytes], const std::uint8_t* roundKeys, int rounds);

}  // namespace webapi::aes
