#include "webapi/AESECB.h"

#include "platform/DebugOutput.h"
#include "webapi/AesCore.h"

namespace webapi {

void AES_Init() {
  // The multiply-by-2 table is built at compile time, so every caller on every thread sees a
  // complete table without rewriting shared memory.
}

std::size_t AES_ExpandKey(std::span<std::uint8_t> keyBuffer, std::size_t keyLength) {
  const std::size_t expanded = aes::ExpandedLength(keyLength);
  if (expanded == 0) {
    platform::OutputDebugString("AES_ExpandKey: Only key lengths of 16, 24 or 32 bytes allowed!\n");
    return 0;
  }
  if (keyBuffer.size() < expanded) return 0;
  aes::ExpandKey(keyBuffer.data(), keyLength, keyBuffer.data());
  return expanded;
}

void AES_Encrypt(std::span<std::uint8_t> data, std::span<const std::uint8_t> expandedKey) {
  const int rounds = aes::RoundsForExpanded(expandedKey.size());
  if (rounds == 0) return;
  for (std::size_t offset = 0; offset + aes::kBlockBytes <= data.size(); offset += aes::kBlockBytes)
    aes::EncryptBlock(data.data() + offset, expandedKey.data(), rounds);
}

}  // namespace webapi
