// Netmask texts of the connection interface's network commands.
#include <gtest/gtest.h>

#include "app/IPCamConnection.h"

namespace {

// Prefix 20 fills two bytes and leaves four bits for the third: 128 + 64 + 32 + 16 = 240. 0 and 33
// are the nearest values out of range.
TEST(PrefixToNetmask, WritesLeadingOneBitsAndNothingOutsideOneTo32) {
  EXPECT_EQ("255.255.255.0", PrefixToNetmask(24));
  EXPECT_EQ("128.0.0.0", PrefixToNetmask(1));
  EXPECT_EQ("255.255.255.255", PrefixToNetmask(32));
  EXPECT_EQ("255.255.240.0", PrefixToNetmask(20));
  EXPECT_EQ("", PrefixToNetmask(0));
  EXPECT_EQ("", PrefixToNetmask(33));
}

// Text that is no mask counts as 0 bits.
TEST(NetmaskToPrefix, CountsLeadingOneBits) {
  EXPECT_EQ(24, NetmaskToPrefix("255.255.255.0"));
  EXPECT_EQ(20, NetmaskToPrefix("255.255.240.0"));
  EXPECT_EQ(0, NetmaskToPrefix("not a mask"));
  EXPECT_EQ(32, NetmaskToPrefix("255.255.255.255"));
}

}  // namespace
