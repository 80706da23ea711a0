/*
 * Computes MD5 over a message that may arrive in pieces. The calls go MD5Init, any number of
 * MD5Update, then MD5Final; Md5Of does all three for one text. MD5Update cuts the input into
 * 64-byte blocks for MD5Transform and keeps the rest in the context's buffer. How full that buffer
 * is follows from the bit count, so count and buffer must change together.
 */
#include "httpauth/MD5.h"

#include <cstring>

namespace webapi {
namespace {

// RFC 1321 section 3.3: the initial chaining words.
constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step left-rotation amounts, four per round (RFC 1321 section 3.4).
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 * abs(sin(i + 1))) (RFC 1321 section 3.4).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Offset of the length field inside the last padded block.
constexpr std::size_t kLengthOffset = 56;
// First padding byte: a single one bit.
constexpr std::uint8_t kPadMarker = 0x80;

// n must lie in 1 to 31, since a shift by 32 is undefined; the amounts in kShift run from 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Builds the word byte by byte, so the result does not depend on the host's byte order or on the
// alignment of p.
std::uint32_t LoadLittle(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void StoreLittle(std::uint32_t v, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

void MD5Init(MD5Context* context) {
  std::memcpy(context->state, kInitialState, sizeof kInitialState);
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5Transform(MD5Context* context, const std::uint8_t block[kMd5BlockBytes]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
  std::uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        // Each round reads all 16 words in its own order: step 16 takes word 1, step 17 takes word
        // 86 % 16 = 6.
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    const std::uint32_t rotated = RotateLeft(a + f + x[k] + kSine[i], kShift[round][i % 4]);
    // The four words change roles after each step, so one loop body serves all 64 steps. b must
    // move to c before it takes the new value.
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  // The block's result is added to the earlier state, not stored over it; this chains each block
  // to all those before it.
  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
}

void MD5Update(MD5Context* context, const void* bytes, std::size_t length) {
  if (length == 0) return;
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  // The count is in bits, so the shift gives bytes. The low word is enough, because only the
  // remainder by 64 matters.
  std::size_t index = (context->count[0] >> 3) % kMd5BlockBytes;
  // Adding in 64 bits carries from the low word into the high one.
  const std::uint64_t bits =
      (std::uint64_t(context->count[1]) << 32 | context->count[0]) + (std::uint64_t(length) << 3);
  context->count[0] = std::uint32_t(bits);
  context->count[1] = std::uint32_t(bits >> 32);

  std::size_t done = 0;
  const std::size_t room = kMd5BlockBytes - index;
  // With 60 bytes held and 70 arriving, 4 complete the buffer, 64 are processed straight from the
  // input and the last 2 start the buffer anew.
  if (length >= room) {
    std::memcpy(context->buffer + index, input, room);
    MD5Transform(context, context->buffer);
    for (done = room; done + kMd5BlockBytes <= length; done += kMd5BlockBytes) MD5Transform(context, input + done);
    index = 0;
  }
  // When no block was filled, done is 0 and index unchanged, so the input joins the bytes already
  // held.
  if (length > done) std::memcpy(context->buffer + index, input + done, length - done);
}

void MD5Final(std::uint8_t digest[kMd5DigestBytes], MD5Context* context) {
  std::uint8_t lengthBytes[8];
  // The length is saved before padding, because MD5Update counts the padding bytes too.
  StoreLittle(context->count[0], lengthBytes);
  StoreLittle(context->count[1], lengthBytes + 4);

  const std::size_t index = (context->count[0] >> 3) % kMd5BlockBytes;
  // Padding ends at offset 56, leaving 8 bytes for the length: 3 bytes held take 53, 56 held take
  // 64. It is at least 1 and at most 64, which the padding array can hold.
  const std::size_t padLength = index < kLengthOffset ? kLengthOffset - index : kMd5BlockBytes + kLengthOffset - index;
  std::uint8_t padding[kMd5BlockBytes] = {kPadMarker};
  MD5Update(context, padding, padLength);
  MD5Update(context, lengthBytes, sizeof lengthBytes);

  for (int i = 0; i < 4; ++i) StoreLittle(context->state[i], digest + 4 * i);
  // The chaining words are zero from here on, so the context needs MD5Init before another message.
  std::memset(context, 0, sizeof *context);
}

Md5Digest Md5Of(std::string_view bytes) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, bytes.data(), bytes.size());
  Md5Digest digest;
  MD5Final(digest.data(), &context);
  return digest;
}

}  // namespace webapi
