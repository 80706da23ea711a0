// The Ability adapter against an Ability camera: HTTPS with the certificate checked and the plain
// fallback, a fresh login with its session header per operation, the capability text against its
// golden file, and the settings, orientation, sensor and clock requests.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/webapi/CapturedOutput.h"
#include "tests/webapi/FakeAbilityCamera.h"
#include "webapi/AbilityCGI.h"

using namespace webapi_test;

namespace {

// Runs the adapter against a local fake camera that answers from a parameter map and records the
// requests it receives, so a test can judge both the adapter's result and the exact targets sent.
// Tests that talk to a camera build it first, then take an adapter from the helper below, which
// needs the camera's port. This map is the usual starting state: stream 0 is h265 with a variable
// bitrate, stream 1 is h264 with a constant one, so the two take different paths when read. Tests
// needing other replies copy and alter the map or pass their own.
const std::map<std::string, std::string> kParameters = {
    {"root.Image.I0.StreamCapabilities",
     "h264:1920x1080,1280x720,640x360;Framerate:h264_max:25,h264_min:5,Gop:h264_max:50,h264_min:2"},
    {"root.Image.I0.Appearance.VideoInfo", "h265,1920X1080"},
    {"root.Image.I0.Appearance.GOV", "50"},
    {"root.Image.I0.Stream.FPS", "25"},
    {"root.Image.I0.RateControl.Mode", "vbr"},
    {"root.Image.I0.RateControl.VBRBitrate", "4096kbps"},
    {"root.Image.I0.RateControl.VideoQuality", "Low"},
    {"root.Image.I0.RateControl.CBRBitrate", "2048kbps"},
    {"root.Image.I1.Enabled", "yes"},
    {"root.Image.I1.StreamCapabilities", "h264:640x360,320x180;"},
    {"root.Image.I1.Appearance.VideoInfo", "h264,640X360"},
    {"root.Image.I1.Stream.FPS", "15"},
    {"root.Image.I1.RateControl.Mode", "cbr"},
    {"root.Image.I1.RateControl.CBRBitrate", "512kbps"},
    {"root.ImageSource.I0.Sensor.Brightness", "60"},
    {"root.ImageSource.I0.Sensor.Contrast", "40"},
};

// Binary mode keeps line ends as stored, so the comparison is byte for byte. A file that cannot be
// opened gives an empty string and shows up as a mismatch in the caller, not as an error here.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(VISTREL_WEBAPI_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

webapi::HttpSettings Trusting() {
  webapi::HttpSettings settings;
  settings.trustedCertificatesFile = FakeAbilityCamera::CertificateFile();
  return settings;
}

// The connection holds the port the camera got when it was built, so the camera has to stay alive
// for as long as the returned adapter is used. Passing {} for http replaces the trust in the test
// certificate with default settings.
AbilityCGI Adapter(const FakeAbilityCamera& camera, webapi::HttpSettings http = Trusting(),
                   const char* password = FakeAbilityCamera::kPassword) {
  AbilityCGI adapter({}, std::move(http));
  adapter.SetConnection("127.0.0.1", camera.Port(), FakeAbilityCamera::kUser, password);
  return adapter;
}

}  // namespace

TEST(AbilityCGI, ATrustedCertificateKeepsEveryRequestOnHttps) {
  FakeAbilityCamera camera(true, kParameters);
  AbilityCGI adapter = Adapter(camera);
  std::vector<char> buffer(8192);
  ProfileInfoBuffer info{};
  info.buffer = buffer.data();
  info.bufferSize = static_cast<std::uint32_t>(buffer.size());
  ASSERT_TRUE(adapter.GetProfileInfo(&info));
  EXPECT_EQ(std::string(buffer.data()), Golden("ability_capability.txt"));
  const auto requests = camera.Requests();
  // The two are the login and the parameter list. ASSERT stops the test here, because the indexing
  // below would read past the end of a shorter list.
  ASSERT_EQ(requests.size(), 2u);
  for (const AbilityRequest& request : requests) EXPECT_TRUE(request.secure) << request.target;
  EXPECT_EQ(requests[0].sessionId, "<absent>");
  EXPECT_EQ(requests[1].sessionId, FakeAbilityCamera::kSession);  // the carriage return is not sent on
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/cgi-bin/param.cgi?action=list&group=Image.I0,Image.I1");
}

TEST(AbilityCGI, AnUntrustedCertificateOrNoHttpsFallsBackToPlainHttp) {
  // With true the camera offers HTTPS but its certificate is not accepted; with false there is no
  // HTTPS at all. Both passes must end in the same two plain requests, a login and the clock
  // update.
  for (const bool https : {true, false}) {
    FakeAbilityCamera camera(https, kParameters);
    AbilityCGI adapter = Adapter(camera, {});  // the system's store knows no test authority
    // Has to exist before the call below, so that whatever the failed secure login prints is
    // caught.
    CapturedOutput out;
    EXPECT_TRUE(adapter.SetDateTime()) << https;
    const auto requests = camera.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const AbilityRequest& request : requests) EXPECT_FALSE(request.secure);
    // rfind from position 0 is a prefix test; the rest of the target carries the current time and
    // cannot be compared.
    EXPECT_EQ(requests[1].target.rfind("/cgi-bin/date.cgi?action=set&year=", 0), 0u);
    // The failed secure login leaves a line, never its URL with the encrypted password.
    EXPECT_EQ(out.text.find("Pwd="), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find(FakeAbilityCamera::kPassword), std::string::npos);
  }
}

TEST(AbilityCGI, SessionIdsWithControlCharactersAreRefused) {
  FakeAbilityCamera camera(true, kParameters);
  // The literal is split because a hex escape takes every hex digit that follows: written as one
  // piece, \x0112 would be a single escape. The control character stands between printable ones,
  // so trimming the line end cannot remove it.
  camera.SetSessionText(
      "ab\x01"
      "12\r\n");
  AbilityCGI adapter = Adapter(camera);
  EXPECT_FALSE(adapter.SetImageOrientation(1));
  EXPECT_EQ(camera.Requests().size(), 1u);  // only the login
}

TEST(AbilityCGI, PasswordsLongerThan32CharactersSendNothing) {
  FakeAbilityCamera camera(true, kParameters);
  // 33 characters, one past the limit. The refusal comes before the login, so the camera's request
  // list stays empty.
  AbilityCGI adapter = Adapter(camera, Trusting(), "123456789012345678901234567890123");
  EXPECT_FALSE(adapter.SetDateTime());
  EXPECT_TRUE(camera.Requests().empty());
}

TEST(AbilityCGI, PasswordEncryptionPadsToWholeBlocks) {
  AbilityCGI adapter;
  const AbilitySettings settings;
  // The text is the password's two-digit length followed by the password. Here that is 16 bytes,
  // already a whole block, yet a full block of padding is added: 32 bytes, which Base64 writes as
  // 44 characters. The next case has 34 bytes, padded to 48, giving 64 characters.
  EXPECT_EQ(adapter.EncryptPassword(settings.loginKey, "14" + std::string(14, 'p')).size(), 44u);  // 32 bytes
  EXPECT_EQ(adapter.EncryptPassword(settings.loginKey, "32" + std::string(32, 'p')).size(), 64u);  // 48 bytes
  EXPECT_EQ(adapter.EncryptPassword(settings.loginKey, "").size(), 24u);                           // one pad block
}

TEST(AbilityCGI, PortZeroMeansTheSecurePort) {
  AbilityCGI adapter;
  adapter.SetConnection("cam", 0, "u", "p");
  EXPECT_EQ(adapter.Connection().port, 443);
}

TEST(AbilityCGI, ReadingBothStreams) {
  FakeAbilityCamera camera(true, kParameters);
  AbilityCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  // A value other than the expected 0, so the check below proves that the read overwrites it.
  settings.selector = 4;
  ASSERT_TRUE(adapter.GetVideoSetting(&settings));
  EXPECT_EQ(settings.selector, 0);
  EXPECT_EQ(settings.streamCount, 2);
  const VendorStreamEntry& main = settings.streams[0];
  EXPECT_EQ(main.codec, 1);
  EXPECT_EQ(main.width, 1920);
  EXPECT_EQ(main.height, 1080);
  EXPECT_EQ(main.gop, 50);
  EXPECT_EQ(main.rateControl, 1);
  EXPECT_EQ(main.quality, 4);  // "Low"
  // The map also holds a constant bitrate of 2048 for this stream; the vbr mode makes 4096 the one
  // that is read. The frame rate lands in the rc2 field even so.
  EXPECT_EQ(main.rc1Bitrate, 4096);
  EXPECT_EQ(main.rc2FrameRate, 25);
  EXPECT_EQ(settings.streams[1].rateControl, 2);
  EXPECT_EQ(settings.streams[1].rc2Bitrate, 512);
}

// The camera lists a stream's size as it takes it in an update: width and height after commas.
TEST(AbilityCGI, ASizeWrittenWithCommasReadsBothNumbers) {
  for (const char* info : {"h264,1280,720", "h264,1280X720"}) {
    auto parameters = kParameters;
    parameters["root.Image.I0.Appearance.VideoInfo"] = info;
    FakeAbilityCamera camera(true, parameters);
    AbilityCGI adapter = Adapter(camera);
    VendorVideoSettings settings{};
    ASSERT_TRUE(adapter.GetVideoSetting(&settings));
    EXPECT_EQ(settings.streams[0].width, 1280) << info;
    EXPECT_EQ(settings.streams[0].height, 720) << info;
  }
}

TEST(AbilityCGI, ALongCodecWordIsHeldToItsBuffer) {
  auto parameters = kParameters;
  // Only the codec word is oversized; the size after it is well formed. The read must still
  // succeed, with the word giving codec 0.
  parameters["root.Image.I0.Appearance.VideoInfo"] = std::string(200, 'w') + ",800X600";
  FakeAbilityCamera camera(true, parameters);
  AbilityCGI adapter = Adapter(camera);
  VendorVideoSettings settings{};
  ASSERT_TRUE(adapter.GetVideoSetting(&settings));
  EXPECT_EQ(settings.streams[0].codec, 0);
}

TEST(AbilityCGI, WritingSendsOnlyWhatDiffers) {
  FakeAbilityCamera camera(true, kParameters);
  AbilityCGI adapter = Adapter(camera);
  VendorVideoSettings same{};
  ASSERT_TRUE(adapter.GetVideoSetting(&same));
  const std::size_t before = camera.Requests().size();
  ASSERT_TRUE(adapter.SetVideoSetting(&same));
  EXPECT_EQ(camera.Requests().size(), before + 3);  // two logins and the settings list, no update

  // One stream in the count keeps stream 1 out of the update. Quality 0 is written as Normal, and
  // a gop of 0 is replaced by 30, which is also stored back in the caller's structure.
  VendorVideoSettings changed = same;
  changed.streamCount = 1;
  changed.streams[0].quality = 0;
  changed.streams[0].rc1Bitrate = 6144;
  changed.streams[0].gop = 0;
  ASSERT_TRUE(adapter.SetVideoSetting(&changed));
  EXPECT_EQ(changed.streams[0].gop, 30);
  const auto requests = camera.Requests();
  ASSERT_GE(requests.size(), 3u);
  // Counted from the end because logins and the settings list come earlier. The order matters: the
  // start trigger, then one update with all of the stream's values, including unchanged ones such
  // as FPS=25, then the finish request.
  EXPECT_EQ(requests[requests.size() - 3].target, "/cgi-bin/param.cgi?action=update&Image.StreamStartTrigger=2");
  EXPECT_EQ(requests[requests.size() - 2].target,
            "/cgi-bin/param.cgi?action=update&Image.I0.Enabled=yes&Image.I0.Appearance.VideoInfo=h265,1920,1080"
            "&Image.I0.Stream.FPS=25&Image.I0.Appearance.GOV=30&Image.I0.RateControl.Mode=vbr"
            "&Image.I0.RateControl.VideoQuality=Normal&Image.I0.RateControl.VBRBitrate=6144kbps");
  EXPECT_EQ(requests.back().target, "/cgi-bin/param.cgi?action=update&Image.SettingFinish");
  EXPECT_EQ(requests.back().method, "GET");
}

TEST(AbilityCGI, OrientationSensorAndActivation) {
  FakeAbilityCamera camera(true, kParameters);
  AbilityCGI adapter = Adapter(camera);
  // 9 has no flip word, so the update goes out with nothing after the ampersand and the call still
  // returns true.
  EXPECT_TRUE(adapter.SetImageOrientation(9));
  EXPECT_EQ(camera.Requests().back().target, "/cgi-bin/param.cgi?action=update&");
  EXPECT_TRUE(adapter.SetImageOrientation(4));
  EXPECT_EQ(camera.Parameters().at("root.Image.I0.Appearance.FlipType"), "horizontal");
  // Selector -1 writes all five sensor values at once. 57 is stored as 50 and 68 further down
  // reads back as 60, the ten below in both cases, so a value need not come back as it was given.
  EXPECT_TRUE(adapter.SetSensorSetting(-1, 57));
  const auto stored = camera.Parameters();
  for (const char* name : {"Brightness", "Contrast", "ColorDesaturation", "Sharpness", "Gamma"})
    EXPECT_EQ(stored.at(std::string("root.ImageSource.I0.Sensor.") + name), "50") << name;
  // Starting at -1, outside the 0 to 100 range, shows up any output the call leaves unwritten.
  int value = -1, minimum = -1, maximum = -1;
  EXPECT_TRUE(adapter.SetSensorSetting(0, 68));
  EXPECT_TRUE(adapter.GetSensorSetting(0, &value, &minimum, &maximum));
  EXPECT_EQ(value, 60);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 100);

  // The factory account is not this camera's: no account is registered.
  const std::size_t before = camera.Requests().size();
  EXPECT_FALSE(adapter.ActivateDevice("new-pass"));
  const auto requests = camera.Requests();
  for (std::size_t i = before; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].target.find("action=register"), std::string::npos);
  EXPECT_FALSE(adapter.ActivateDevice(""));
}

namespace {

// The bounds are strings so that a case can announce numbers no int holds, such as 4294967295,
// exactly as the camera would write them.
struct FrameRateCase {
  const char* name;
  std::string highest;  // h264_max as the camera writes it
  std::string lowest;   // h264_min
  std::string fps;      // the FPS line's list
};

// Counts down with no comma after the last rate: 3 and 1 give "3,2,1". A highest below the lowest
// gives an empty string.
std::string FpsList(int highest, int lowest) {
  std::string list;
  for (int rate = highest; rate >= lowest; --rate) list += std::to_string(rate) + (rate > lowest ? "," : "");
  return list;
}

}  // namespace

TEST(AbilityCGI, FrameRateListsAreBoundedWhateverTheCameraAnnounces) {
  // The highest rate is capped at 1000, and 0 or text without leading digits takes the defaults 30
  // and 1. Numbers past the int range wrap first: 4294967295 becomes -1, which as the highest
  // leaves the list empty, while a lowest that wraps below zero becomes 1.
  const FrameRateCase cases[] = {
      {"LargestInteger", "2147483647", "1", FpsList(1000, 1)},
      {"JustPastTheBound", "1001", "5", FpsList(1000, 5)},
      {"Ordinary", "25", "5", FpsList(25, 5)},
      {"ZeroTakesTheDefaults", "0", "0", FpsList(30, 1)},
      {"SignsAreNoDigits", "-1", "-2147483648", FpsList(30, 1)},
      {"WrapsToMinusOne", "4294967295", "1", ""},
      {"WrapsToTheSmallestInteger", "2147483648", "1", ""},
      {"LowestWrapsToTheSmallestInteger", "30", "2147483648", FpsList(30, 1)},
      {"LowestAboveHighest", "5", "25", ""},
  };
  for (const auto& c : cases) {
    const std::string capabilities =
        "h264:1920x1080;Framerate:h264_max:" + c.highest + ",h264_min:" + c.lowest + ",Gop:h264_max:50,h264_min:2";
    FakeAbilityCamera camera(true, {{"root.Image.I0.StreamCapabilities", capabilities}});
    AbilityCGI adapter = Adapter(camera);
    // The longest list, 1000 down to 1, takes 3892 characters by itself.
    std::vector<char> buffer(65536);
    ProfileInfoBuffer info{};
    info.buffer = buffer.data();
    info.bufferSize = static_cast<std::uint32_t>(buffer.size());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(adapter.GetProfileInfo(&info)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    // Shows that the whole text fitted, so the search below does not run on a cut one.
    ASSERT_LT(info.neededSize, buffer.size()) << c.name;
    const std::string text(buffer.data());
    const std::string key = "Stream00.All.1920x1080.FPS=";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << text;
    // The value runs from the end of the key to the line feed, hence both subtractions.
    EXPECT_EQ(c.fps, text.substr(at + key.size(), text.find('\n', at) - at - key.size())) << c.name;
  }
  // The peak covers the whole process since it started, so tests run earlier in the same process
  // count towards the 256 MiB limit too.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "peak resident memory in KiB";
}
