// Where RTSP_Loader looks for the library, for plug-in folders of every shape.
#include <gtest/gtest.h>

#include <string>

#include "video/RTSP_Loader.h"

namespace {

struct PathCase {
  const char* folder;
  const char* path;
};

class RtspLoaderPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(RtspLoaderPathTest, LibraryIsInTnvCodecLibOfTheParentFolder) {
  EXPECT_EQ(RTSP_Loader::LibraryPath(GetParam().folder), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Folders, RtspLoaderPathTest,
                         ::testing::Values(PathCase{"/opt/host/plugins", "/opt/host/TnvCodecLib/TnvRTSP_Client.so"},
                                           PathCase{"/opt/host/plugins/", "/opt/host/TnvCodecLib/TnvRTSP_Client.so"},
                                           PathCase{"/A\\B", "/A/TnvCodecLib/TnvRTSP_Client.so"},
                                           PathCase{"/C:\\A\\B", "/C:\\A/TnvCodecLib/TnvRTSP_Client.so"},
                                           PathCase{"/plugins", "/TnvCodecLib/TnvRTSP_Client.so"},
                                           // no own folder, or a relative one: never a path below the working folder
                                           PathCase{"", ""}, PathCase{"plugins", ""}, PathCase{"A\\B", ""}));

}  // namespace
