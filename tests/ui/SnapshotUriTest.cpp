// The snapshot URI is pointed at the camera the plug-in logged in to: another host is replaced (the
// camera's password goes with the download), a missing port is added, the rest stays.
#include <gtest/gtest.h>

#include "platform/DebugOutput.h"
#include "tests/platform/CaseName.h"
#include "ui/SnapshotDownload.h"

namespace {

struct UriCase {
  const char* what;
  const char* uri;
  const char* deviceHost;
  int devicePort;
  const char* expected;
};

class SnapshotUri : public testing::TestWithParam<UriCase> {};

TEST_P(SnapshotUri, PointsAtTheDevice) {
  const UriCase& c = GetParam();
  EXPECT_EQ(FixSnapshotUri(c.uri, c.deviceHost, c.devicePort), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotUri,
    testing::Values(
        UriCase{"Other host without port gets both", "http://192.168.0.9/snap.jpg?ch=1", "10.0.0.5", 8080,
                "http://10.0.0.5:8080/snap.jpg?ch=1"},
        UriCase{"Port is kept while the host is replaced", "http://192.168.0.9:81/snap.jpg", "10.0.0.5", 80,
                "http://10.0.0.5:81/snap.jpg"},
        UriCase{"Same host and port stays", "http://10.0.0.5:80/onvif/snapshot", "10.0.0.5", 80,
                "http://10.0.0.5:80/onvif/snapshot"},
        UriCase{"Same host without port gets the device port", "http://10.0.0.5/s.jpg", "10.0.0.5", 8000,
                "http://10.0.0.5:8000/s.jpg"},
        UriCase{"Host holding the device host as a substring is replaced", "http://10.0.0.50/s.jpg", "10.0.0.5", 80,
                "http://10.0.0.5:80/s.jpg"},
        UriCase{"Device host inside the path does not keep another host", "http://evil.example/10.0.0.5/s.jpg",
                "10.0.0.5", 80, "http://10.0.0.5:80/10.0.0.5/s.jpg"},
        UriCase{"Host names compare without case", "http://Camera.Local:80/s.jpg", "camera.local", 80,
                "http://Camera.Local:80/s.jpg"},
        UriCase{"User part stays before the replaced host", "http://u@other:90/s", "cam", 80, "http://u@cam:90/s"},
        UriCase{"IPv6 host is replaced with brackets", "http://[fe80::1]:81/s", "::1", 80, "http://[::1]:81/s"},
        UriCase{"https keeps its scheme", "https://other/s.jpg", "cam", 443, "https://cam:443/s.jpg"},
        UriCase{"Authority without a path", "http://other", "cam", 80, "http://cam:80"},
        UriCase{"Empty URI stays empty", "", "cam", 80, ""},
        UriCase{"Text without a scheme stays", "snapshot.jpg", "cam", 80, "snapshot.jpg"}),
    [](const testing::TestParamInfo<UriCase>& info) { return CaseName(info.param.what); });

TEST(SnapshotDownload, UnreachableCameraReads503AndNoPasswordIsLogged) {
  platform::ScopedDebugCapture capture;
  std::string picture = "stale";
  // Port 1 on the loopback refuses at once.
  EXPECT_EQ(SendDLWHttpRequest("http://viewer:uri-secret-7@127.0.0.1:1/snap.jpg", "admin", "camera-secret-7", picture),
            503);
  EXPECT_TRUE(picture.empty());
  EXPECT_TRUE(capture.Contains("[ONVIF_64] SendDLWHttpRequest http://***@127.0.0.1:1/snap.jpg\n"));
  EXPECT_TRUE(capture.Contains("HTTP_STATUS_FAIL"));
  for (const std::string& line : capture.Lines()) {
    EXPECT_EQ(line.find("uri-secret-7"), std::string::npos) << line;
    EXPECT_EQ(line.find("camera-secret-7"), std::string::npos) << line;
  }
}

}  // namespace
