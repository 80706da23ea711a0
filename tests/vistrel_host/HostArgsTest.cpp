// The harness's option readers: numbers in decimal or 0x-hexadecimal (a leading zero is still
// decimal), lists, fallbacks, and the connect record built from the options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/vistrel-host/HostArgs.h"

// Feeds hand-made option maps to the readers and compares what comes back, first for single
// numbers and lists, then for a whole ConnectInfo built with and without options.
TEST(HostArgs, WholeNumbersAreDecimalOrHexadecimalAfter0x) {
  const HostArgs args = {{"a", "42"}, {"b", "0x1F"},       {"c", "010"},
                         {"d", "-3"}, {"e", "0xFFFFFFFF"}, {"l", "1,0x10,07"}};
  EXPECT_EQ(42, IntArg(args, "a", 0));
  EXPECT_EQ(31, IntArg(args, "b", 0));
  EXPECT_EQ(10, IntArg(args, "c", 0));
  EXPECT_EQ(-3, IntArg(args, "d", 0));
  // Compared as 32 unsigned bits, since 0xFFFFFFFF is more than a signed int can hold.
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(IntArg(args, "e", 0)));
  EXPECT_EQ(7, IntArg(args, "missing", 7));
  EXPECT_EQ((std::vector<long>{1, 16, 7}), ListArg(args, "l"));
  EXPECT_TRUE(ListArg(args, "missing").empty());
}

TEST(HostArgs, TheConnectRecordTakesItsOptionsAndTheirDefaults) {
  std::string token;
  const ConnectInfo plain = MakeConnectInfo({}, token);
  EXPECT_STREQ("127.0.0.1", plain.host);
  EXPECT_EQ(80, plain.onvifPort);
  EXPECT_EQ(80, plain.webPort);
  EXPECT_EQ(1u, plain.cameraNumber);
  EXPECT_STREQ("admin", plain.user);
  // Without the option the pointer is null, not an empty string.
  EXPECT_EQ(nullptr, plain.stream.profileToken);

  const HostArgs args = {{"host", std::string(400, 'h')},
                         {"port", "8080"},
                         {"profile-token", "prof_2"},
                         {"profile-index", "1"},
                         {"timeout", "5"}};
  const ConnectInfo info = MakeConnectInfo(args, token);
  // strnlen stops at the end of the array, so a lost terminator would give the full size and fail
  // here instead of reading on.
  EXPECT_EQ(sizeof info.host - 1, strnlen(info.host, sizeof info.host));  // cut, still terminated
  EXPECT_EQ(8080, info.onvifPort);
  EXPECT_EQ(1, info.stream.profileIndex);
  EXPECT_EQ(5, info.timeoutSeconds);
  EXPECT_STREQ("prof_2", info.stream.profileToken);
}
