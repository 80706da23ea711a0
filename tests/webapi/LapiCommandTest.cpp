// The LAPI command set against a LAPI camera: the method, path and body of every command, one Digest
// answer per request, and refusals that send nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/host/HostRecords.h"
#include "tests/webapi/FakeLapiCamera.h"
#include "webapi/LapiRecords.h"
#include "webapi/UniviewAPI.h"

using namespace webapi_test;

namespace {

// The two streams differ in switch, bitrate type and smart encode mode, so a command that changes
// the wrong stream, or both, shows up in the PUT body.
constexpr const char* kStreams =
    R"({"Num":2,"VideoStreamInfos":[{"ID":0,"Enabled":1,"VideoEncodeInfo":{"BitRateType":1,"SmartEncodeMode":0}},)"
    R"({"ID":1,"Enabled":0,"VideoEncodeInfo":{"BitRateType":0,"SmartEncodeMode":2}}]})";

// The document the fake camera serves for each path. Patrol 3 is the only recorded one, which
// decides the path of commands 40 and 41. Both detail paths serve the same streams, so the channel
// a command chose shows only in the request path. The video modes run from largest to smallest,
// and the capture mode command depends on that order.
std::map<std::string, std::string> Documents() {
  return {
      {kPatrols, R"({"Num":1,"RecordedPatrolInfos":[{"ID":3}]})"},
      {kPtzCaps, R"({"IsSupportPTZ":true,"IsSupportRecordPatro":1})"},
      {kWorking, R"({"EnableIDs":[3]})"},
      {kRule, R"({"EnableIDs":[]})"},
      {kDetail, kStreams},
      {kDetail1, kStreams},
      {kEnhance, R"({"Sharpness":50,"ImageRotation":4})"},
      {kCaps, R"({"StreamCapabilityNum":3,"VideoModeNum":3,"VideoModeInfoList":[)"
              R"({"Resolution":{"Width":3840,"Height":2160},"FrameRate":25},)"
              R"({"Resolution":{"Width":1920,"Height":1080},"FrameRate":30},)"
              R"({"Resolution":{"Width":1280,"Height":720},"FrameRate":30}]})"},
      {kMode, R"({"Resolution":{"Width":3840,"Height":2160},"FrameRate":25})"},
      {kInterfaces, R"({"IPv4Address":{"IPAddress":"127.0.0.1"}})"},
  };
}

// Compared byte for byte, uneven blanks included. 3 is the one ID enabled, and the 24 others are
// listed as disabled.
constexpr const char* kEnableBody =
    "{\"EnableNum\":1,\"EnableIDs\":[3],\"DisableNum\":24, \"DisableIDs\":[100, 101, 102, 103, 207, 200, 208, 201, "
    "202, 203, 204, 205, 1, 206, 4, 0, 2, 106, 5, 6, 300, 301, 400, 500] }";
// Here 3 has moved to the disabled list, right after 1, which raises the count from 24 to 25.
constexpr const char* kDisableBody =
    "{\"EnableNum\":0,\"EnableIDs\":[],\"DisableNum\":25, \"DisableIDs\":[100, 101, 102, 103, 207, 200, 208, 201, "
    "202, 203, 204, 205, 1,3, 206, 4, 0, 2, 106, 5, 6, 300, 301, 400, 500] }";

// The stream document a bitrate or enable command PUTs back: the camera's two streams in its key
// order, stream 0 enabled, with the bitrate type and smart encode mode of each and stream 1's switch.
std::string StreamsPut(int rate0, int smart0, int enabled1, int rate1, int smart1) {
  // Closes two braces, the encode object's and the surrounding stream's, so the callers below must
  // not add a brace for the stream.
  const auto encode = [](int rate, int smart) {
    return R"("VideoEncodeInfo":{"BitRateType":)" + std::to_string(rate) + R"(,"SmartEncodeMode":)" +
           std::to_string(smart) + "}}";
  };
  // Stream 0 is always written as enabled, because no case switches it off. BitrateVbr on stream
  // 1, for instance, expects StreamsPut(1, 0, 0, 1, 0): stream 0 keeps type 1 and mode 0, while
  // stream 1 goes from type 0, mode 2 to type 1, mode 0.
  return R"({"Num":2,"VideoStreamInfos":[{"Enabled":1,"ID":0,)" + encode(rate0, smart0) + R"(,{"Enabled":)" +
         std::to_string(enabled1) + R"(,"ID":1,)" + encode(rate1, smart1) + "]}\n";
}

// One row of the command table. The number is a patrol for commands 40 to 45 and a stream for the
// bitrate and enable commands. An empty putBody means that no body is compared, not that the body
// must be empty.
struct CommandCase {
  const char* name;
  std::int32_t id;
  std::int32_t number;
  std::int32_t channelData;  // -1: no data pointer
  bool expected;
  std::vector<std::string> answered;  // method and path of the requests the camera took
  std::string putBody;                // the JSON text of the PUT, before its zero padding
};

// The requests a command takes: a GET, or a GET and then a PUT (of the same resource unless named).
std::vector<std::string> Get(const char* path) { return {"GET " + std::string(path)}; }
// Without a second path the PUT goes back to the resource that was read. The patrol commands name
// one, since they read the list but write to a single patrol below it.
std::vector<std::string> GetThenPut(const char* path, const std::string& put = "") {
  return {"GET " + std::string(path), "PUT " + (put.empty() ? std::string(path) : put)};
}
// A recorded patrol's resource below the patrol list ("3/Start").
std::string Recorded(const char* tail) { return std::string(kPatrols) + "/" + tail; }
// The image settings a rotation command PUTs back: the camera's own with the new rotation.
std::string RotationBody(int rotation) {
  // The 50 comes from the served document, so this also proves that settings the command does not
  // touch survive the round trip.
  return "{\"ImageRotation\":" + std::to_string(rotation) + ",\"Sharpness\":50}\n";
}

// Patrol 3 is in the camera's list, so 40 starts it below the recorded patrols; 2 is not, so it
// takes the plain path. Commands 42 to 45 use the recorded path even for the unlisted 5. Command
// 50 without channel data sends nothing, while 53 without it falls back to kDetail. For a stream
// that is not listed, 51 stops after the GET, but 64 PUTs the document back unchanged and answers
// true.
const CommandCase kCommands[] = {
    {"PatrolStartRecorded", 40, 3, -1, true, GetThenPut(kPatrols, Recorded("3/Start")), ""},
    {"PatrolStartPlain", 40, 2, -1, true, GetThenPut(kPatrols, "/LAPI/V1.0/Channels/0/PTZ/Patrols/2/Start"), ""},
    {"PatrolStopRecorded", 41, 3, -1, true, GetThenPut(kPatrols, Recorded("3/Stop")), ""},
    {"PatrolStopPlain", 41, 7, -1, true, GetThenPut(kPatrols, "/LAPI/V1.0/Channels/0/PTZ/Patrols/7/Stop"), ""},
    {"RecordPatrolStart", 42, 5, -1, true, GetThenPut(kPatrols, Recorded("5/Start")), ""},
    {"RecordPatrolStop", 43, 5, -1, true, GetThenPut(kPatrols, Recorded("5/Stop")), ""},
    {"StartPatrolRecord", 44, 5, -1, true, GetThenPut(kPatrols, Recorded("5/StartRecord")), ""},
    {"StopPatrolRecord", 45, 5, -1, true, GetThenPut(kPatrols, Recorded("5/StopRecord")), ""},
    {"PtzCapability", 46, 0, -1, true, Get(kPtzCaps), ""},
    {"EnableAutoTracking", 47, 9, -1, true, GetThenPut(kWorking), kEnableBody},
    {"DisableAutoTracking", 48, 9, -1, true, GetThenPut(kRule), kDisableBody},
    {"BitrateCbrOnDataChannel", 50, 0, 1, true, GetThenPut(kDetail1), StreamsPut(0, 0, 0, 0, 2)},
    {"BitrateVbr", 51, 1, 0, true, GetThenPut(kDetail), StreamsPut(1, 0, 0, 1, 0)},
    {"BitrateSmartBasic", 52, 0, 0, true, GetThenPut(kDetail), StreamsPut(1, 1, 0, 0, 2)},
    {"BitrateSmartOff", 53, 1, -1, true, GetThenPut(kDetail), StreamsPut(1, 0, 0, 0, 0)},
    {"BitrateWithoutChannel", 50, 0, -1, false, {}, ""},
    {"BitrateStreamNotListed", 51, 2, 0, false, Get(kDetail), ""},
    {"RotationNormal", 54, 0, -1, true, GetThenPut(kEnhance), RotationBody(0)},
    {"RotationVertical", 55, 0, -1, true, GetThenPut(kEnhance), RotationBody(1)},
    {"RotationHorizontal", 56, 0, -1, true, GetThenPut(kEnhance), RotationBody(2)},
    {"RotationBoth", 57, 0, -1, true, GetThenPut(kEnhance), RotationBody(3)},
    {"RotationRight90", 58, 0, -1, true, GetThenPut(kEnhance), RotationBody(4)},
    {"RotationLeft90", 59, 0, -1, true, GetThenPut(kEnhance), RotationBody(5)},
    {"RotationStatus", 60, 0, -1, true, Get(kEnhance), ""},
    {"BitrateType", 61, 1, -1, true, Get(kDetail), ""},
    {"StreamCount", 62, 0, -1, true, Get(kCaps), ""},
    {"ResolutionList", 63, 0, -1, true, Get(kCaps), ""},
    {"EnableStream", 64, 1, -1, true, GetThenPut(kDetail), StreamsPut(1, 0, 1, 0, 2)},
    {"EnableStreamNotListedSendsDocumentBack", 64, 5, -1, true, GetThenPut(kDetail), StreamsPut(1, 0, 0, 0, 2)},
    {"NetworkInterfaces", 404, 0, -1, true, Get(kInterfaces), ""},
    {"SetNetworkInterfacesIsNotSupported", 405, 0, -1, false, {}, ""},
    {"UnknownIdZero", 0, 0, -1, false, {}, ""},
    {"UnknownId49", 49, 0, -1, false, {}, ""},
    {"UnknownId66", 66, 0, -1, false, {}, ""},
    {"UnknownId406", 406, 0, -1, false, {}, ""},
    {"UnknownIdNegative", -1, 0, -1, false, {}, ""},
};

class LapiCommandTest : public ::testing::TestWithParam<CommandCase> {};

// Sets only the connection, the command and its number. Results, data pointer and known video
// modes stay as they are, so a test may prepare them before or after this call.
void Fill(LapiRequest& request, const FakeLapiCamera& camera, std::int32_t id, std::int32_t number) {
  request.host = "127.0.0.1";
  request.port = camera.Port();
  request.userName = FakeLapiCamera::kUser;
  request.password = FakeLapiCamera::kPassword;
  request.commandId = id;
  request.number = number;
}

// The camera records a PUT twice, first without credentials and then with the Digest answer; this
// takes the first one that carries credentials. strnlen cuts the zero padding and stays within the
// body even if it holds no zero. The text for a missing PUT matches no expected body, so the
// comparison fails readably.
std::string PutBodyText(const FakeLapiCamera& camera) {
  for (const RecordedRequest& request : camera.Requests())
    if (request.requestLine.rfind("PUT ", 0) == 0 && request.Header("Authorization") != "<absent>")
      return request.body.substr(0, strnlen(request.body.data(), request.body.size()));
  return "<no PUT>";
}

}  // namespace

// Each row gets a fresh camera, so its request list holds this command's traffic and nothing from
// other rows.
TEST_P(LapiCommandTest, SendsWhatTheCommandSaysAndAnswersOnce) {
  const CommandCase& c = GetParam();
  FakeLapiCamera camera(Documents());
  LapiRequest request;
  Fill(request, camera, c.id, c.number);
  // The row is const, so the channel is copied to a local that request.data can point to. The
  // local must live until the command has run.
  std::int32_t channel = c.channelData;
  if (c.channelData >= 0) request.data = &channel;

  EXPECT_EQ(ExecuteUniviewAPI(GetUniviewAPIMap(), &request), c.expected);
  // Answered lists method and path in order, so a PUT sent before its GET fails here as well as a
  // wrong path.
  EXPECT_EQ(camera.Answered(), c.answered);
  // Every resource costs one unauthenticated request and one Digest answer, never more.
  EXPECT_EQ(camera.Requests().size(), 2 * c.answered.size());
  if (!c.putBody.empty()) {
    EXPECT_EQ(PutBodyText(camera), c.putBody);
    for (const RecordedRequest& sent : camera.Requests()) {
      if (sent.requestLine.rfind("PUT ", 0) == 0) {
        // No filter on credentials here: the refused first PUT must have the full padded length
        // too, not just the one that was accepted.
        EXPECT_EQ(sent.body.size(), kLapiBodyBytes);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, LapiCommandTest, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LapiCommands, QueriesStoreTheirResults) {
  FakeLapiCamera camera(Documents());
  // All runs share one camera, but each gets its own request, so a result cannot be left over from
  // the query before.
  const auto run = [&](std::int32_t id, std::int32_t number, LapiRequest& request) {
    Fill(request, camera, id, number);
    return ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
  };
  LapiRequest rotation;
  // A value no rotation has, so the 4 below must come from the camera's document.
  rotation.result = -1;
  EXPECT_TRUE(run(60, 0, rotation));
  EXPECT_EQ(rotation.result, 4);
  LapiRequest bitrate;
  // Stream 1 has bitrate type 0 and smart encode mode 2; the type alone would have given 0.
  EXPECT_TRUE(run(61, 1, bitrate));
  EXPECT_EQ(bitrate.result, 2);  // a smart encode mode is on
  LapiRequest count;
  EXPECT_TRUE(run(62, 0, count));
  EXPECT_EQ(count.result, 3);
  LapiRequest modes;
  EXPECT_TRUE(run(63, 0, modes));
  ASSERT_EQ(modes.videoModes.size(), 3u);
  EXPECT_EQ(modes.videoModes[1].width, 1920);
  EXPECT_EQ(modes.videoModes[1].frameRate, 30);
  LapiRequest patrols;
  EXPECT_TRUE(run(40, 3, patrols));
  // The flags are indexed by patrol ID, not by position in the list: the list's only entry, ID 3,
  // sets element 3.
  EXPECT_EQ(patrols.recordedPatrolFlags[3], 1);
  EXPECT_EQ(patrols.recordedPatrolFlags[2], 0);
}

TEST(LapiCommands, CaptureModeFetchesModesOnceAndPutsTheFirstThatFits) {
  FakeLapiCamera camera(Documents());
  LapiRequest request;
  Fill(request, camera, 65, 0);
  // The largest width and height wanted. 3840x2160 exceeds both, 1920x1080 is the first that fits,
  // and 1280x720 would fit but comes later.
  std::int32_t wanted[2] = {2000, 2000};
  request.data = wanted;
  EXPECT_TRUE(ExecuteUniviewAPI(GetUniviewAPIMap(), &request));
  // The current mode is read first, then the list of modes, and only then is the choice written.
  EXPECT_EQ(camera.Answered(), (std::vector<std::string>{"GET " + std::string(kMode), "GET " + std::string(kCaps),
                                                         "PUT " + std::string(kMode)}));
  EXPECT_EQ(PutBodyText(camera), "{\"FrameRate\":30,\"Resolution\":{\"Height\":1080,\"Width\":1920}}\n");

  // The same request again: its modes are known, no capabilities are fetched.
  EXPECT_TRUE(ExecuteUniviewAPI(GetUniviewAPIMap(), &request));
  // Answered keeps counting over both calls: three requests from the first and two from the second
  // make five.
  EXPECT_EQ(camera.Answered().size(), 5u);
  EXPECT_EQ(camera.Answered()[3], "GET " + std::string(kMode));
  EXPECT_EQ(camera.Answered()[4], "PUT " + std::string(kMode));
}

TEST(LapiCommands, RecordQueriesFillTheCallersRecords) {
  FakeLapiCamera camera(Documents());
  // Replaces the default streams for this camera. Stream 1 now lacks most members and has a text
  // as its switch, to show how a partly unusable entry is stored.
  camera.Resources().SetDocument(kDetail,
                                 R"({"Num":2,"VideoStreamInfos":[{"ID":0,"Enabled":1,"VideoEncodeInfo":)"
                                 R"({"EncodeFormat":1,"Resolution":{"Width":1920,"Height":1080},"BitRate":4096}},)"
                                 R"({"ID":1,"Enabled":"yes"}]})");
  LapiRequest request;
  Fill(request, camera, 410, 0);
  LapiStreamInfoList list{};
  list.streams[1].enabled = 77;
  request.data = &list;
  EXPECT_TRUE(ExecuteUniviewAPI(GetUniviewAPIMap(), &request));
  EXPECT_EQ(list.count, 2);
  EXPECT_STREQ(list.status.responseString, "Succeed");
  EXPECT_EQ(list.streams[0].width, 1920);
  EXPECT_EQ(list.streams[0].bitRate, 4096);
  // The ID is stored although the next member is unusable: one bad member does not discard the
  // rest of the stream.
  EXPECT_EQ(list.streams[1].id, 1);
  EXPECT_EQ(list.streams[1].enabled, 77);  // a text is no integer: the caller's value stays

  LapiRequest capabilities;
  Fill(capabilities, camera, 412, 0);
  auto record = std::make_unique<LapiVideoCapabilityRecord>();
  capabilities.data = record.get();
  EXPECT_TRUE(ExecuteUniviewAPI(GetUniviewAPIMap(), &capabilities));
  EXPECT_EQ(record->streamCapabilityNum, 3);
  EXPECT_EQ(record->videoModeNum, 3);
  // Each row of videoModes starts with width and height, in that order.
  EXPECT_EQ(record->videoModes[2][0], 1280);
  EXPECT_EQ(record->videoModes[2][1], 720);

  LapiRequest withoutRecord;
  Fill(withoutRecord, camera, 410, 0);
  EXPECT_FALSE(ExecuteUniviewAPI(GetUniviewAPIMap(), &withoutRecord));
  withoutRecord.commandId = 412;
  // Unlike 410, command 412 succeeds without a record, so its true answer alone does not mean that
  // a record was filled.
  EXPECT_TRUE(ExecuteUniviewAPI(GetUniviewAPIMap(), &withoutRecord));
}

// A camera that refuses the resource (StatusCode -1) or sends a document of the wrong shape gets no
// PUT, and the command answers false.
struct RefusalCase {
  const char* name;
  std::int32_t id;
  const char* path;
  int statusCode;  // 0: the document below instead
  // Left empty and unused when statusCode is not 0.
  const char* document;
};

// The first eight rows refuse by status, the others by shape. Numbers sent as text are not
// converted: "3" is no stream count and "1" is no patrol count. In AutoTrackingAiStillSetting the
// 5 beside the 3 is what blocks the change.
const RefusalCase kRefusals[] = {
    {"BitrateTypeStatusMinusOne", 61, kDetail, -1, ""},
    {"EnableStreamStatusMinusOne", 64, kDetail, -1, ""},
    {"BitrateCbrStatusMinusOne", 53, kDetail, -1, ""},
    {"RotationStatusMinusOne", 55, kEnhance, -1, ""},
    {"PatrolStatusMinusOne", 40, kPatrols, -1, ""},
    {"AutoTrackingStatusMinusOne", 47, kWorking, -1, ""},
    {"StreamCountStatusMinusOne", 62, kCaps, -1, ""},
    {"PtzCapabilityStatusMinusOne", 46, kPtzCaps, -1, ""},
    {"StreamsNotAnArray", 61, kDetail, 0, R"({"VideoStreamInfos":"none"})"},
    {"DataNotAnObject", 64, kDetail, 0, R"("text")"},
    {"StreamCountNotAnInteger", 62, kCaps, 0, R"({"StreamCapabilityNum":"3"})"},
    {"PatrolNumNotAnInteger", 40, kPatrols, 0, R"({"Num":"1","RecordedPatrolInfos":[]})"},
    {"VideoModesNotAList", 63, kCaps, 0, R"({"VideoModeNum":2,"VideoModeInfoList":{"a":1}})"},
    {"AutoTrackingAiStillSetting", 47, kWorking, 0, R"({"EnableIDs":[3,5]})"},
    {"RotationNotAnObject", 54, kEnhance, 0, R"([1,2])"},
};

class LapiRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LapiRefusalTest, AnswersFalseWithoutAPut) {
  const RefusalCase& c = GetParam();
  FakeLapiCamera camera(Documents());
  // Only the one resource is altered; the rest of the camera still answers normally, so the
  // refusal has a single cause.
  if (c.statusCode != 0)
    camera.Resources().SetStatusCode(c.path, c.statusCode);
  else
    camera.Resources().SetDocument(c.path, c.document);
  LapiRequest request;
  // Stream 0 exists in the default document, and command 53 needs no channel data, so neither can
  // be the reason for the false answer.
  Fill(request, camera, c.id, 0);
  EXPECT_FALSE(ExecuteUniviewAPI(GetUniviewAPIMap(), &request));
  // rfind with position 0 can match only at the start, so this tests for the method and not for
  // "PUT " somewhere in the path.
  for (const std::string& answered : camera.Answered()) EXPECT_EQ(answered.rfind("PUT ", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LapiRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LapiCommands, ARotationWhosePutFailsAnswersFalse) {
  // A camera that serves the image settings without authentication but refuses to store them.
  RecordingHttpServer server([](const RecordedRequest& request, int) {
    // Only the GET succeeds, so the command gets as far as its PUT and fails on the server's 500.
    if (request.requestLine.rfind("GET ", 0) == 0)
      return MakeReply(200, "OK", {}, R"({"Response":{"StatusCode":0,"Data":{"ImageRotation":0}}})");
    return MakeReply(500, "Internal Server Error", {}, "");
  });
  LapiRequest request;
  request.host = "127.0.0.1";
  request.port = server.Port();
  request.commandId = 58;
  EXPECT_FALSE(ExecuteUniviewAPI(GetUniviewAPIMap(), &request));
  // With no authentication challenge a resource costs one request instead of two: one GET and one
  // PUT.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(MethodAndPath(server.Requests()[1]), "PUT /LAPI/V1.0/Channels/0/Image/Enhance");
}

TEST(LapiCommands, ARequestFromAConnectRecordPointsIntoIt) {
  ConnectInfo info{};
  std::strcpy(info.host, "10.0.0.9");
  info.onvifPort = 8080;
  std::strcpy(info.user, "u");
  std::strcpy(info.password, "p");
  LapiRequest request;
  // Fills the body with something other than zero, so the zeros checked at both ends below must
  // have been written by the call.
  std::memset(request.body, 'x', sizeof request.body);
  // A null record is refused, and the same request can still be set up afterwards.
  EXPECT_FALSE(InitLapiRequestFromConnectInfo(request, nullptr));
  ASSERT_TRUE(InitLapiRequestFromConnectInfo(request, &info));
  EXPECT_EQ(request.host, info.host);
  EXPECT_EQ(request.port, 8080);
  EXPECT_EQ(request.userName, info.user);
  EXPECT_EQ(request.password, info.password);
  EXPECT_EQ(request.body[0], '\0');
  EXPECT_EQ(request.body[sizeof request.body - 1], '\0');
}
