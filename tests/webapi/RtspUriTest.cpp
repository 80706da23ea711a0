// User information never reaches a logged URI; host and port come out of any URI shape.
#include <gtest/gtest.h>

#include "httpauth/RtspUri.h"

namespace {

using webapi::RtspUri;

struct UriCase {
  const char* uri;
  const char* redacted;
  const char* bare;
  const char* host;
  int port;
};

class RtspUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(RtspUriTest, RedactsAndStripsUserInformation) {
  EXPECT_EQ(RtspUri::Redact(GetParam().uri), GetParam().redacted);
  EXPECT_EQ(RtspUri::WithoutUserInfo(GetParam().uri), GetParam().bare);
  EXPECT_EQ(RtspUri::Host(GetParam().uri), GetParam().host);
  EXPECT_EQ(RtspUri::Port(GetParam().uri), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, RtspUriTest,
    ::testing::Values(
        UriCase{"rtsp://10.0.0.5:8554/h264", "rtsp://10.0.0.5:8554/h264", "rtsp://10.0.0.5:8554/h264", "10.0.0.5",
                8554},
        UriCase{"rtsp://admin:secret@10.0.0.5/live?ch=1", "rtsp://***@10.0.0.5/live?ch=1", "rtsp://10.0.0.5/live?ch=1",
                "10.0.0.5", 554},
        UriCase{"rtsp://user@cam.local:554/", "rtsp://***@cam.local:554/", "rtsp://cam.local:554/", "cam.local", 554},
        // an '@' inside the password: the last '@' of the authority ends the user information
        UriCase{"rtsp://a:p@ss@[fe80::1]:7000/x", "rtsp://***@[fe80::1]:7000/x", "rtsp://[fe80::1]:7000/x", "fe80::1",
                7000},
        // an '@' in the path is not user information
        UriCase{"rtsp://10.0.0.5/a@b", "rtsp://10.0.0.5/a@b", "rtsp://10.0.0.5/a@b", "10.0.0.5", 554},
        // unencoded "/", "?" and "#" in a password: the user information still ends at its "@"
        UriCase{"rtsp://admin:ab/cd@10.0.0.5:554/live", "rtsp://***@10.0.0.5:554/live", "rtsp://10.0.0.5:554/live",
                "10.0.0.5", 554},
        UriCase{"rtsp://admin:ab?cd@10.0.0.5/live", "rtsp://***@10.0.0.5/live", "rtsp://10.0.0.5/live", "10.0.0.5",
                554},
        UriCase{"rtsp://admin:ab#cd@10.0.0.5/live", "rtsp://***@10.0.0.5/live", "rtsp://10.0.0.5/live", "10.0.0.5",
                554},
        UriCase{"rtsp://admin:a/b?c#d@e@cam:8554/x", "rtsp://***@cam:8554/x", "rtsp://cam:8554/x", "cam", 8554},
        // a password that looks like a port before its "/": the host and path after the "@" decide
        UriCase{"rtsp://admin:12/34@10.0.0.5/live", "rtsp://***@10.0.0.5/live", "rtsp://10.0.0.5/live", "10.0.0.5",
                554},
        // standard user information and an "@" in the path as well
        UriCase{"rtsp://u:p@10.0.0.5/live/a@b", "rtsp://***@10.0.0.5/live/a@b", "rtsp://10.0.0.5/live/a@b", "10.0.0.5",
                554},
        // no well-formed host after any "@": everything up to the last one is hidden
        UriCase{"rtsp://admin:p/w@bad host/x", "rtsp://***@bad host/x", "rtsp://bad host/x", "bad host", 554},
        // credentials in the query string
        UriCase{"rtsp://10.0.0.5/live?user=admin&password=Se/cret&channel=1",
                "rtsp://10.0.0.5/live?user=***&password=***&channel=1",
                "rtsp://10.0.0.5/live?user=admin&password=Se/cret&channel=1", "10.0.0.5", 554},
        UriCase{"rtsp://10.0.0.5/cam?usr=a;PWD=b&Token=c&AuthKey=d#f",
                "rtsp://10.0.0.5/cam?usr=***;PWD=***&Token=***&AuthKey=***#f",
                "rtsp://10.0.0.5/cam?usr=a;PWD=b&Token=c&AuthKey=d#f", "10.0.0.5", 554},
        UriCase{"rtsp://10.0.0.5/live?login=me@mail.example&ch=2", "rtsp://10.0.0.5/live?login=me@mail.example&ch=2",
                "rtsp://10.0.0.5/live?login=me@mail.example&ch=2", "10.0.0.5", 554},
        UriCase{"rtsp://a:b@10.0.0.5/live?pass=x", "rtsp://***@10.0.0.5/live?pass=***", "rtsp://10.0.0.5/live?pass=x",
                "10.0.0.5", 554},
        UriCase{"not a uri", "not a uri", "not a uri", "", 554}));

TEST(RtspUriUserInfoTest, DecodesPercentEscapes) {
  std::string user;
  std::string password;
  ASSERT_TRUE(RtspUri::UserInfo("rtsp://ad%40min:p%3Ass@host/x", user, password));
  EXPECT_EQ(user, "ad@min");
  EXPECT_EQ(password, "p:ss");
  EXPECT_FALSE(RtspUri::UserInfo("rtsp://host/x", user, password));
  ASSERT_TRUE(RtspUri::UserInfo("rtsp://admin:a/b?c#d@cam/x", user, password));
  EXPECT_EQ(user, "admin");
  EXPECT_EQ(password, "a/b?c#d");
}

}  // namespace
