// The commands that take the maker's LAPI on Uniview cameras, through the real plug-in against
// camera-sim serving LAPI resources behind HTTP Digest on its device port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

namespace {

// Runs host commands against a simulated camera that serves the maker's LAPI documents, and checks
// the host's answer together with the requests the camera logged. Scenario builds the camera's
// description from a manufacturer name, which decides whether a command takes the LAPI, and from
// the documents to serve. LapiRequests and LastPutBody then read the log after the host has ended,
// to show which resources were read or written, in which order and with what body. The password is
// shared by the simulator and by Host, so the Digest login succeeds.
constexpr const char* kPassword = "lapi-e2e-1";
// Used both as the key of the served document and as the path expected in the log, so the two
// cannot drift apart.
constexpr const char* kDetail = "/LAPI/V1.0/Channels/0/Media/Video/Streams/DetailInfos";
constexpr const char* kPtzCaps = "/LAPI/V1.0/Channels/0/PTZ/Capabilities";

// The documents are pasted unescaped between the braces, so the caller passes complete JSON
// members such as "/path":{...}, separated by commas. The manufacturer must likewise need no
// escaping.
std::string Scenario(const std::string& manufacturer, const std::string& documents) {
  return R"({"device":{"manufacturer":")" + manufacturer + R"(","model":"IPC-2124"},"lapi_documents":{)" + documents +
         "}}";
}

// Stream 0 is on and stream 1 is off, so switching the sub stream on changes just the second
// entry.
const std::string kStreams =
    std::string("\"") + kDetail + R"(":{"Num":2,"VideoStreamInfos":[{"ID":0,"Enabled":1},{"ID":1,"Enabled":0}]})";

std::vector<std::string> Host(const std::string& command, int port, std::vector<std::string> extra) {
  return HostCommandLine(command, port, kPassword, {"--event-mode", "5"}, extra);
}

// Gives the first answer of that call, or a null value if the host printed none, so a caller can
// look up a field without testing for an empty list.
Json::Value ResultOf(const HostRun& run, const std::string& call) {
  const auto results = run.Of("result", call);
  return results.empty() ? Json::Value() : results.front();
}

// The LAPI requests the camera took (authenticated), as "METHOD path".
std::vector<std::string> LapiRequests(const CameraSim& sim) {
  // Digest needs a first request that is refused with a challenge and then a second one with the
  // credentials. Keeping only authenticated lines makes one call count once.
  std::vector<std::string> taken;
  for (const Json::Value& line : sim.RequestLog())
    if (line["service"].asString() == "lapi" && line["authenticated"].asBool())
      taken.push_back(line["method"].asString() + " " + line["path"].asString());
  return taken;
}

// Later requests overwrite earlier ones, so the last body remains; it is empty if no authenticated
// PUT was logged.
std::string LastPutBody(const CameraSim& sim) {
  std::string body;
  for (const Json::Value& line : sim.RequestLog())
    if (line["service"].asString() == "lapi" && line["method"].asString() == "PUT" && line["authenticated"].asBool())
      body = line["body"].asString();
  return body;
}

}  // namespace

// The resource is a whole list, so the change is made by reading it, editing one entry and writing
// all of it back: one GET, then one PUT on the same path.
TEST(LapiRoads, EnableSubStreamEditsTheStreamListAndAnswersTheCamerasVerdict) {
  TempScenario scenario(Scenario("uniview", kStreams));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(Host("setinfo", sim.Port(), {"--command", "365", "--value", "1"}));
  EXPECT_EQ(1, ResultOf(run, "VistrelSetInfo")["result"].asInt()) << run.stderrText;
  EXPECT_EQ(LapiRequests(sim),
            (std::vector<std::string>{std::string("GET ") + kDetail, std::string("PUT ") + kDetail}));
  // The written text has its keys in alphabetical order and no spaces, so Enabled stands before ID
  // although the served document has them the other way round.
  EXPECT_NE(LastPutBody(sim).find(R"({"Enabled":1,"ID":1})"), std::string::npos) << LastPutBody(sim);
}

// The camera does serve the LAPI, but not the stream list. The failed GET has to end the command
// with 0, and without a list to edit no PUT may follow.
TEST(LapiRoads, EnableSubStreamOnACameraWithoutTheResourceAnswersZero) {
  TempScenario scenario(Scenario("uniview", R"("/LAPI/V1.0/Channels/0/Other":{})"));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(Host("setinfo", sim.Port(), {"--command", "365", "--value", "1"}));
  EXPECT_EQ(0, ResultOf(run, "VistrelSetInfo")["result"].asInt());
  EXPECT_EQ(LapiRequests(sim), (std::vector<std::string>{std::string("GET ") + kDetail}));
}

// The manufacturer is in upper case here and in lower case in the other Uniview tests; both
// spellings have to take the LAPI.
TEST(LapiRoads, NetworkAddressOfAUniviewCameraIsNotWrittenAndSaysSo) {
  TempScenario scenario(Scenario("UNIVIEW", kStreams));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(Host("conn", sim.Port(), {"--command", "322", "--address", "127.0.0.9"}));
  EXPECT_EQ(0, ResultOf(run, "Extend")["result"].asInt());
  EXPECT_NE(run.stderrText.find("LAPI_SetNetworkInterfaces: writing network interfaces is not supported"),
            std::string::npos);
  // The command must not fall back to the ONVIF operation after the LAPI refuses to write, or the
  // address would change although the answer was 0.
  for (const Json::Value& line : sim.RequestLog()) EXPECT_NE(line["operation"].asString(), "SetNetworkInterfaces");
}

// The brand is given in mixed case and still leads to the LAPI. Exactly one GET is expected, so
// the answer comes from the capability document.
TEST(LapiRoads, PtzInformationAsksTheCamerasCapabilityOverLapi) {
  TempScenario scenario(
      Scenario("Tarnovale_2", std::string("\"") + kPtzCaps + R"(":{"IsSupportPTZ":true,"IsSupportRecordPatro":true})"));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(Host("ptz", sim.Port(), {"--steps", "info"}));
  EXPECT_EQ(1, ResultOf(run, "GetPTZInfo")["result"].asInt()) << run.stderrText;
  EXPECT_EQ(LapiRequests(sim), (std::vector<std::string>{std::string("GET ") + kPtzCaps}));
}

TEST(LapiRoads, ClockOfAUniviewCameraIsSetAfterItsManualSyncMode) {
  TempScenario scenario(Scenario("uniview", kStreams));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run = RunHost(Host("conn", sim.Port(), {"--command", "115"}));
  EXPECT_EQ(1, ResultOf(run, "Extend")["result"].asInt()) << run.stderrText;
  std::vector<std::string> order;
  for (const Json::Value& line : sim.RequestLog()) {
    // Skips the refused first attempt of a Digest login, which would otherwise put the same step
    // into the order twice.
    if (!line["authenticated"].asBool()) continue;
    if (line["path"].asString() == "/LAPI/V1.0/System/Time/SyncMode")
      order.push_back(line["method"].asString() + " SyncMode");
    if (line["operation"].asString() == "SetSystemDateAndTime") order.push_back("SetSystemDateAndTime");
  }
  // The mode has to come first, since the clock is sent only once the camera has accepted manual
  // mode; the next test covers the refusal.
  EXPECT_EQ(order, (std::vector<std::string>{"PUT SyncMode", "SetSystemDateAndTime"}));
}

TEST(LapiRoads, ClockOfAUniviewCameraWithoutTheSyncModeIsLeftAlone) {
  // A camera that serves no LAPI refuses the mode: no clock is sent.
  TempScenario plain(R"({"device":{"manufacturer":"uniview","model":"IPC-2124"}})");
  CameraSim other({"--password", kPassword, "--auth", "any", "--scenario", plain.Path()});
  ASSERT_TRUE(other.Ready());
  const HostRun run = RunHost(Host("conn", other.Port(), {"--command", "115"}));
  // The refused mode has to make the whole command answer 0, so the host does not take the clock
  // as set.
  EXPECT_EQ(0, ResultOf(run, "Extend")["result"].asInt());
  for (const Json::Value& line : other.RequestLog()) EXPECT_NE(line["operation"].asString(), "SetSystemDateAndTime");
}

// Attribute 14 is written with id 92 and read back with id 91. Index 2 is stored as ImageRotation
// 2, and the read gives it back as list_index 2.
TEST(LapiRoads, ImageOrientationOfAUniviewCameraIsWrittenAndReadOverLapi) {
  constexpr const char* kEnhance = "/LAPI/V1.0/Channels/0/Image/Enhance";
  TempScenario scenario(Scenario("uniview", std::string("\"") + kEnhance + R"(":{"Sharpness":50,"ImageRotation":0})"));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  const HostRun run =
      RunHost(Host("video", sim.Port(), {"--steps", "extend id=92 attr=14 index=2; extend id=91 attr=14"}));
  const auto lines = run.Of("video");
  ASSERT_EQ(2u, lines.size()) << run.stderrText;
  EXPECT_EQ(1, lines[0]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(1, lines[1]["attribute"]["state"].asInt());
  EXPECT_EQ(2, lines[1]["attribute"]["list_index"].asInt());
  // The first GET belongs to the write, which needs the current document to keep its other fields.
  // The last one is the read, which must ask the camera again after the write.
  EXPECT_EQ(LapiRequests(sim), (std::vector<std::string>{std::string("GET ") + kEnhance, std::string("PUT ") + kEnhance,
                                                         std::string("GET ") + kEnhance}));
  // Sharpness keeps its 50 although the command never mentioned it; a body holding the rotation
  // alone would lose it.
  EXPECT_NE(LastPutBody(sim).find(R"({"ImageRotation":2,"Sharpness":50})"), std::string::npos) << LastPutBody(sim);
}

// The first read leaves a kept value of 0. If the write did not make that value invalid, the last
// read would still answer 0 from it instead of 3.
TEST(LapiRoads, AnOrientationSetReadsBackAtOnce) {
  constexpr const char* kEnhance = "/LAPI/V1.0/Channels/0/Image/Enhance";
  TempScenario scenario(Scenario("uniview", std::string("\"") + kEnhance + R"(":{"Sharpness":50,"ImageRotation":0})"));
  CameraSim sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()});
  ASSERT_TRUE(sim.Ready());
  // Read, set Rotate180, read again within the five seconds the reads are kept.
  const HostRun run = RunHost(Host(
      "video", sim.Port(), {"--steps", "extend id=91 attr=14; extend id=92 attr=14 index=3; extend id=91 attr=14"}));
  const auto lines = run.Of("video");
  // One line is expected per step, so the indices below follow the order read, write, read.
  ASSERT_EQ(3u, lines.size()) << run.stderrText;
  EXPECT_EQ(0, lines[0]["attribute"]["list_index"].asInt());
  EXPECT_EQ(1, lines[1]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(1, lines[2]["result"].asInt()) << run.stderrText;
  EXPECT_EQ(3, lines[2]["attribute"]["list_index"].asInt());
}
