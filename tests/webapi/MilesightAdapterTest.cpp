// The Milesight adapter against a fake of the camera's CGI interface: capability text, settings
// read and write, rotation, activation (decrypted by the fake with OpenSSL) and mistyped replies.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "tests/webapi/MakerFake.h"
#include "webapi/AdapterKeys.h"
#include "webapi/MilesightCGI.h"
#include "webapi/TVTCGI.h"

using namespace webapi_test;

namespace {

// The fake looks requests up by this complete text, so the verb and the order of the query names
// are part of what the tests check.
constexpr const char* kFrameRatePath = "POST /cgi-bin/operator/operator.cgi?action=get.video.framerate";
constexpr const char* kConfigPath =
    "POST /ipc_config?JSON&maincodec&maincodecres&framerate1&bitrate1&ratecontrol1&smartstreamswitch&smartstreamlevel"
    "&ipratio1&h264priprofile&jpegpriquality&pristreamh&pristreamw&vbrpriquality&enablesubstream&subcodec&subcodecres"
    "&framerate2&bitrate2&ratecontrol2&subsmartstream&subsmartlevel&ipratio2&h264secprofile&jpegsecquality"
    "&substreamh&substreamw&vbrsecquality";
constexpr const char* kSetPrefix = "GET /cgi-bin/operator/operator.cgi?action=set.video.general";

// The lists are uneven on purpose: one entry has a frame rate of 0, and the second stream has no
// mjpeg member at all.
constexpr const char* kFrameRates = R"({"stream_count":2,
 "stream_0":{"h264":{"resolution":[{"width":1920,"height":1080,"frame_rate":3},{"width":1920,"height":1920,"frame_rate":0}]},
             "h265":{"resolution":[{"width":3840,"height":960,"frame_rate":25}]},
             "mjpeg":{"resolution":[{"width":1280,"height":720,"frame_rate":25}]}},
 "stream_1":{"h264":{"resolution":[{"width":640,"height":360,"frame_rate":2}]},
             "h265":{"resolution":[{"width":640,"height":640,"frame_rate":2}]}}})";

// Every value is a string, numbers included, so the adapter has to convert them. The replies
// further down that hold real arrays, objects and booleans in these places are the counterpart.
constexpr const char* kConfig = R"({"config_par":[{"maincodec":"3","pristreamw":"1920","pristreamh":"1080",
 "ipratio1":"50","framerate1":"24","bitrate1":"4096","smartstreamswitch":"0","ratecontrol1":"1","vbrpriquality":"1",
 "enablesubstream":"1","subcodec":"1","substreamw":"640","substreamh":"360","ipratio2":"20","framerate2":"14",
 "bitrate2":"512","subsmartstream":"0","ratecontrol2":"0","vbrsecquality":"2"}]})";

using MilesightFixture = MakerAdapterTest<MilesightCGI>;

TEST_F(MilesightFixture, CapabilityTextMatchesTheGoldenFile) {
  fake.Answer(kFrameRatePath, kFrameRates);
  ExpectGoldenCapabilityText(adapter, "milesight_capability.txt");
  const auto requests = fake.RequestsTo(kFrameRatePath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_TRUE(CheckBasic(requests[0], "admin", "secret"));
  // The request is a POST whose parameters are all in the query, yet it must still announce the
  // form content type.
  EXPECT_EQ("application/x-www-form-urlencoded", requests[0].Header("Content-Type"));
}

TEST_F(MilesightFixture, ReadMapsTheConfiguration) {
  fake.Answer(kConfigPath, kConfig);
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  ASSERT_EQ(2, s.streamCount);
  EXPECT_EQ(kVendorCodecH265, s.streams[0].codec);
  EXPECT_EQ(1920, s.streams[0].width);
  EXPECT_EQ(50, s.streams[0].gop);
  EXPECT_EQ(1, s.streams[0].rateControl);
  // The 24 in the reply is read as 25, and 14 in the second stream as 15. The write test has no
  // such shift: a frame rate of 20 goes out as 20.
  EXPECT_EQ(25, s.streams[0].rc1FrameRate) << "the camera counts frame rates from 0";
  EXPECT_EQ(4096, s.streams[0].rc1Bitrate);
  // The quality scale is translated as well: vbrpriquality 1 is read as 3.
  EXPECT_EQ(3, s.streams[0].quality);
  // The MJPEG code depends on the direction: the configuration reply has 1 for it, while a write
  // sends 2. H.265 is 3 both ways.
  EXPECT_EQ(kVendorCodecMjpeg, s.streams[1].codec);
  // Rate control "0" is read as mode 2 and "1" as mode 1; a write turns mode 2 back into 0.
  EXPECT_EQ(2, s.streams[1].rateControl);
  EXPECT_EQ(15, s.streams[1].rc2FrameRate);
  EXPECT_EQ(512, s.streams[1].rc2Bitrate);
}

TEST_F(MilesightFixture, WriteSendsEveryStreamInOneRequest) {
  // The first stream is in mode 2 and sends the frame rate and bitrate of that mode. The second is
  // in mode 3, which goes out as smart_stream_enable 1 with its frame rate of 10 but with neither
  // a rate control mode nor its 900. Its zero width, height and gop are left out too. A deviation
  // in the query would end in a 404 and a false result.
  fake.Answer(kSetPrefix + std::string("&media_profile_codec_0=3&media_profile_resolution_width_0=1280"
                                       "&media_profile_resolution_height_0=720&media_profile_framerate_0=20"
                                       "&media_profile_gop_0=40&media_profile_ratecontrol_mode_0=0"
                                       "&media_profile_smart_stream_enable_0=0"
                                       "&media_profile_ratecontrol_targetbitrate_0=2048"
                                       "&media_profile_codec_1=0&media_profile_framerate_1=10"
                                       "&media_profile_smart_stream_enable_1=1"),
              "ok");
  VendorVideoSettings s{};
  s.streamCount = 2;
  s.streams[0] = {1280, 720, kVendorCodecH265, 40, 2, 0, 0, 0, 2048, 20, 0, 0};
  s.streams[1] = {0, 0, kVendorCodecH264, 0, 3, 0, 0, 0, 0, 0, 900, 10};
  EXPECT_TRUE(adapter.SetVideoSetting(&s));
  ASSERT_EQ(1u, fake.Requests().size());
  EXPECT_TRUE(CheckBasic(fake.Requests()[0], "admin", "secret"));
}

TEST_F(MilesightFixture, VbrQualityCodes) {
  // In mode 1 the quality goes out as a code, here 5 as 0. The zero sizes, gop, frame rate and
  // bitrate are absent, but the quality code is sent although it is 0, so a zero must not be
  // dropped after the translation.
  fake.Answer(kSetPrefix + std::string("&media_profile_codec_0=2&media_profile_ratecontrol_mode_0=1"
                                       "&media_profile_smart_stream_enable_0=0&media_profile_vbr_quality_0=0"),
              "ok");
  VendorVideoSettings s{};
  s.streamCount = 1;
  s.streams[0].codec = kVendorCodecMjpeg;
  s.streams[0].rateControl = 1;
  s.streams[0].quality = 5;
  EXPECT_TRUE(adapter.SetVideoSetting(&s));
}

TEST_F(MilesightFixture, ABlockOfMoreThanEightStreamsWritesEight) {
  VendorVideoSettings s{};
  // The count is far past the eight streams a write may send. A loop that trusted it would read
  // beyond them.
  s.streamCount = 40;
  EXPECT_FALSE(adapter.SetVideoSetting(&s)) << "the fake knows no such request";
  ASSERT_EQ(1u, fake.Requests().size());
  const std::string line = fake.Requests()[0].requestLine;
  EXPECT_NE(std::string::npos, line.find("media_profile_codec_7=0"));
  EXPECT_EQ(std::string::npos, line.find("media_profile_codec_8="));
  // With no streams there is nothing to set: the call fails before it sends anything, so the
  // fake's count stays at the one request made above.
  s.streamCount = 0;
  EXPECT_FALSE(adapter.SetVideoSetting(&s));
  EXPECT_EQ(1u, fake.Requests().size());
}

// Pairs the code given to the adapter with the rotation value expected in the request.
struct RotationCase {
  int code;
  int rotation;
};

TEST_F(MilesightFixture, RotationValues) {
  // Only 2, 4 and 5 turn the picture, to 1, 2 and 3. The codes 1 and 3 and the out-of-range 9 all
  // go out as 0, so an unknown code resets the rotation and does not fail.
  const std::vector<RotationCase> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {5, 3}, {9, 0}};
  for (const auto& c : cases) {
    const std::string path =
        "GET /cgi-bin/operator/operator.cgi?action=set.camera.setting"
        "&imaging_settings_image_rotation=" +
        std::to_string(c.rotation);
    fake.Answer(path, "ok");
    EXPECT_TRUE(adapter.SetImageOrientation(c.code)) << c.code;
    // Answers from earlier turns stay registered, so a wrong rotation sent before would also get
    // "ok". Comparing the last line catches that.
    EXPECT_EQ(path, fake.Lines().back()) << c.code;
  }
}

using MilesightBadReply = MakerAdapterTest<MilesightCGI, ::testing::TestWithParam<BadReplyCase>>;

// Replies that are no JSON, or JSON of other types than the camera sends, fail without an exception.
TEST_P(MilesightBadReply, FailsAndLeavesTheBlock) {
  // Both paths give the same body, so one table of cases serves the read of the settings and that
  // of the capabilities.
  fake.Answer(kConfigPath, GetParam().body);
  fake.Answer(kFrameRatePath, GetParam().body);
  VendorVideoSettings s{};
  s.streamCount = 5;
  // Not each of these bodies has to make the read fail. The rule is that a read which does fail
  // leaves the count of 5 alone.
  const bool read = adapter.GetVideoSetting(&s);
  if (!read) {
    EXPECT_EQ(5, s.streamCount);
  }
  HostTextBuffer host(16384);
  adapter.GetProfileInfo(&host.info);  // must not throw, whatever it answers
}

// The lambda takes the test name from the case, so a failure ends in "/Html" or "/Array" and not
// in an index. The names must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, MilesightBadReply,
    ::testing::Values(BadReplyCase{"Html", "<html>busy</html>"}, BadReplyCase{"Array", "[1,2,3]"},
                      BadReplyCase{"ConfigIsText", R"({"config_par":"x","stream_0":"x"})"},
                      BadReplyCase{"MembersOfOtherTypes",
                                   R"({"config_par":[{"maincodec":[3],"pristreamw":{"a":1},"enablesubstream":true,)"
                                   R"("framerate1":2.5}],"stream_0":{"h264":{"resolution":[7,"x",{"width":"1920"}]},)"
                                   R"("h265":[],"mjpeg":5},"stream_1":[]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MilesightFixture, NoJsonFailsTheRead) {
  fake.Answer(kConfigPath, "<html>busy</html>");
  fake.Answer(kFrameRatePath, "<html>busy</html>");
  VendorVideoSettings s{};
  // Here the result is fixed, unlike in the table above: text that isn't JSON has to fail both
  // calls.
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  ProfileInfoBuffer info{};
  EXPECT_FALSE(adapter.GetProfileInfo(&info));
}

// The fake's side of the activation: the key from the query, the IV shared with the camera.
std::string Decrypt(const std::string& keyText, const std::string& base64) {
  // Base64 decodes to three quarters of its length, so a buffer as long as the text is always
  // large enough.
  std::vector<uint8_t> cipher(base64.size());
  const int length =
      EVP_DecodeBlock(cipher.data(), reinterpret_cast<const uint8_t*>(base64.data()), static_cast<int>(base64.size()));
  if (length < 0) return "<bad base64>";
  int padding = 0;
  // EVP_DecodeBlock counts the "=" places as decoded zero bytes. For 24 characters ending in "=="
  // it returns 18, and taking off the 2 leaves the 16 bytes of one AES block. Without this the
  // cipher text would no longer be a whole number of blocks and the final step would fail.
  for (auto it = base64.rbegin(); it != base64.rend() && *it == '='; ++it) ++padding;
  cipher.resize(static_cast<std::size_t>(length - padding));
  // AES-256 takes 32 key bytes; the array starts as zeros, so a shorter key text is filled up with
  // them.
  uint8_t key[32] = {};
  std::copy(keyText.begin(), keyText.end(), key);
  const std::string iv = webapi::Keys().milesightIv;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The decryption may write up to a block more than it was given, hence the extra room.
  std::vector<uint8_t> plain(cipher.size() + 32);
  int out = 0;
  int last = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, reinterpret_cast<const uint8_t*>(iv.data()));
  EVP_DecryptUpdate(ctx, plain.data(), &out, cipher.data(), static_cast<int>(cipher.size()));
  // The final step checks and strips the padding. A wrong key nearly always fails here, and the
  // marker text then can't equal the password the test expects.
  const bool ok = EVP_DecryptFinal_ex(ctx, plain.data() + out, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return "<bad padding>";
  return std::string(reinterpret_cast<char*>(plain.data()), static_cast<std::size_t>(out + last));
}

// Returns the raw text after the first "name=", with no percent-decoding, or an empty string when
// the name isn't there. The value ends at the next "&" or, for the last parameter, at the space
// before the protocol version.
std::string QueryValue(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 1;
  return line.substr(from, line.find_first_of("& ", from) - from);
}

TEST(MilesightActivation, TheFakeDecryptsTheOriginalPassword) {
  // The lengths 0, 10, 16 and 32 cover the padding cases: an empty text, a part block, and one and
  // two full blocks, each of which gains a whole block of padding.
  for (const std::string& password :
       {std::string(), std::string("Adm1n!pass"), std::string(16, 'p'), std::string(32, 'q')}) {
    MakerFake fake;
    MilesightCGI adapter;
    adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
    ASSERT_FALSE(adapter.ActivateDevice(password)) << "the fake answers 404";
    ASSERT_EQ(1u, fake.Requests().size());
    const RecordedRequest request = fake.Requests()[0];
    // Activation goes out without credentials, even though the connection was given an account.
    EXPECT_EQ("<absent>", request.Header("Authorization"));
    EXPECT_EQ(0u, request.requestLine.find("GET /camera-cgi/activedevice.cgi?randomkey="));
    const std::string key = QueryValue(request.requestLine, "randomkey");
    const std::string encrypted = QueryValue(request.requestLine, "encrypt_password");
    EXPECT_EQ(password, Decrypt(key, encrypted)) << password;
    // The padding always adds 1 to 16 bytes, so 10 characters become 16 bytes and 32 become 48.
    // Base64 then makes 4 characters of every 3 bytes, rounded up: 16 bytes give 24 characters and
    // 48 give 64.
    const std::size_t padded = (password.size() / 16 + 1) * 16;
    EXPECT_EQ((padded + 2) / 3 * 4, encrypted.size());
  }
}

TEST(MilesightActivation, APasswordPastThirtyTwoCharactersSendsNothing) {
  MakerFake fake;
  MilesightCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  // One character past the longest password that the test above sends, so the pair pins the limit
  // from both sides.
  EXPECT_FALSE(adapter.ActivateDevice(std::string(33, 'a')));
  EXPECT_TRUE(fake.Requests().empty());
}

}  // namespace

namespace {

// A frame rate past any camera's lists at most 1000 rates instead of billions.
TEST(AdapterFrameRates, AHugeFrameRateListsAtMostAThousand) {
  // The rate doesn't fit in 32 bits, so the limit must be applied before the value is narrowed.
  // The two searches check both ends of the list, which starts at 1000 and still runs down to 1.
  std::string text;
  ASSERT_TRUE(MilesightCGI::CapabilityTextOf(
      R"({"stream_0":{"h264":{"resolution":[{"width":640,"height":360,"frame_rate":99999999999}]}}})", text));
  EXPECT_NE(std::string::npos, text.find("Stream00.All.640x360.FPS=1000,999,"));
  EXPECT_NE(std::string::npos, text.find(",2,1\n"));
  // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and give a list with a single rate, so a
  // start at 1000 shows that the full value was compared.
  ASSERT_TRUE(TVTCGI::CapabilityTextOf(R"(<config><streamList><s><resolutionCaps><r maxFrameRate="4294967297">)"
                                       R"(640x360</r></resolutionCaps></s></streamList></config>)",
                                       text));
  EXPECT_NE(std::string::npos, text.find("Stream00.All.640x360.FPS=1000,999,"));
}

}  // namespace
