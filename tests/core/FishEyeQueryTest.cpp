// The fish-eye query of the camera ability against a recording camera: the login the camera asks for
// (Digest over Basic, Basic alone, none), the marker found only within the first 10,000 bytes, and
// the answers that mean "no hardware dewarping".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DeviceController.h"
#include "core/DeviceRecord.h"
#include "onvifclient/OnvifClient.h"
#include "tests/webapi/RecordingHttpServer.h"

using namespace webapi_test;

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "fish-pw";
constexpr const char* kRealm = "fisheye";
constexpr const char* kNonce = "a1b2c3";
constexpr const char* kMarker = "Correction=front";

// Tells only that some credentials came along; whether they are right is for CheckDigest or
// CheckBasic to decide.
bool Authorized(const RecordedRequest& request) { return request.CountHeader("Authorization") > 0; }

ScriptedReply Listing(const std::string& body) { return MakeReply(200, "OK", {}, body); }

// Each entry of lines is a complete header line, so one 401 can offer several login schemes in a
// chosen order.
ScriptedReply Challenge(std::vector<std::string> lines) { return MakeReply(401, "Unauthorized", lines, "denied"); }

// Runs one whole query against the local server. The server keeps expecting kPassword, so passing
// another password here plays the wrong-login case.
bool Query(const RecordingHttpServer& server, const char* password = kPassword) {
  ONVIF_DEVICE_INDEX record;
  onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", server.Port(), kUser, password);
  return DeviceController::IsFishEyeHWDewarp(record);
}

}  // namespace

TEST(FishEyeQuery, DigestIsAnsweredWhenTheCameraAlsoOffersBasic) {
  // The script answers by what the request carries, not by its position: anything without a valid
  // Digest gets the 401 again.
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    if (Authorized(request) && CheckDigest(request, kRealm, kNonce, kPassword).valid) return Listing(kMarker);
    // Basic stands first on purpose: a client that took the first scheme offered would send Basic,
    // be refused and find no marker.
    return Challenge({"WWW-Authenticate: Basic realm=\"fisheye\"", DigestChallengeLine(kRealm, kNonce)});
  });
  EXPECT_TRUE(Query(server));
  const auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].requestLine, "GET /cgi-bin/admin/param.cgi?action=list HTTP/1.0");
  EXPECT_EQ(sent[0].Header("Authorization"), "<absent>");  // no credentials before the camera asks
  EXPECT_EQ(CheckDigest(sent[1], kRealm, kNonce, kPassword).uri, "/cgi-bin/admin/param.cgi?action=list");
}

TEST(FishEyeQuery, BasicIsSentOnlyToACameraThatOffersNothingElse) {
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    // The marker sits between other text here, so it has to be found inside the listing rather
    // than be the whole body.
    if (CheckBasic(request, kUser, kPassword)) return Listing(std::string("a=1\n") + kMarker + "\n");
    return Challenge({"WWW-Authenticate: Basic realm=\"fisheye\""});
  });
  EXPECT_TRUE(Query(server));
  // One request without accepted credentials, then one with Basic.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(FishEyeQuery, AnswersThatMeanNoHardwareDewarping) {
  struct Case {
    const char* name;
    RecordingHttpServer::Script script;
    const char* password;
  };
  // Each case spoils one condition. In the second, 10,000 filler bytes put the marker's first byte
  // just outside the part that is searched. The server error carries the marker in its body, so
  // the status has to rule it out.
  const Case cases[] = {
      {"listing without the marker", [](const RecordedRequest&, int) { return Listing("Correction=none"); }, kPassword},
      {"marker past the first 10,000 bytes",
       [](const RecordedRequest&, int) { return Listing(std::string(10000, 'x') + kMarker); }, kPassword},
      {"wrong password",
       [](const RecordedRequest& request, int) {
         if (Authorized(request) && CheckDigest(request, kRealm, kNonce, kPassword).valid) return Listing(kMarker);
         return Challenge({DigestChallengeLine(kRealm, kNonce)});
       },
       "other"},
      {"unknown login scheme", [](const RecordedRequest&, int) { return Challenge({"WWW-Authenticate: Negotiate"}); },
       kPassword},
      {"server error", [](const RecordedRequest&, int) { return MakeReply(500, "Error", {}, kMarker); }, kPassword},
  };
  for (const Case& c : cases) {
    // A fresh server for each case keeps its requests and script apart from the others.
    RecordingHttpServer server(c.script);
    EXPECT_FALSE(Query(server, c.password)) << c.name;
  }
}

TEST(FishEyeQuery, ACameraThatRefusesTheConnectionIsNoFishEye) {
  // The port is taken from a server that is destroyed at the end of the inner block, so the query
  // goes to a port where that server no longer listens. The port must be read before the block
  // ends.
  int port = 0;
  {
    RecordingHttpServer server([](const RecordedRequest&, int) { return Listing(kMarker); });
    port = server.Port();
  }
  ONVIF_DEVICE_INDEX record;
  onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", port, kUser, kPassword);
  EXPECT_FALSE(DeviceController::IsFishEyeHWDewarp(record));
}

TEST(FishEyeQuery, TheUserNameStaysOnePathWord) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return Listing("Correction=none"); });
  ONVIF_DEVICE_INDEX record;
  // The name goes into the request path. Unescaped, its slashes would add path segments, \"..\"
  // would climb out of one and the question mark would start the query early.
  onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", server.Port(), "op/../x?y", kPassword);
  EXPECT_FALSE(DeviceController::IsFishEyeHWDewarp(record));
  const auto sent = server.Requests();
  // The first answer is already a 200, so no login round follows.
  ASSERT_EQ(sent.size(), 1u);
  // Slashes and the question mark are escaped while the dots stay, which is harmless once no slash
  // surrounds them.
  EXPECT_EQ(sent[0].requestLine, "GET /cgi-bin/op%2F..%2Fx%3Fy/param.cgi?action=list HTTP/1.0");
}
