#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "tests/webapi/TestHex.h"
#include "webapi/AESCipher.h"
#include "webapi/AESECB.h"

using namespace webapi;
using webapi_test::FromHex;
using webapi_test::ToHex;

namespace {

const std::array<std::uint8_t, 16> kZeroIv{};

struct BlockVector {
  int code;  // AESCipher key length code
  const char* key;
  const char* plaintext;
  const char* ciphertext;
};

// FIPS-197 appendix C.1 to C.3 (example vectors for the three key sizes).
const BlockVector kFips197AppendixC[] = {
    {AESCipher::kAes128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {AESCipher::kAes192, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {AESCipher::kAes256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

struct ExpansionVector {
  const char* key;
  std::size_t expandedBytes;
  const char* lastRoundKey;  // the final four words w[4(Nr+1)-4 .. 4(Nr+1)-1]
};

// FIPS-197 appendix A.1 to A.3 (key expansion examples).
const ExpansionVector kFips197AppendixA[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", 176, "d014f9a8c9ee2589e13f0cc8b6630ca6"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 208, "e98ba06f448c773c8ecc720401002202"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 240, "fe4890d1e6188d0b046df344706c631e"},
};

// NIST SP 800-38A appendix F.2: the four plaintext blocks common to all CBC examples.
constexpr const char* kSp80038aPlaintext =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
constexpr const char* kSp80038aIv = "000102030405060708090a0b0c0d0e0f";

// NIST SP 800-38A F.2.1, F.2.3 and F.2.5 (CBC-AES128/192/256 encryption).
const BlockVector kSp80038aCbc[] = {
    {AESCipher::kAes128, "2b7e151628aed2a6abf7158809cf4f3c", kSp80038aPlaintext,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {AESCipher::kAes192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", kSp80038aPlaintext,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {AESCipher::kAes256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", kSp80038aPlaintext,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

const EVP_CIPHER* OpenSslCipher(std::size_t keyBytes, bool cbc) {
  switch (keyBytes) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    default: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  }
}

std::vector<std::uint8_t> OpenSslEncrypt(const std::vector<std::uint8_t>& plain, const std::vector<std::uint8_t>& key,
                                         const std::uint8_t* iv, bool cbc) {
  std::vector<std::uint8_t> out(plain.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, OpenSslCipher(key.size(), cbc), nullptr, key.data(), iv);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int written = 0;
  int tail = 0;
  EVP_EncryptUpdate(ctx, out.data(), &written, plain.data(), int(plain.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + written, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(std::size_t(written + tail));
  return out;
}

std::vector<std::uint8_t> Random(std::mt19937& random, std::size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = std::uint8_t(byte(random));
  return bytes;
}

}  // namespace

TEST(AesCipher, SingleBlockWithZeroIvMatchesFips197AppendixC) {
  for (const BlockVector& v : kFips197AppendixC) {
    const AESCipher cipher(v.code);
    EXPECT_EQ(ToHex(cipher.EncryptCBC(FromHex(v.plaintext), FromHex(v.key), kZeroIv)), v.ciphertext)
        << "code " << v.code;
  }
}

TEST(AesCipher, CbcMatchesSp80038aExamples) {
  const std::vector<std::uint8_t> iv = FromHex(kSp80038aIv);
  for (const BlockVector& v : kSp80038aCbc) {
    const AESCipher cipher(v.code);
    EXPECT_EQ(ToHex(cipher.EncryptCBC(FromHex(v.plaintext), FromHex(v.key),
                                      std::span<const std::uint8_t, 16>(iv.data(), 16))),
              v.ciphertext)
        << "code " << v.code;
  }
}

TEST(AesCipher, RefusesAPartialBlockWithTheLengthError) {
  const AESCipher cipher(AESCipher::kAes256);
  const std::vector<std::uint8_t> key(32), plain(20);
  try {
    cipher.EncryptCBC(plain, key, kZeroIv);
    FAIL() << "no length error";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "Plaintext length must be divisible by 16");
  }
}

TEST(AesCipher, ChainsTheSecondBlockOnTheFirst) {
  const AESCipher cipher(AESCipher::kAes256);
  const std::vector<std::uint8_t> key = FromHex(kFips197AppendixC[2].key);
  std::vector<std::uint8_t> plain(32, 0x5A);
  const std::vector<std::uint8_t> twice = cipher.EncryptCBC(plain, key, kZeroIv);
  ASSERT_EQ(twice.size(), 32u);
  // Equal plaintext blocks give different ciphertext blocks only through the chaining.
  EXPECT_NE(std::vector<std::uint8_t>(twice.begin(), twice.begin() + 16),
            std::vector<std::uint8_t>(twice.begin() + 16, twice.end()));
  const std::vector<std::uint8_t> first(twice.begin(), twice.begin() + 16);
  std::vector<std::uint8_t> second(16);
  for (int i = 0; i < 16; ++i) second[std::size_t(i)] = plain[std::size_t(i)];
  EXPECT_EQ(cipher.EncryptCBC(second, key, std::span<const std::uint8_t, 16>(first.data(), 16)),
            std::vector<std::uint8_t>(twice.begin() + 16, twice.end()));
}

TEST(AesCipher, RejectsUnknownKeyCodesAndWrongKeyLengths) {
  EXPECT_THROW(AESCipher(3), std::invalid_argument);
  EXPECT_THROW(AESCipher(-1), std::invalid_argument);
  const AESCipher cipher(AESCipher::kAes128);
  EXPECT_THROW(cipher.EncryptCBC(std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(32), kZeroIv),
               std::invalid_argument);
}

TEST(AesEcb, ExpandKeyInPlaceMatchesFips197AppendixA) {
  for (const ExpansionVector& v : kFips197AppendixA) {
    std::vector<std::uint8_t> buffer = FromHex(v.key);
    const std::vector<std::uint8_t> key = buffer;
    buffer.resize(240);
    AES_Init();
    ASSERT_EQ(AES_ExpandKey(buffer, key.size()), v.expandedBytes);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), buffer.begin())) << "the key stays at the start";
    EXPECT_EQ(ToHex(buffer.data() + v.expandedBytes - 16, 16), v.lastRoundKey) << v.key;
  }
}

TEST(AesEcb, EncryptsWholeBlocksAndLeavesAPartialTailUnchanged) {
  const BlockVector& v = kFips197AppendixC[0];
  std::vector<std::uint8_t> expanded = FromHex(v.key);
  expanded.resize(240);
  AES_Init();
  const std::size_t length = AES_ExpandKey(expanded, 16);
  expanded.resize(length);
  std::vector<std::uint8_t> data = FromHex(v.plaintext);
  const std::vector<std::uint8_t> tail = {0xDE, 0xAD, 0xBE, 0xEF};
  data.insert(data.end(), tail.begin(), tail.end());
  AES_Encrypt(data, expanded);
  EXPECT_EQ(ToHex(data.data(), 16), v.ciphertext);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), data.begin() + 16));
}

TEST(AesEcb, ExpandKeyRefusesOtherKeyLengthsWithItsMessage) {
  platform::ScopedDebugCapture capture;
  std::vector<std::uint8_t> buffer(240, 3);
  EXPECT_EQ(AES_ExpandKey(buffer, 20), 0u);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(240, 3));
  EXPECT_TRUE(capture.Contains("AES_ExpandKey: Only key lengths of 16, 24 or 32 bytes allowed!"));
}

TEST(AesEcb, ExpandKeyRefusesABufferWithoutRoom) {
  std::vector<std::uint8_t> buffer(100, 7);
  EXPECT_EQ(AES_ExpandKey(buffer, 16), 0u);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(100, 7));
}

TEST(Aes, BothFormsAgreeWithOpenSslOnRandomInputs) {
  constexpr int kInputs = 1000;
  constexpr std::size_t kMaxBlocks = 6;
  constexpr std::size_t kKeySizes[] = {16, 24, 32};
  std::mt19937 random(197);
  std::uniform_int_distribution<int> pick(0, 2);
  std::uniform_int_distribution<std::size_t> blocks(1, kMaxBlocks);
  for (int i = 0; i < kInputs; ++i) {
    const int code = pick(random);
    const std::vector<std::uint8_t> key = Random(random, kKeySizes[code]);
    const std::vector<std::uint8_t> plain = Random(random, 16 * blocks(random));
    const std::vector<std::uint8_t> iv = Random(random, 16);

    const AESCipher cipher(code);
    ASSERT_EQ(cipher.EncryptCBC(plain, key, std::span<const std::uint8_t, 16>(iv.data(), 16)),
              OpenSslEncrypt(plain, key, iv.data(), true))
        << "CBC input " << i;

    std::vector<std::uint8_t> expanded = key;
    expanded.resize(240);
    expanded.resize(AES_ExpandKey(expanded, key.size()));
    std::vector<std::uint8_t> data = plain;
    AES_Encrypt(data, expanded);
    ASSERT_EQ(data, OpenSslEncrypt(plain, key, nullptr, false)) << "ECB input " << i;
  }
}
