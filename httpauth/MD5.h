#pragma once
// MD5 message digest (RFC 1321) for the HTTP Digest answers and the TVT activation request.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace webapi {

// Bytes of an MD5 digest.
inline constexpr std::size_t kMd5DigestBytes = 16;
// MD5 works on blocks of 512 bits.
inline constexpr std::size_t kMd5BlockBytes = 64;

using Md5Digest = std::array<std::uint8_t, kMd5DigestBytes>;

// Running state of one digest, laid out as the RFC 1321 reference context.
struct MD5Context {
  std::uint32_t state[4];               // chaining words A, B, C, D
  std::uint32_t count[2];               // message length in bits, low word first
  std::uint8_t buffer[kMd5BlockBytes];  // input not yet processed
};
static_assert(sizeof(MD5Context) == 88, "MD5 context keeps the reference layout");
static_assert(offsetof(MD5Context, count) == 16 && offsetof(MD5Context, buffer) == 24);

// Sets the initial chaining values and a zero bit count.
void MD5Init(MD5Context* context);
// Absorbs length bytes, running MD5Transform over every full block.
void MD5Update(MD5Context* context, const void* bytes, std::size_t length);
// Pads, writes the 16-byte digest and wipes the whole context.
void MD5Final(std::uint8_t digest[kMd5DigestBytes], MD5Context* context);
// The RFC 1321 block function over one 64-byte block.
void MD5Transform(MD5Context* context, const std::uint8_t block[kMd5BlockBytes]);

// One-call digest of a byte text.
Md5Digest Md5Of(std::string_view bytes);

}  // namespace webapi
