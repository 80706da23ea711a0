// The I/O, motion and connection interfaces through the real plug-in against camera-sim.
#include <gtest/gtest.h>

#include "tests/events/SimScenario.h"

namespace {

// Drives the plug-in's device calls from outside: a test describes a camera as JSON, starts a
// simulator from it, runs the host once for each step and reads back the result that the host
// reported for the call. What the camera was sent is checked separately, in the simulator's
// request log. The simulator lives as long as the test's camera object, so a later run meets what
// an earlier one changed, and the log adds up over the runs. The order of the runs within a test
// therefore matters.
Json::Value ResultOf(const HostRun& run, const std::string& call) {
  const auto results = run.Of("result", call);
  // A call without a result gives a null value, whose asInt() is 0 and asBool() false, so a check
  // for 1 fails as a plain mismatch. If the call has several results, the first one counts.
  return results.empty() ? Json::Value() : results.front();
}

// scenario must stay declared before sim: members are built in the order of declaration, and sim
// gets its arguments from the finished scenario. Destruction runs the other way round, so the
// scenario outlives the simulator.
struct Camera {
  explicit Camera(const Json::Value& s) : scenario(s), sim(SimArguments(scenario)) {}
  // Runs one host against this simulator. extra is taken by value, so the event mode can be
  // appended without changing the caller's list.
  HostRun Run(const std::string& command, std::vector<std::string> extra) const {
    extra.push_back("--event-mode");
    extra.push_back("5");  // these tests need no event pull thread
    return RunHost(HostArguments(command, sim.Port(), extra));
  }
  EventScenario scenario;
  CameraSim sim;
};

TEST(RelayOutputs, StatusWordsCountRelaysAndMarkTheNormallyOpenOnes) {
  Json::Value s;
  // The list follows the relays' order: the first idles closed, the second open.
  s["relay_idle_states"] = "closed,open";
  Camera camera(s);
  ASSERT_TRUE(camera.sim.Ready());
  const HostRun run = camera.Run("io", {"--op", "status"});
  const Json::Value status = ResultOf(run, "GetIOStatus");
  ASSERT_EQ(1, status["result"].asInt()) << run.stderrText;
  // 196610 is 0x00030002: the low half counts two relays, and the high half has one bit set for
  // each of them.
  EXPECT_EQ(196610u, status["first"].asUInt());
  // 131073 is 0x00020001: in the high half only bit 1 is set, for the second relay, the one that
  // idles open.
  EXPECT_EQ(131073u, status["second"].asUInt());
}

TEST(RelayOutputs, SwitchingSendsTheRelayTokenWithItsLogicalState) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  // The host counts relays from 0 and the camera's tokens count from 1, so relay 1 is
  // RelayOutput_2. Any nonzero value for on, here 5, has to arrive as active.
  EXPECT_EQ(1, ResultOf(camera.Run("io", {"--op", "set", "--relay", "1", "--on", "5"}), "SetOutput")["result"].asInt());
  // This camera has two relays, so index -1 lies below the range and index 2 just past it; both
  // must be refused with 0.
  EXPECT_EQ(0, ResultOf(camera.Run("io", {"--op", "set", "--relay", "-1"}), "SetOutput")["result"].asInt());
  EXPECT_EQ(0, ResultOf(camera.Run("io", {"--op", "set", "--relay", "2"}), "SetOutput")["result"].asInt());
  EXPECT_EQ(1, ResultOf(camera.Run("io", {"--op", "extend", "--id", "1", "--value", "5"}), "Extend")["result"].asInt());
  EXPECT_EQ(1, ResultOf(camera.Run("io", {"--op", "extend", "--id", "2"}), "Extend")["result"].asInt());
  const auto states = Requests(camera.sim, "SetRelayOutputState");
  // Five calls leave only two requests. Both Extend calls answer 1, yet at most one of them
  // reached the camera as a relay switch.
  ASSERT_EQ(2u, states.size());
  EXPECT_NE(std::string::npos, states[0]["body"].asString().find("RelayOutput_2"));
  EXPECT_NE(std::string::npos, states[0]["body"].asString().find(">active<"));
  EXPECT_NE(std::string::npos, states[1]["body"].asString().find("RelayOutput_1"));
  EXPECT_NE(std::string::npos, states[1]["body"].asString().find(">inactive<"));
}

TEST(RelayOutputs, SettingsAreWrittenWithModeDelayAndTheirOwnIdleState) {
  Json::Value s;
  s["relay_idle_states"] = "closed,open";
  Camera camera(s);
  ASSERT_TRUE(camera.sim.Ready());
  // Relay 1: monostable with the default 5 s (delay byte 0); relay 2: bistable (mask bit 2).
  const HostRun set = camera.Run("io", {"--op", "set-detail", "--delays", "0,9", "--bistable-mask", "4"});
  // Both writes come from this single call, in relay order, which is why writes[0] and writes[1]
  // can be matched to the two relays.
  EXPECT_EQ(1, ResultOf(set, "SetIODetailSetting")["result"].asInt());
  const auto writes = Requests(camera.sim, "SetRelayOutputSettings");
  ASSERT_EQ(2u, writes.size());
  const std::string first = writes[0]["body"].asString();
  EXPECT_NE(std::string::npos, first.find(">Monostable<"));
  EXPECT_NE(std::string::npos, first.find(">PT5S<"));
  EXPECT_NE(std::string::npos, first.find(">closed<")) << "the relay keeps its normally-closed idle state";
  const std::string second = writes[1]["body"].asString();
  EXPECT_NE(std::string::npos, second.find(">Bistable<"));
  EXPECT_NE(std::string::npos, second.find(">open<")) << "the relay keeps its normally-open idle state";
  // The delay of 9 given for this relay is not sent: a bistable relay stays as switched, so its
  // delay goes out as zero.
  EXPECT_NE(std::string::npos, second.find(">PT0S<"));
  // A second host process reads the settings back, so the values come from the camera and not from
  // anything the first run remembered. The delay byte 0 now reads as the 5 seconds that were
  // actually written.
  const Json::Value detail = ResultOf(camera.Run("io", {"--op", "get-detail"}), "GetIODetailSetting");
  EXPECT_EQ(2, detail["output_count"].asInt());
  EXPECT_EQ(2, detail["input_count"].asInt());
  EXPECT_EQ(-1, detail["word4"].asInt());
  EXPECT_EQ(5, detail["delays"][0].asInt());
  EXPECT_EQ(1, detail["idle_closed"][0].asInt());
  EXPECT_EQ(0, detail["idle_closed"][1].asInt());
  EXPECT_EQ("RelayOutput_1", detail["names"][0].asString());
  EXPECT_EQ(1, detail["last_mode"].asInt());
}

TEST(RelayOutputs, TwentyRelaysAreCutToSixteenWithNothingPastTheRecord) {
  Json::Value s;
  // Four more than the sixteen that the host's record has room for.
  s["relay_outputs"] = 20;
  Camera camera(s);
  ASSERT_TRUE(camera.sim.Ready());
  const Json::Value detail = ResultOf(camera.Run("io", {"--op", "get-detail"}), "GetIODetailSetting");
  EXPECT_EQ(16, detail["output_count"].asInt());
  EXPECT_EQ("RelayOutput_16", detail["names"][15].asString());
  // The guard shows that relays 17 to 20 did not spill over the end of the record.
  EXPECT_TRUE(detail["guard_intact"].asBool());
  const Json::Value status = ResultOf(camera.Run("io", {"--op", "status"}), "GetIOStatus");
  // All sixteen bits of the high half are set and the low half is 16. An uncut count of 20 would
  // show in the low half.
  EXPECT_EQ(0xFFFF0000u + 16u, status["first"].asUInt());
  camera.Run("io", {"--op", "set-detail"});
  // The limit holds for writing too: relays 17 to 20 keep their settings.
  EXPECT_EQ(16u, Requests(camera.sim, "SetRelayOutputSettings").size());
}

TEST(MotionRegion, FourByTwoLayoutGivesTheHostTwoCells) {
  Json::Value s;
  s["cell_motion"]["columns"] = 4;
  s["cell_motion"]["rows"] = 2;
  // Decodes to the bytes 0x00 0x90, a PackBits literal of the one byte 0x90, or 1001 0000. With
  // four columns, the first and last cells of the top row are set.
  s["cell_motion"]["active_cells"] = "AJA=";
  Camera camera(s);
  ASSERT_TRUE(camera.sim.Ready());
  const Json::Value region = ResultOf(camera.Run("motion", {}), "GetMotionRegion");
  ASSERT_EQ(1, region["result"].asInt());
  ASSERT_EQ(2u, region["entries"].size());
  // The order is left, right, top, bottom. The expected text is exactly 12 characters long, so the
  // cut drops the writer's line feed, while a fifth element would still show as a comma in place
  // of the bracket.
  EXPECT_EQ("[0,90,0,120]", Json::FastWriter().write(region["entries"][0]).substr(0, 12));
  EXPECT_EQ(270, region["entries"][1][0].asInt());
  EXPECT_EQ(360, region["entries"][1][1].asInt());
}

TEST(MotionRegion, LongLayoutsAndGridsPastTheHostsArrayAnswerWithinTheArray) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    const char* cells;  // Base64 of the PackBits cells
    int layoutBytes;    // the layout text runs on to about this long, on one line
    size_t entries;
  };
  // The first case changes only the length of the layout text, so it must still give two cells.
  // The second sets all 10,000 cells of its grid, and the host's array ends at 4096.
  const Case cases[] = {
      {"ThreeHundredKilobyteLayout", 4, 2, "AJA=", 300 * 1024, 2},
      {"HundredByHundredGridAllSet", 100, 100, "gf+B/4H/gf+B/4H/gf+B/4H/gf8=", 0, 4096},
  };
  for (const auto& c : cases) {
    Json::Value s;
    s["cell_motion"]["columns"] = c.columns;
    s["cell_motion"]["rows"] = c.rows;
    s["cell_motion"]["active_cells"] = c.cells;
    s["cell_motion"]["layout_bytes"] = c.layoutBytes;
    Camera camera(s);
    ASSERT_TRUE(camera.sim.Ready()) << c.name;
    const HostRun run = camera.Run("motion", {});
    // The exit code comes first, because a host that crashed has no result worth comparing.
    ASSERT_EQ(0, run.exitCode) << c.name << run.stderrText.substr(0, 2000);
    const Json::Value region = ResultOf(run, "GetMotionRegion");
    ASSERT_EQ(1, region["result"].asInt()) << c.name;
    EXPECT_EQ(c.entries, region["entries"].size()) << c.name;
    EXPECT_TRUE(region["guard_intact"].asBool()) << c.name;
  }
}

TEST(ConnectionCommands, NetworkAddressIsReadFromTheCamera) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  const Json::Value info = ResultOf(camera.Run("conn", {"--command", "321"}), "Extend");
  ASSERT_EQ(1, info["result"].asInt());
  EXPECT_EQ("00:1a:2b:3c:4d:5e", info["mac"].asString());
  EXPECT_EQ("255.255.255.0", info["netmask"].asString());
  EXPECT_EQ("127.0.0.254", info["gateway"].asString());
  EXPECT_EQ("127.0.0.53", info["dns"].asString());
  EXPECT_EQ("fakecam", info["host_name"].asString());
  // The port is taken from the simulator and not written as a constant, since it belongs to the
  // running instance.
  EXPECT_EQ(camera.sim.Port(), info["onvif_port"].asInt());
  EXPECT_EQ(1, info["netmask_written"].asInt());
}

TEST(ConnectionCommands, AddressAndNameAreWrittenWithEscapedTexts) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  EXPECT_EQ(1, ResultOf(camera.Run("conn", {"--command", "322", "--address", "127.0.0.9", "--netmask", "255.255.0.0"}),
                        "Extend")["result"]
                   .asInt());
  EXPECT_EQ(1, ResultOf(camera.Run("conn", {"--command", "323", "--name", "cam<&>1"}), "Extend")["result"].asInt());
  const auto set = Requests(camera.sim, "SetNetworkInterfaces");
  ASSERT_EQ(1u, set.size());
  EXPECT_NE(std::string::npos, set[0]["body"].asString().find(">127.0.0.9<"));
  // The host passes a dotted mask, but ONVIF carries a prefix length: two full bytes of ones make
  // 16.
  EXPECT_NE(std::string::npos, set[0]["body"].asString().find("PrefixLength>16<"));
  const auto scopes = Requests(camera.sim, "SetScopes");
  ASSERT_EQ(1u, scopes.size());
  // The search runs over the raw request body, so the three special characters must appear as
  // entities. Unescaped, they would break the XML.
  EXPECT_NE(std::string::npos, scopes[0]["body"].asString().find("onvif://www.onvif.org/name/cam&lt;&amp;&gt;1"));
}

TEST(ConnectionCommands, RenamingAnAccountCreatesTheNewOneThenDeletesTheOldOne) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  ASSERT_EQ(1, ResultOf(camera.Run("conn", {"--command", "360", "--name", "old", "--user-password", "p1"}),
                        "Extend")["result"]
                   .asInt());
  // The new account must be created before the old one is deleted: in the opposite order, a failed
  // create would leave the user with no account at all.
  const HostRun rename = camera.Run("conn", {"--command", "246", "--operation", "1", "--first", "old", "--second",
                                             "new", "--user-password", "p2", "--level", "1"});
  EXPECT_EQ(1, ResultOf(rename, "Extend")["result"].asInt()) << rename.stderrText;
  const auto deletes = Requests(camera.sim, "DeleteUsers");
  ASSERT_EQ(1u, deletes.size());
  EXPECT_NE(std::string::npos, deletes[0]["body"].asString().find(">old<"));
  const Json::Value list = ResultOf(camera.Run("conn", {"--command", "359"}), "Extend");
  EXPECT_EQ(2, list["count"].asInt());  // admin and new
  // A create that fails (the name exists) deletes nothing.
  camera.Run("conn", {"--command", "246", "--operation", "1", "--first", "admin", "--second", "new"});
  // Still the one delete of the successful rename, as the log keeps the requests of earlier runs.
  EXPECT_EQ(1u, Requests(camera.sim, "DeleteUsers").size());
}

TEST(ConnectionCommands, PresetListFillsTheCapacityAndCountsAll) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  // The camera holds one preset; four more make five.
  for (int i = 2; i <= 5; ++i) {
    const Json::Value set = ResultOf(camera.Run("conn", {"--command", "390", "--operation", "2", "--name",
                                                         "Spot " + std::to_string(i), "--profile-token", "Profile_1"}),
                                     "Extend");
    ASSERT_EQ(1, set["result"].asInt()) << "preset " << i;
  }
  // Taken after the presets are set, so that any lookups made by those calls do not count against
  // the list.
  const size_t asked = Requests(camera.sim, "GetPresets").size();
  const Json::Value list = ResultOf(
      camera.Run("conn", {"--command", "390", "--operation", "0", "--capacity", "2", "--profile-token", "Profile_1"}),
      "Extend");
  EXPECT_EQ(1, list["result"].asInt());
  EXPECT_EQ(1, list["result_word"].asInt());
  // The capacity limits the entries written, not the count: two are filled in the camera's order,
  // while count reports all five.
  ASSERT_EQ(2u, list["entries"].size());
  EXPECT_EQ(5, list["count"].asInt());
  EXPECT_EQ("Preset 1", list["entries"][0]["name"].asString());
  EXPECT_EQ("Spot 2", list["entries"][1]["name"].asString());
  const auto presets = Requests(camera.sim, "GetPresets");
  ASSERT_EQ(asked + 1, presets.size()) << "the list asks the camera once";
  EXPECT_NE(std::string::npos, presets.back()["body"].asString().find(">Profile_1<"));
}

TEST(ConnectionCommands, PresetListWithoutAProfileTokenAsksNothing) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  const Json::Value list =
      ResultOf(camera.Run("conn", {"--command", "390", "--operation", "0", "--capacity", "2"}), "Extend");
  // A missing token is no failure: the call succeeds with an empty list, without a request to the
  // camera.
  EXPECT_EQ(1, list["result"].asInt());
  EXPECT_EQ(0, list["count"].asInt());
  EXPECT_EQ(0u, list["entries"].size());
  EXPECT_TRUE(Requests(camera.sim, "GetPresets").empty());
}

TEST(ConnectionCommands, UnknownAndRetiredCommandsAnswerFalse) {
  Camera camera(Json::Value(Json::objectValue));
  ASSERT_TRUE(camera.sim.Ready());
  const HostRun run = camera.Run("conn", {"--command", "9999"});
  EXPECT_EQ(0, ResultOf(run, "Extend")["result"].asInt());
  EXPECT_EQ(0, ResultOf(camera.Run("conn", {"--command", "326"}), "Extend")["result"].asInt());
  // Sent with --null-record, and expected to answer 0 like the other two.
  EXPECT_EQ(0, ResultOf(camera.Run("conn", {"--command", "376", "--null-record", "1"}), "Extend")["result"].asInt());
}

}  // namespace
