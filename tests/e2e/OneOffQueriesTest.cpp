// The one-off queries through the host: what the plug-in writes into the host's memory for the
// profile names (4, 8) and the profile image records (7, 366), with two and with twelve profiles.
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>
#include <vector>

#include "tests/e2e/Processes.h"

namespace {

constexpr const char* kPassword = "one-off-1";
constexpr int kEntrySlots = 10;  // room of the host's profile image array

// A camera of twelve profiles Tok_1..Tok_12 named "Stream 1".."Stream 12", each 80x45 smaller than
// the one before and cycling through H.265, JPEG and H.264, on two sensors.
std::string TwelveProfiles() {
  Json::Value scenario;
  const char* encodings[] = {"H264", "H265", "JPEG"};
  for (int i = 1; i <= 12; ++i) {
    Json::Value p;
    p["token"] = "Tok_" + std::to_string(i);
    p["name"] = "Stream " + std::to_string(i);
    p["width"] = 1920 - 80 * i;
    p["height"] = 1080 - 45 * i;
    p["encoding"] = encodings[i % 3];
    scenario["profiles"].append(p);
  }
  scenario["device"]["manufacturer"] = "Tarnovale Corporation";
  scenario["device"]["model"] = "Tarnovale ZX-200";
  scenario["video_sources"] = 2;
  scenario["video_source_configs"] = 2;
  return Json::FastWriter().write(scenario);
}

struct Camera {
  explicit Camera(const std::string& json)
      : scenario(json), sim({"--password", kPassword, "--auth", "any", "--scenario", scenario.Path()}) {}
  Json::Value Query(const std::string& command, const std::vector<std::string>& extra) const {
    const HostRun run = RunHost(HostCommandLine(command, sim.Port(), kPassword, {}, extra));
    const auto results = run.Of("result");
    return results.empty() ? Json::Value() : results.front();
  }
  TempScenario scenario;
  CameraSim sim;
};

std::vector<std::string> Names(const Json::Value& line) {
  std::vector<std::string> names;
  for (const auto& name : line["names"]) names.push_back(name.asString());
  return names;
}

TEST(OneOffProfileNames, EverySlotShowsWhatTheCopyWrote) {
  Camera two(R"({})");
  Camera twelve(TwelveProfiles());
  Camera media1Only(R"({"media2": false})");
  ASSERT_TRUE(two.sim.Ready() && twelve.sim.Ready() && media1Only.sim.Ready());
  std::vector<std::string> allTwelve;
  for (int i = 1; i <= 12; ++i) allTwelve.push_back("Stream " + std::to_string(i));
  struct Case {
    const char* name;
    const Camera& camera;
    std::vector<std::string> arguments;
    int result;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"two profiles, room for four",
       two,
       {"--command", "4", "--a", "4", "--b", "32"},
       0,
       {"mainStream", "subStream", "", ""}},
      {"room for one", two, {"--command", "4", "--a", "1", "--b", "32"}, 0, {"mainStream"}},
      {"a slot of 8 bytes keeps 7 characters",
       two,
       {"--command", "4", "--a", "2", "--b", "8"},
       0,
       {"mainStr", "subStre"}},
      {"twelve profiles, room for fourteen",
       twelve,
       {"--command", "4", "--a", "14", "--b", "32"},
       0,
       [&] {
         auto names = allTwelve;
         names.insert(names.end(), {"", ""});
         return names;
       }()},
      {"twelve profiles, room for five",
       twelve,
       {"--command", "4", "--a", "5", "--b", "32"},
       0,
       {allTwelve.begin(), allTwelve.begin() + 5}},
      {"specific names with media2", twelve, {"--command", "8", "--a", "12", "--b", "32"}, 0, allTwelve},
      {"specific names with media1 copy nothing", media1Only, {"--command", "8", "--a", "2", "--b", "32"}, 0, {"", ""}},
      {"media1 profile names",
       media1Only,
       {"--command", "4", "--a", "3", "--b", "32"},
       0,
       {"mainStream", "subStream", ""}},
  };
  for (const Case& c : cases) {
    const Json::Value line = c.camera.Query("onvifsetinfo", c.arguments);
    EXPECT_EQ(c.result, line["result"].asInt()) << c.name;
    EXPECT_EQ(c.names, Names(line)) << c.name;
  }
}

TEST(OneOffProfileNames, ALoginThatFailsWritesNoNameAndAnswersMinusOne) {
  Camera two(R"({})");
  ASSERT_TRUE(two.sim.Ready());
  const HostRun run =
      RunHost(HostCommandLine("onvifsetinfo", two.sim.Port(), "wrong", {"--command", "4", "--a", "2", "--b", "32"}));
  const auto results = run.Of("result", "ONVIFSetInfo");
  ASSERT_EQ(1u, results.size()) << run.stderrText;
  EXPECT_EQ(-1, results[0]["result"].asInt());
  EXPECT_EQ((std::vector<std::string>{"", ""}), Names(results[0]));
}

// Both roads to the profile image records fill the host's array alike.
TEST(OneOffProfileImages, TwelveProfilesFillTenEntriesAndAnswerTwelve) {
  Camera twelve(TwelveProfiles());
  ASSERT_TRUE(twelve.sim.Ready());
  for (const auto& [command, extra] :
       {std::pair<std::string, std::vector<std::string>>{"setinfo", {"--command", "366", "--a", "1"}},
        {"onvifsetinfo", {"--command", "7", "--a", "1", "--b", "0"}}}) {
    const Json::Value line = twelve.Query(command, extra);
    ASSERT_EQ(12, line["result"].asInt()) << command;
    ASSERT_EQ(static_cast<unsigned>(kEntrySlots), line["entries"].size()) << command;
    const char* codecs[] = {"H264", "H265", "JPEG"};
    for (int i = 0; i < kEntrySlots; ++i) {
      const Json::Value& e = line["entries"][i];
      const int n = i + 1;
      EXPECT_EQ("Tok_" + std::to_string(n), e["token"].asString()) << command << " entry " << i;
      EXPECT_EQ(1920 - 80 * n, e["width"].asInt()) << command << " entry " << i;
      EXPECT_EQ(1080 - 45 * n, e["height"].asInt()) << command << " entry " << i;
      EXPECT_EQ(codecs[n % 3], e["codec"].asString()) << command << " entry " << i;
      // The maker word is removed from the model, the blank after it stays.
      EXPECT_EQ("Tarnovale_ ZX-200", e["maker_model"].asString()) << command << " entry " << i;
      // Entry 0 reads the first sensor, every later one the second: both have imaging settings.
      const Json::Value& imaging = e["imaging"];
      EXPECT_EQ(1, imaging["brightness"]["present"].asInt()) << command << " entry " << i;
      EXPECT_EQ(50.0, imaging["brightness"]["value"].asDouble()) << command << " entry " << i;
      EXPECT_EQ(100.0, imaging["brightness"]["max"].asDouble()) << command << " entry " << i;
      EXPECT_EQ(0.0, imaging["brightness"]["min"].asDouble()) << command << " entry " << i;
      EXPECT_EQ(1, imaging["exposure"]["present"].asInt()) << command << " entry " << i;
      EXPECT_EQ(20000.0, imaging["exposure"]["time"].asDouble()) << command << " entry " << i;
      EXPECT_EQ(1, imaging["white_balance"]["present"].asInt()) << command << " entry " << i;
      EXPECT_EQ(1, imaging["ir_cut"]["present"].asInt()) << command << " entry " << i;
    }
  }
}

TEST(OneOffProfileImages, OneSensorGivesImagingToTheFirstEntryOnly) {
  Camera two(R"({})");
  ASSERT_TRUE(two.sim.Ready());
  const Json::Value line = two.Query("setinfo", {"--command", "366", "--a", "1"});
  ASSERT_EQ(2, line["result"].asInt());
  const Json::Value& entries = line["entries"];
  ASSERT_EQ(static_cast<unsigned>(kEntrySlots), entries.size());
  EXPECT_EQ("Profile_1", entries[0]["token"].asString());
  EXPECT_EQ(1920, entries[0]["width"].asInt());
  EXPECT_EQ("H264", entries[0]["codec"].asString());
  EXPECT_EQ("FakeCam_FC-200", entries[0]["maker_model"].asString());
  EXPECT_EQ(1, entries[0]["imaging"]["contrast"]["present"].asInt());
  EXPECT_EQ("Profile_2", entries[1]["token"].asString());
  EXPECT_EQ(640, entries[1]["width"].asInt());
  EXPECT_EQ(360, entries[1]["height"].asInt());
  EXPECT_EQ(0, entries[1]["imaging"]["contrast"]["present"].asInt());
  EXPECT_EQ(0, entries[1]["imaging"]["exposure"]["present"].asInt());
  for (int i = 2; i < kEntrySlots; ++i) EXPECT_EQ("", entries[i]["token"].asString()) << "entry " << i;
}

TEST(OneOffProfileImages, NoRequestWordAsksNothing) {
  Camera two(R"({})");
  ASSERT_TRUE(two.sim.Ready());
  const Json::Value line = two.Query("setinfo", {"--command", "366", "--a", "0"});
  EXPECT_EQ(0, line["result"].asInt());
  EXPECT_EQ("", line["entries"][0]["token"].asString());
}

}  // namespace
