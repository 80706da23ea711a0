// Pure rules of the image attributes: byte-to-range mapping, orientation codes and the fish-eye
// parameter list.
#include <gtest/gtest.h>

#include <string>

#include "video/IPCamVideo.h"
#include "webapi/CGIAdapter.h"

namespace {

// One byte and the value it must map to on a camera scale of -50 to 50. isSigned chooses the
// byte's own scale: -128 to 127 when true, 0 to 255 when false.
struct RangeCase {
  const char* name;
  int byteValue;
  bool isSigned;
  float expected;
};

class AttributeRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AttributeRange, ByteMapsOntoTheCamerasRangeInFloatingPoint) {
  EXPECT_NEAR(GetParam().expected, IPCamVideo::AttributeToRange(GetParam().byteValue, GetParam().isSigned, -50, 50),
              0.01f);
}

// Worked values: signed 0 lies 128 steps above its minimum, so 128 / 255 * 100 - 50 = 0.196 and
// not exactly 0. Unsigned 1 gives 1 / 255 * 100 - 50 = -49.608. These two rows are the ones that
// integer division would break; the four end points come out whole either way.
INSTANTIATE_TEST_SUITE_P(
    Bytes, AttributeRange,
    ::testing::Values(RangeCase{"SignedMinimum", -128, true, -50}, RangeCase{"SignedMaximum", 127, true, 50},
                      RangeCase{"SignedZeroIsTheMiddle", 0, true, 0.196f}, RangeCase{"UnsignedMinimum", 0, false, -50},
                      RangeCase{"UnsignedMaximum", 255, false, 50}, RangeCase{"UnsignedOne", 1, false, -49.608f}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's orientation index is the same for all makers, while code is the number that one maker
// uses for it.
struct OrientationCase {
  const char* name;
  CGIMaker maker;
  int32_t index;
  int32_t code;
};

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, HostIndexGivesTheMakersCode) {
  EXPECT_EQ(GetParam().code, IPCamVideo::OrientationCode(GetParam().maker, GetParam().index));
}

// Index 3 shows why the maker is needed: it becomes 2 for TVT and Milesight but 57 for Uniview. An
// index outside the list falls back to the code of index 0, which is itself the maker's own: 9
// gives 0 for TVT, and -1 gives 54 for Uniview.
INSTANTIATE_TEST_SUITE_P(Makers, Orientation,
                         ::testing::Values(OrientationCase{"TvtRotate180", CGIMaker::TVT, 3, 2},
                                           OrientationCase{"MilesightRotate180", CGIMaker::Milesight, 3, 2},
                                           OrientationCase{"UniviewRotate180", CGIMaker::Uniview, 3, 57},
                                           OrientationCase{"TvtNormal", CGIMaker::TVT, 0, 0},
                                           OrientationCase{"UniviewNormal", CGIMaker::Uniview, 0, 54},
                                           OrientationCase{"AbilityHorizontal", CGIMaker::Ability, 1, 5},
                                           OrientationCase{"RaySharpLeft90", CGIMaker::RaySharp, 5, 3},
                                           OrientationCase{"UniviewRight90", CGIMaker::Uniview, 4, 58},
                                           OrientationCase{"OutOfRangeIsNormal", CGIMaker::TVT, 9, 0},
                                           OrientationCase{"UniviewNegativeIsNormal", CGIMaker::Uniview, -1, 54}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value of the View line, "Quad", is also part of the keys that hold the lens numbers, so a
// reader needs the view before it can find them. Diameter stands last on purpose of the
// end-of-text test below, and its odd value shows the rounding.
constexpr const char* kList =
    "root.Fisheye.F0.Location=Ceiling\r\n"
    "root.Fisheye.F0.View=Quad\r\n"
    "root.Fisheye.F0.View.Quad.Width=1920\r\n"
    "root.Fisheye.F0.View.Quad.Height=1920\r\n"
    "root.Fisheye.F0.View.Quad.CenterX=960\r\n"
    "root.Fisheye.F0.View.Quad.CenterY=955\r\n"
    "root.Fisheye.F0.View.Quad.Diameter=1801\r\n";

TEST(FishEyeParameters, TheViewsLensIsRead) {
  FishEyeLens lens{};
  ASSERT_TRUE(IPCamVideo::ParseFishEyeParameters(kList, lens));
  EXPECT_EQ(1920, lens.width);
  EXPECT_EQ(1920, lens.height);
  EXPECT_EQ(960, lens.centerX);
  EXPECT_EQ(955, lens.centerY);
  // The reply holds a diameter and the lens a radius, halved in whole numbers: 1801 / 2 = 900.
  EXPECT_EQ(900, lens.radius);
}

// The reply is an owned std::string because several rows are built at run time by editing kList.
struct BrokenCase {
  const char* name;
  std::string reply;
};

class FishEyeBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FishEyeBroken, IsRefusedWithoutReadingPastTheReply) {
  FishEyeLens lens{};
  EXPECT_FALSE(IPCamVideo::ParseFishEyeParameters(GetParam().reply, lens));
}

// Cuts kList from the first match of the key through the end of that line. A key that starts
// inside a line leaves the front part standing: "Quad.Diameter" leaves "root.Fisheye.F0.View." at
// the end of the text. The key must occur in kList, since erase throws std::out_of_range when
// given npos.
std::string Without(const std::string& key) {
  std::string text = kList;
  const size_t at = text.find(key);
  return text.erase(at, text.find('\n', at) + 1 - at);
}

// "=960" first matches CenterX, and "=9x0" has the same length, so only that number changes;
// taking the leading 9 as the value would be wrong. The last three rows put the end of the text,
// another key or a line end where a value is expected.
INSTANTIATE_TEST_SUITE_P(
    Replies, FishEyeBroken,
    ::testing::Values(BrokenCase{"Empty", ""}, BrokenCase{"NoView", Without("root.Fisheye.F0.View=")},
                      BrokenCase{"NoLocation", Without("root.Fisheye.F0.Location")},
                      BrokenCase{"NoDiameter", Without("Quad.Diameter")},
                      BrokenCase{"NotANumber", std::string(kList).replace(std::string(kList).find("=960"), 4, "=9x0")},
                      BrokenCase{"KeyAtTheEndWithoutValue", "root.Fisheye.F0.Location"},
                      BrokenCase{"NextRootRightAfterTheEquals", "root.Fisheye.F0.Location=root.Fisheye.F0.View=root"},
                      BrokenCase{"EmptyView", "root.Fisheye.F0.Location=x\nroot.Fisheye.F0.View=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text now ends with the last digit of 1801. A radius of 900 shows that this digit was read
// too, since 180 would give 90.
TEST(FishEyeParameters, AValueAtTheEndOfTheReplyNeedsNoLineEnd) {
  std::string text = kList;
  text.resize(text.size() - 2);  // the last line without its CRLF
  FishEyeLens lens{};
  ASSERT_TRUE(IPCamVideo::ParseFishEyeParameters(text, lens));
  EXPECT_EQ(900, lens.radius);
}

}  // namespace
