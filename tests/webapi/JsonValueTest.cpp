// The jsoncpp helpers the web interfaces and the LAPI share: the compact writer in both spellings of
// text outside ASCII, the two integer readings, the 0.x type tests and parsing that never throws.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "webapi/JsonValue.h"

namespace json = webapi::json;

namespace {

struct WriteCase {
  const char* name;
  const char* input;  // JSON text, parsed first
  json::NonAscii nonAscii;
  std::string expected;
};

class JsonWrite : public testing::TestWithParam<WriteCase> {};

// The input goes through Parse first, so its spacing, comments and member order are gone before
// Write runs, and the expected text shows only what the writer decides.
TEST_P(JsonWrite, CompactTextInByteOrderWithOneLineFeed) {
  Json::Value value;
  ASSERT_TRUE(json::Parse(GetParam().input, value));
  EXPECT_EQ(GetParam().expected, json::Write(value, GetParam().nonAscii));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JsonWrite,
    testing::Values(
        WriteCase{"MembersInByteOrder", R"({"b":1, "a":{"d":[1, 2], "c":"x"}, "B":true})", json::NonAscii::Escaped,
                  "{\"B\":true,\"a\":{\"c\":\"x\",\"d\":[1,2]},\"b\":1}\n"},
        WriteCase{"CommentsAreNotWritten", "{\"a\":1 /* the camera's note */}", json::NonAscii::Escaped, "{\"a\":1}\n"},
        WriteCase{"NonAsciiEscaped", "{\"n\":\"caf\xc3\xa9\"}", json::NonAscii::Escaped, "{\"n\":\"caf\\u00e9\"}\n"},
        WriteCase{"NonAsciiAsIs", "{\"n\":\"caf\xc3\xa9\"}", json::NonAscii::AsIs, "{\"n\":\"caf\xc3\xa9\"}\n"},
        WriteCase{"EmptyObject", "{}", json::NonAscii::AsIs, "{}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte 0xFF occurs nowhere in UTF-8. Escaped has no code point for it and writes U+FFFD, while
// AsIs passes the byte through, so its output is then no valid UTF-8 either.
TEST(JsonWrite, AByteThatIsNoUtf8IsEscapedAsTheReplacementCharacter) {
  const Json::Value value(std::string("a\xff"));
  EXPECT_EQ("\"a\\ufffd\"\n", json::Write(value, json::NonAscii::Escaped));
  EXPECT_EQ("\"a\xff\"\n", json::Write(value, json::NonAscii::AsIs));
}

// The two readings differ when a number is no 32-bit integer: one goes to the nearest limit or
// drops the fraction, the other gives 0.
struct IntCase {
  const char* name;
  Json::Value value;
  std::int32_t clamped;  // Int
  std::int32_t exact;    // Int32OrZero; StoreInt writes it only over an integer of 32 bits
};

class JsonInt : public testing::TestWithParam<IntCase> {};

TEST_P(JsonInt, ClampedAndExactReadings) {
  EXPECT_EQ(GetParam().clamped, json::Int(GetParam().value));
  EXPECT_EQ(GetParam().exact, json::Int32OrZero(GetParam().value));
  // No case has -7 as its exact reading, so finding -7 afterwards proves that StoreInt left the
  // slot alone.
  std::int32_t slot = -7;
  json::StoreInt(GetParam().value, slot);
  // The 0 from Int32OrZero is ambiguous, since it stands for a real zero and for a refusal.
  // StoreInt separates them: "Zero" overwrites the slot with 0, "Text" leaves -7.
  EXPECT_EQ(GetParam().value.isInt() ? GetParam().exact : -7, slot);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// 1 << 40 is 1099511627776, far above the limit 2147483647, so Int gives kMax and Int32OrZero
// gives 0. The real 1.5 is cut to 1 by Int but is no integer for the exact reading. Text, null and
// bool read 0 both ways, even "7" and true.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonInt,
    testing::Values(IntCase{"Integer", Json::Value(7), 7, 7}, IntCase{"Negative", Json::Value(-3), -3, -3},
                    IntCase{"Zero", Json::Value(0), 0, 0}, IntCase{"Real", Json::Value(1.5), 1, 0},
                    IntCase{"Above32Bits", Json::Value(Json::Int64{1} << 40), kMax, 0},
                    IntCase{"Below32Bits", Json::Value(-(Json::Int64{1} << 40)), kMin, 0},
                    IntCase{"Above64Bits", Json::Value(std::numeric_limits<Json::UInt64>::max()), kMax, 0},
                    IntCase{"Text", Json::Value("7"), 0, 0}, IntCase{"Null", Json::Value(), 0, 0},
                    IntCase{"Bool", Json::Value(true), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Null passes both tests, so a true answer does not prove that there is a container with members
// to read.
TEST(JsonTypes, TheOlderMeaningOfObjectAndArrayTakesNull) {
  const Json::Value null;
  const Json::Value object(Json::objectValue);
  const Json::Value array(Json::arrayValue);
  const Json::Value number(5);
  EXPECT_TRUE(json::IsObject0x(null));
  EXPECT_TRUE(json::IsObject0x(object));
  EXPECT_FALSE(json::IsObject0x(array));
  EXPECT_FALSE(json::IsObject0x(number));
  EXPECT_TRUE(json::IsArray0x(null));
  EXPECT_TRUE(json::IsArray0x(array));
  EXPECT_FALSE(json::IsArray0x(object));
  EXPECT_FALSE(json::IsArray0x(number));
}

// A missing member reads as null and therefore counts as success. The value must otherwise be a
// number equal to zero; the text "0" and false are refused although they look like it.
TEST(JsonTypes, StatusCodeZeroOrMissing) {
  EXPECT_TRUE(json::StatusIsZero(Json::Value()));
  EXPECT_TRUE(json::StatusIsZero(Json::Value(0)));
  EXPECT_TRUE(json::StatusIsZero(Json::Value(0.0)));
  EXPECT_FALSE(json::StatusIsZero(Json::Value(3)));
  EXPECT_FALSE(json::StatusIsZero(Json::Value(-1)));
  EXPECT_FALSE(json::StatusIsZero(Json::Value("0")));
  EXPECT_FALSE(json::StatusIsZero(Json::Value(false)));
}

TEST(JsonParse, NoJsonLeavesNullAndAccessorsOfOtherTypesReadNull) {
  // The starting 5 shows that a failed Parse resets its target: a caller that ignores the answer
  // sees null, not an old document.
  Json::Value value(5);
  EXPECT_FALSE(json::Parse("{\"a\":", value));
  EXPECT_TRUE(value.isNull());
  // The leading comment line is accepted. Index 1 picks {"a":2}, and its member "a" gives the 2.
  ASSERT_TRUE(json::Parse("// a commented reply\n[1, {\"a\":2}]", value));
  EXPECT_EQ(2, json::Int(json::Member(json::Index(value, 1), "a")));
  // These three reads have the wrong type or no element: a member of an array, an index one past
  // the end, and an index into the number 1. Null comes back each time, which lets callers chain
  // lookups without checking every step.
  EXPECT_TRUE(json::Member(value, "a").isNull());
  EXPECT_TRUE(json::Index(value, 2).isNull());
  EXPECT_TRUE(json::Index(json::Index(value, 0), 0).isNull());
}

}  // namespace
