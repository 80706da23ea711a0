/*
 * Checks the MD5 code in three ways: against published digests, against itself when the input
 * arrives in pieces, and against OpenSSL on random data. The one-call form Md5Of and the sequence
 * MD5Init, MD5Update, MD5Final must agree, and digests are compared as hex text wherever an
 * outside reference is used.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "httpauth/MD5.h"
#include "tests/webapi/TestHex.h"

using namespace webapi;
using webapi_test::ToHex;

namespace {

struct Md5Vector {
  const char* message;
  const char* digest;
};

// RFC 1321 appendix A.5, the reference test suite.
const Md5Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// OpenSSL reports the digest length itself; the array merely has room for its largest digest.
std::string OpenSslMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return ToHex(digest, length);
}

}  // namespace

TEST(Md5, MatchesTheRfc1321TestSuite) {
  for (const Md5Vector& v : kRfc1321Suite) EXPECT_EQ(ToHex(Md5Of(v.message)), v.digest) << '"' << v.message << '"';
}

TEST(Md5, FinalWipesTheWholeContext) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, "abc", 3);
  std::uint8_t digest[kMd5DigestBytes];
  MD5Final(digest, &context);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&context);
  // Every byte of the object is checked, padding included, so clearing the members one by one may
  // not be enough. The digest is compared afterwards to show that the wipe didn't spoil the
  // result.
  for (std::size_t i = 0; i < sizeof context; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
  EXPECT_EQ(ToHex(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  const std::string text(200, 'x');
  // The splits sit on the edges of the 64-byte block. After 55 bytes the 0x80 mark and the 8-byte
  // length still fit (55 + 1 + 8 = 64), after 56 they don't; 0 makes the first update empty.
  for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 199u}) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, text.data(), split);
    MD5Update(&context, text.data() + split, text.size() - split);
    Md5Digest digest;
    MD5Final(digest.data(), &context);
    EXPECT_EQ(digest, Md5Of(text)) << "split at " << split;
  }
}

TEST(Md5, AgreesWithOpenSslOnRandomInputs) {
  constexpr int kInputs = 1000;
  constexpr std::size_t kMaxLength = 300;  // several blocks and every padding position
  // The fixed seed makes a failing input come up again at the same index on the same library.
  std::mt19937 random(1321);
  std::uniform_int_distribution<std::size_t> length(0, kMaxLength);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < kInputs; ++i) {
    std::string input(length(random), '\0');
    // Zero bytes can occur anywhere, so the hash has to go by the string's size and not stop at a
    // zero.
    for (char& c : input) c = char(byte(random));
    ASSERT_EQ(ToHex(Md5Of(input)), OpenSslMd5(input)) << "input " << i << " of " << input.size() << " bytes";
  }
}
