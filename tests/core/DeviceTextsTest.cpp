/*
 * Checks the conversions between a camera's text forms and the values the program works with:
 * hardware addresses, time zones, firmware numbers, maker tags, fixed-size fields and the login
 * part of stream addresses. Each test feeds literal input to free functions and compares the
 * answers, so the tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"

namespace {

TEST(ParseMacAddress, AcceptsTheThreeSpellingsOfOneAddress) {
  const uint8_t expected[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  for (const char* text : {"00:1A:2B:3C:4D:5E", "00-1a-2b-3c-4d-5e", "001A2B3C4D5E"}) {
    uint8_t mac[6] = {};
    ASSERT_TRUE(ParseMacAddress(mac, text)) << text;
    EXPECT_EQ(0, memcmp(mac, expected, 6)) << text;
  }
}

TEST(ParseMacAddress, RefusesShortTextsAndLeavesTheOutputAlone) {
  for (const char* text : {"00:1A:2B", "00-1a", "001A2B3C4D", "", "zz:zz:zz:zz:zz:zz"}) {
    // The nines are a sentinel: a parser that stored bytes before it found the text unusable would
    // change mac[0].
    uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(ParseMacAddress(mac, text)) << text;
    EXPECT_EQ(9, mac[0]) << text;
  }
}

TEST(CameraTimeZoneText, FollowsTheBrandStyleAndSign) {
  struct Case {
    const char* brand;
    int offset;
    const char* expected;
  };
  // The UTC style keeps sign and minutes. The CST style follows POSIX, where west is positive, so
  // the sign flips and the half hour is dropped: 330 gives CST-5CDT.
  const Case cases[] = {
      {"tarnovale_8", 0, "UTC-00:00:00"},
      {"TARNOVALE_8", -330, "UTC-05:30:00"},
      {"milesight", 330, "UTC+05:30:00"},
      {"tarnovale_7", 60, "UTC+01:00:00"},
      {"acme", 0, "CST0CDT"},
      {"acme", -330, "CST5CDT"},
      {"acme", 330, "CST-5CDT"},
      {"tarnovale_2", 480, "CST-8CDT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, CameraTimeZoneText(c.brand, c.offset)) << c.brand << " " << c.offset;
  EXPECT_EQ("GMT-05:00", RetryTimeZoneText(-330));
  EXPECT_EQ("GMT+05:00", RetryTimeZoneText(330));
  EXPECT_EQ("GMT+00:00", RetryTimeZoneText(0));
}

TEST(FirmwareNumber, RemovesDotsAndReadsFourFields) {
  // Without dots the fields are 102, 2023, 5 and 10: 102 * 1000000 + (2023 - 2000) * 10000 + 5 *
  // 100 + 10.
  EXPECT_EQ(102230510, FirmwareNumber("V1.0.2_2023_05_10"));
  // Without a leading V no field is read, which leaves (0 - 2000) * 10000.
  EXPECT_EQ(-20000000, FirmwareNumber("5.2.1"));
  EXPECT_EQ(-20000000, FirmwareNumber(""));
  // Large fields wrap to 32 bits instead of overflowing.
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(int64_t{2147483647} * 1000000 - 20000000)),
            FirmwareNumber("V2147483647"));
}

TEST(BrandTags, MapsOemTagsToMakersWithoutRegardToCase) {
  EXPECT_TRUE(IsBrand("TARNOVALE_8", "ability"));
  EXPECT_TRUE(IsBrand("tarnovale_10", "TVT"));
  EXPECT_FALSE(IsBrand("tarnovale_11", "tvt"));
  // The first argument is looked up as a tag, so a maker's own name does not match itself.
  EXPECT_FALSE(IsBrand("ability", "ability"));
  EXPECT_EQ(7u, GetBrandVendorTable().size());
}

TEST(FixedFields, CopyIsBoundedAndTerminated) {
  char field[8];
  // The field size wins over the limit of 31: seven characters and the terminator fill the eight
  // bytes.
  CopyFixedText(field, sizeof field, "0123456789", 31);
  EXPECT_EQ("0123456", std::string(field));
  CopyFixedText(field, sizeof field, "0123456789", 3);
  EXPECT_EQ("012", std::string(field));
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ("abcd", FixedFieldText(unterminated, sizeof unterminated));
  // The lowest byte is printed first.
  EXPECT_EQ("1.0.0.127", FormatIPv4(0x7F000001));
  EXPECT_EQ("127.0.0.1", FormatIPv4(0x0100007F));
}

}  // namespace

namespace {

TEST(RedactUserInfo, HidesCredentialsOfStreamUris) {
  // The login ends at the last @ before the path, so an @ inside the password does not leave its
  // tail visible.
  EXPECT_EQ("rtsp://***@10.0.0.5:554/live", RedactUserInfo("rtsp://admin:pa@ss@10.0.0.5:554/live"));
  EXPECT_EQ("rtsp://10.0.0.5/live?a=b@c", RedactUserInfo("rtsp://10.0.0.5/live?a=b@c"));
  EXPECT_EQ("not a uri", RedactUserInfo("not a uri"));
}

}  // namespace
