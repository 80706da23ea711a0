#include <gtest/gtest.h>

#include "webapi/AspectRatio.h"

TEST(AspectRatioTag, NamesTheRatioByTheFirstMatchingRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"1920x1080", "16_9"}, {"640x480", "4_3"}, {"2592x1944", "4_3"},   {"1280x1024", "5_4"}, {"1080x1080", "1_1"},
      {"704x576", "16_9"},   {"720x480", "3_2"}, {"2000x1900", "20_19"}, {"0x0", ""},          {"abc", ""},
      {"1920x", ""},         {"1920", ""},       {"0x1080", ""},         {"1920x0", ""},
  };
  for (const auto& [size, tag] : cases) EXPECT_EQ(webapi::AspectRatioTag(size), tag) << size;
}
