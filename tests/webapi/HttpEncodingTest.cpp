/*
 * Checks the Base64, hex and percent encodings against fixed tables and, for random bytes, against
 * OpenSSL's EVP_EncodeBlock. The tests share no state, so they can run in any order. Expected
 * texts are exact, which pins padding, letter case and the terminating zero as well as the digits.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "httpauth/HttpEncoding.h"

using namespace webapi;

namespace {

// Both fields are std::string, so a case can hold a zero byte: std::string("\0", 1) is one byte
// long, where a plain literal would end before it.
struct TextCase {
  std::string input;
  std::string expected;
};

}  // namespace

TEST(Base64Encode, MatchesRfc4648Vectors) {
  // RFC 4648 section 10.
  const TextCase cases[] = {{"", ""},
                            {"f", "Zg=="},
                            {"fo", "Zm8="},
                            {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="},
                            {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"},
                            {"abc", "YWJj"},
                            {"ab", "YWI="}};
  for (const TextCase& c : cases) EXPECT_EQ(Base64Encode(c.input), c.expected) << c.input;
}

// A null pointer outranks the length: the 5 is not believed and nothing is read.
TEST(Base64Encode, NullBytesGiveTheEmptyText) { EXPECT_EQ(Base64Encode(nullptr, 5), ""); }

TEST(Base64Encode, CallersAlphabetServesEachSixBitsAndShortAlphabetsGiveNothing) {
  EXPECT_EQ(Base64Encode(std::string_view("admin:"), kBase64StandardAlphabet), "YWRtaW46");
  EXPECT_EQ(Base64Encode(std::string_view("fo"), kBase64StandardAlphabet), "Zm8=");
  // URL-safe alphabet: the two last characters differ, "=" still fills.
  const std::string_view urlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // The bits 11111011 11111111 split into 62, 63 and, filled up with two zero bits, 60, which
  // stand for "-", "_" and "8".
  EXPECT_EQ(Base64Encode(std::string_view("\xfb\xff", 2), urlSafe), "-_8=");
  // The cut alphabet has 63 characters. "abc" would not need the one that was dropped, yet the
  // alphabet is refused for its length alone.
  EXPECT_EQ(Base64Encode(std::string_view("abc"), urlSafe.substr(1)), "");
}

TEST(Base64Encode, AgreesWithOpenSslOnRandomBytes) {
  std::mt19937 random(4648);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t n = 0; n < 200; ++n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = char(byte(random));
    // Four characters for each started group of three bytes, plus the zero that EVP_EncodeBlock
    // appends. For n = 4 that is 4 * 2 + 1 = 9; the call returns 8, so the resize below drops the
    // zero.
    std::string expected(4 * ((n + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), int(n));
    expected.resize(std::size_t(written));
    ASSERT_EQ(Base64Encode(bytes), expected) << n << " bytes";
  }
}

TEST(HexText, BytesToHexWritesLowercaseDigitsAndAZero) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x5c};
  char out[2 * sizeof bytes + 1];
  // With 'x' everywhere, the comparison below can end after eight digits only if BytesToHex wrote
  // the zero itself.
  std::fill(std::begin(out), std::end(out), 'x');
  BytesToHex(bytes, sizeof bytes, out);
  EXPECT_STREQ(out, "000aff5c");
  EXPECT_EQ(BytesToHex(std::span<const std::uint8_t>(bytes)), "000aff5c");
}

TEST(HexText, HexToBytesReadsEitherCaseHighNibbleFirst) {
  std::uint8_t out[2] = {};
  EXPECT_EQ(HexToBytes(out, "0aFF"), 2u);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
}

TEST(HexText, HexToBytesStopsAtTheEndOfTheTextOrTheOutput) {
  std::uint8_t out[4] = {1, 1, 1, 1};
  EXPECT_EQ(HexToBytes(out, "abc"), 1u) << "an odd last digit is not read";
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[1], 1) << "nothing written past the text";
  // Four digits would make two bytes, but the output has room for one, so reading ends after "12".
  std::uint8_t small[1] = {};
  EXPECT_EQ(HexToBytes(small, "1234"), 1u);
  EXPECT_EQ(small[0], 0x12);
}

TEST(UrlEncode, KeepsUnreservedBytesAndPercentEncodesTheRest) {
  // A space becomes %20 and not "+", so a real plus sign has to be encoded too. The hex digits are
  // uppercase, unlike those of BytesToHex.
  const TextCase cases[] = {
      {"AZaz09-_.~", "AZaz09-_.~"},
      {" ", "%20"},
      {"+", "%2B"},
      {"/", "%2F"},
      {"=", "%3D"},
      {"\xE4", "%E4"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {std::string("\0", 1), "%00"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(UrlEncode(c.input), c.expected) << c.input;
}
