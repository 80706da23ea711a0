// The TVT adapter against a fake of the camera's XML interface: capability text, settings read and
// write, orientation, illumination, cruise and activation, and replies of the wrong shape.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "httpauth/HttpEncoding.h"
#include "tests/webapi/MakerFake.h"
#include "webapi/AdapterKeys.h"
#include "webapi/TVTCGI.h"

using namespace webapi_test;

namespace {

// The lists hold deliberately awkward entries: an empty codec word, a frame rate of 0 and, in the
// second stream, a resolution with no maxFrameRate at all. The golden file fixes how each of them
// comes out, so changing this text means changing that file too.
constexpr const char* kStreamCaps =
    R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0"><streamList type="list" count="2">)"
    R"(<item id="1"><encodeTypeCaps type="list"><item>h264</item><item>h264plus</item><item>h265</item>)"
    R"(<item>mjpeg</item><item></item></encodeTypeCaps><resolutionCaps type="list">)"
    R"(<item maxFrameRate="25">1920x1080</item><item maxFrameRate="3">1280x720</item>)"
    R"(<item maxFrameRate="0">800x600</item></resolutionCaps></item>)"
    R"(<item id="2"><encodeTypeCaps type="list"><item>h264</item><item>mjpeg</item></encodeTypeCaps>)"
    R"(<resolutionCaps type="list"><item maxFrameRate="2">704x480</item><item>352x240</item></resolutionCaps>)"
    R"(</item></streamList></config>)";

// The two streams differ on purpose. The second has neither frameRate nor quality, and it spells
// its rate type CBR where the first uses lower-case vbr, so the reads have to cope with absent
// elements and with both spellings.
constexpr const char* kStreamConfig =
    R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0" status="success"><streams type="list" count="2">)"
    R"(<stream><encodeType>h264</encodeType><resolution>1920x1080</resolution><GOP>50</GOP><frameRate>25</frameRate>)"
    R"(<quality>medium</quality><maxBitRate>4096</maxBitRate><bitRateType>vbr</bitRateType></stream>)"
    R"(<stream><encodeType>h265plus</encodeType><resolution>704x480</resolution><GOP>30</GOP>)"
    R"(<maxBitRate>512</maxBitRate><bitRateType>CBR</bitRateType></stream></streams></config>)";

using TvtFixture = MakerAdapterTest<TVTCGI>;

TEST_F(TvtFixture, CapabilityTextMatchesTheGoldenFile) {
  fake.Answer("POST /GetStreamCaps", kStreamCaps);
  ExpectGoldenCapabilityText(adapter, "tvt_capability.txt");
  ExpectOneBasicRequest(fake, "POST /GetStreamCaps");
}

TEST_F(TvtFixture, CapabilityTextTooLargeForTheBufferOnlySetsTheNeededSize) {
  fake.Answer("POST /GetStreamCaps", kStreamCaps);
  const std::string golden = GoldenText("tvt_capability.txt");
  // One byte short on purpose: golden.size() characters fit, but their ending zero does not. The
  // call still returns true, reports the size including that zero, and must leave the buffer alone
  // instead of writing a cut text.
  HostTextBuffer host(golden.size());
  ASSERT_TRUE(adapter.GetProfileInfo(&host.info));
  EXPECT_EQ(golden.size() + 1, host.info.neededSize);
  EXPECT_TRUE(host.Untouched());
}

TEST_F(TvtFixture, ReadMapsTheCameraWords) {
  fake.Answer("POST /GetVideoStreamConfig/2", kStreamConfig);
  VendorVideoSettings s{};
  // The selector counts from 0 and the camera's channels from 1, so selector 1 has to ask for
  // GetVideoStreamConfig/2, the only path answered here.
  s.selector = 1;
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  ASSERT_EQ(2, s.streamCount);
  const VendorStreamEntry& main = s.streams[0];
  EXPECT_EQ(kVendorCodecH264, main.codec);
  EXPECT_EQ(1920, main.width);
  EXPECT_EQ(1080, main.height);
  EXPECT_EQ(50, main.gop);
  // The word vbr becomes rate control 1, and the frame rate and bitrate are then checked in the
  // rc1 pair. Each rate control has its own pair of fields, so a reader must look at rateControl
  // first.
  EXPECT_EQ(1, main.rateControl);
  EXPECT_EQ(3, main.quality);
  EXPECT_EQ(25, main.rc1FrameRate);
  EXPECT_EQ(4096, main.rc1Bitrate);
  const VendorStreamEntry& sub = s.streams[1];
  EXPECT_EQ(kVendorCodecH265, sub.codec);
  // The plus suffix outranks the bitRateType element: this stream says CBR, yet it reads as rate
  // control 3 with its numbers in the rc3 pair, while the codec is plain H.265.
  EXPECT_EQ(3, sub.rateControl) << "h265plus is smart streaming";
  EXPECT_EQ(25, sub.rc3FrameRate) << "the frame rate carries over from the stream before";
  EXPECT_EQ(512, sub.rc3Bitrate);
}

TEST_F(TvtFixture, WriteSendsTheChangedDocumentAsXml) {
  fake.Answer("POST /GetVideoStreamConfig/1", kStreamConfig);
  fake.Answer("POST /SetVideoStreamConfig/1", "<config status=\"success\"/>");
  // The zeroed block leaves selector at 0, which is why both the read and the write go to channel
  // 1.
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  // The fields run width, height, codec, GOP, rate control, quality, then bitrate and frame rate
  // for each of the three rate controls. Rate control 2 therefore takes 2048 and 20 from the
  // second pair, and the zeros in the other pairs are not used.
  s.streams[0] = {1280, 720, kVendorCodecH265, 40, 2, 0, 0, 0, 2048, 20, 0, 0};
  ASSERT_TRUE(adapter.SetVideoSetting(&s));
  const auto writes = fake.RequestsTo("POST /SetVideoStreamConfig/1");
  ASSERT_EQ(1u, writes.size());
  EXPECT_EQ("application/xml; charset=utf-8", writes[0].Header("Content-Type"));
  EXPECT_TRUE(CheckBasic(writes[0], "admin", "secret"));
  // The whole document goes back, edited in place, with element order and attributes kept. Rate
  // control 2 leaves the quality word at medium although the block holds quality 0. The second
  // stream returns as it came: h265plus keeps its suffix, and no frameRate element is added
  // although the read filled in 25 for it.
  EXPECT_EQ(R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0" status="success">)"
            R"(<streams type="list" count="2"><stream><encodeType>h265</encodeType><resolution>1280x720</resolution>)"
            R"(<GOP>40</GOP><frameRate>20</frameRate><quality>medium</quality><maxBitRate>2048</maxBitRate>)"
            R"(<bitRateType>CBR</bitRateType></stream><stream><encodeType>h265plus</encodeType>)"
            R"(<resolution>704x480</resolution><GOP>30</GOP><maxBitRate>512</maxBitRate>)"
            R"(<bitRateType>CBR</bitRateType></stream></streams></config>)",
            writes[0].body);
}

TEST_F(TvtFixture, VbrQualityIsWrittenBackAsItsWord) {
  fake.Answer("POST /GetVideoStreamConfig/1", kStreamConfig);
  fake.Answer("POST /SetVideoStreamConfig/1", "<config status=\"success\"/>");
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  // Only the quality changes; the rest is what the read returned. Quality counts downwards, with 1
  // for highest and 3 for medium, and VBR is written in upper case although the camera sent vbr.
  s.streams[0].quality = 1;
  ASSERT_TRUE(adapter.SetVideoSetting(&s));
  const auto writes = fake.RequestsTo("POST /SetVideoStreamConfig/1");
  ASSERT_EQ(1u, writes.size());
  EXPECT_NE(std::string::npos, writes[0].body.find("<quality>highest</quality><maxBitRate>4096</maxBitRate>"
                                                   "<bitRateType>VBR</bitRateType>"));
}

using TvtBadReply = MakerAdapterTest<TVTCGI, ::testing::TestWithParam<BadReplyCase>>;

// A reply that is no XML fails the read and sends no write.
TEST_P(TvtBadReply, FailsWithoutWriting) {
  // The same bad body answers the calls that parse a reply: the stream settings, the capabilities
  // and the cruise. SetVideoSetting fails as well because it reads the camera's current document
  // before it edits and posts it.
  fake.Answer("POST /GetVideoStreamConfig/1", GetParam().body);
  fake.Answer("POST /GetStreamCaps", GetParam().body);
  fake.Answer("POST /PtzRunCruise", GetParam().body);
  VendorVideoSettings s{};
  // A marker no reply could produce here, so a partly filled or cleared block would show up after
  // the failed read.
  s.streamCount = 7;
  EXPECT_FALSE(adapter.GetVideoSetting(&s));
  EXPECT_EQ(7, s.streamCount) << "the block is left as it was";
  EXPECT_FALSE(adapter.SetVideoSetting(&s));
  EXPECT_TRUE(fake.RequestsTo("POST /SetVideoStreamConfig/1").empty());
  HostTextBuffer host(64);
  EXPECT_FALSE(adapter.GetProfileInfo(&host.info));
  EXPECT_EQ(0u, host.info.neededSize);
  EXPECT_FALSE(adapter.RunCruise(0, true));
}

// The HTML body never closes its html element, so it is not well-formed XML despite its tags. The
// last argument turns each case's name into the test name, which GoogleTest requires to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, TvtBadReply,
                         ::testing::Values(BadReplyCase{"Html", "<html><body>busy</body>"},
                                           BadReplyCase{"Json", "{\"config\":{}}"}, BadReplyCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TvtFixture, MoreThanEightStreamsFillEightEntries) {
  std::string config = "<config><streams>";
  // Ten streams with GOP 1 to 10, so each entry can be told apart by its GOP. The eighth entry
  // reading 8 shows that the first eight are kept in document order and the last two dropped.
  for (int i = 0; i < 10; ++i)
    config += "<stream><encodeType>h264</encodeType><GOP>" + std::to_string(i + 1) + "</GOP></stream>";
  config += "</streams></config>";
  fake.Answer("POST /GetVideoStreamConfig/1", config);
  VendorVideoSettings s{};
  ASSERT_TRUE(adapter.GetVideoSetting(&s));
  EXPECT_EQ(8, s.streamCount);
  EXPECT_EQ(8, s.streams[7].gop);
}

// One orientation code with the image configuration the camera reports and the writes expected for
// it. An empty elements list means that nothing may be posted.
struct OrientationCase {
  const char* name;
  int code;
  const char* currentConfig;          // reply of GetImageConfig/1, when asked
  std::vector<std::string> elements;  // image elements posted to SetImageConfig/1, in order
  bool result;
};

// Derives from the plain parameterised test class, so the test body creates the fake and connects
// the adapter itself.
class TvtOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(TvtOrientation, PostsTheImageSettings) {
  MakerFake fake;
  TVTCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), "admin", "secret");
  fake.Answer("POST /SetImageConfig/1", "<config status=\"success\"/>");
  fake.Answer("POST /GetImageConfig/1", GetParam().currentConfig);
  EXPECT_EQ(GetParam().result, adapter.SetImageOrientation(GetParam().code));
  std::vector<std::string> bodies;
  // The bodies are collected in the order they arrived and compared as a whole list, so an extra,
  // missing or reordered write fails the test, as does any write for the unknown code.
  for (const auto& r : fake.RequestsTo("POST /SetImageConfig/1")) bodies.push_back(r.body);
  std::vector<std::string> expected;
  // Each element travels in a document of its own: code 0 with its three elements means three
  // posts, not one post holding all three.
  for (const auto& e : GetParam().elements)
    expected.push_back("<?xml version=\"1.0\" encoding=\"utf-8\"?><config><image>" + e +
                       "</image><cfgFile>normal</cfgFile></config>");
  EXPECT_EQ(expected, bodies);
}

// The default attribute says false in both mirror texts and only the element's own text differs,
// so a toggle that looked at the attribute would fail the MirrorOn case.
constexpr const char* kMirrorOff =
    R"(<config><image><mirrorSwitch type="boolean" default="false">false</mirrorSwitch></image></config>)";
constexpr const char* kMirrorOn =
    R"(<config><image><mirrorSwitch type="boolean" default="false">true</mirrorSwitch></image></config>)";
constexpr const char* kRotation = R"(<imageRotao type="imageRotaoMode" default="0">)";

// Code 0 clears mirror, flip and rotation; 1 to 3 set the rotation alone, at 90 degrees per step,
// and -1 sets it to 0 without touching the switches. Codes 4 and 5 toggle: they read the current
// switch and post its opposite. For 5 the reply holds no flipSwitch, and the expected post is then
// false.
INSTANTIATE_TEST_SUITE_P(
    Codes, TvtOrientation,
    ::testing::Values(OrientationCase{"Normal",
                                      0,
                                      "",
                                      {"<mirrorSwitch>false</mirrorSwitch>", "<flipSwitch>false</flipSwitch>",
                                       std::string(kRotation) + "0</imageRotao>"},
                                      true},
                      OrientationCase{"Rotate90", 1, "", {std::string(kRotation) + "90</imageRotao>"}, true},
                      OrientationCase{"Rotate180", 2, "", {std::string(kRotation) + "180</imageRotao>"}, true},
                      OrientationCase{"Rotate270", 3, "", {std::string(kRotation) + "270</imageRotao>"}, true},
                      OrientationCase{"NegativeIsRotation0", -1, "", {std::string(kRotation) + "0</imageRotao>"}, true},
                      OrientationCase{"MirrorOffTurnsOn", 4, kMirrorOff, {"<mirrorSwitch>true</mirrorSwitch>"}, true},
                      OrientationCase{"MirrorOnTurnsOff", 4, kMirrorOn, {"<mirrorSwitch>false</mirrorSwitch>"}, true},
                      OrientationCase{
                          "FlipWithoutItsElementTurnsOff", 5, kMirrorOff, {"<flipSwitch>false</flipSwitch>"}, true},
                      OrientationCase{"UnknownCode", 6, "", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel argument 2 maps to the paths ending in 3. The words map to numbers both ways: whiteLight
// reads as 1, and 2 is written as irLight.
TEST_F(TvtFixture, IlluminationReadAndWrite) {
  fake.Answer(
      "POST /GetImageConfigEx/3",
      "<config><image><illumination><illuminationMode>whiteLight</illuminationMode></illumination></image></config>");
  fake.Answer("POST /SetImageConfig/3", "<config status=\"success\"/>");
  // Starts at 9, a value outside the mapping, so that the 1 below can only come from the call.
  int32_t mode = 9;
  EXPECT_TRUE(adapter.GetIllumination(TVTCGI::kIlluminationKind, &mode, 2));
  EXPECT_EQ(1, mode);
  const int32_t infrared = 2;
  EXPECT_TRUE(adapter.SetIllumination(TVTCGI::kIlluminationKind, &infrared, 2));
  const auto writes = fake.RequestsTo("POST /SetImageConfig/3");
  ASSERT_EQ(1u, writes.size());
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><image><illumination><illuminationMode>irLight"
      "</illuminationMode></illumination></image><cfgFile>normal</cfgFile></config>",
      writes[0].body);
  EXPECT_FALSE(adapter.SetIllumination(4, &infrared, 2)) << "other kinds send nothing";
  // The count is still the 1 from the successful write, which shows that the refused kind was
  // turned down before anything was sent.
  EXPECT_EQ(1u, fake.RequestsTo("POST /SetImageConfig/3").size());
}

TEST_F(TvtFixture, IlluminationOfAnotherWordFails) {
  fake.Answer("POST /GetImageConfigEx/1",
              "<config><image><illumination><illuminationMode>auto</illuminationMode></illumination></image></config>");
  int32_t mode = 9;
  EXPECT_FALSE(adapter.GetIllumination(TVTCGI::kIlluminationKind, &mode, 0));
  // The output is overwritten even on failure: an unmapped word such as auto gives -1, not the 9
  // it held before. Callers must go by the return value and not expect their old mode to survive.
  EXPECT_EQ(-1, mode);
}

TEST_F(TvtFixture, CruiseStartAndStop) {
  fake.Answer("POST /PtzRunCruise", R"(<?xml version="1.0"?><config status="success"/>)");
  // This reply is well-formed XML but carries the status failed, so the result has to follow the
  // status attribute and not merely the arrival of a parsable answer.
  fake.Answer("POST /PtzStopCruise", R"(<?xml version="1.0"?><config status="failed"/>)");
  // Cruise numbers count from 0 here and from 1 on the wire: 0 is sent as id 1 and 2 as id 3. The
  // flag chooses between the start and the stop path.
  EXPECT_TRUE(adapter.RunCruise(0, true));
  EXPECT_FALSE(adapter.RunCruise(2, false));
  const auto starts = fake.RequestsTo("POST /PtzRunCruise");
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><cruiseInfo><id>1</id></cruiseInfo>", starts[0].body);
  const auto stops = fake.RequestsTo("POST /PtzStopCruise");
  ASSERT_EQ(1u, stops.size());
  EXPECT_NE(std::string::npos, stops[0].body.find("<id>3</id>"));
}

// AES-128-ECB of one block with OpenSSL, as lowercase hex.
std::string OpenSslAesBlock(const std::string& key, const uint8_t block[16]) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  uint8_t out[32] = {};
  int length = 0;
  // EVP reads 16 key bytes through the bare pointer and cannot see the string's length, so the
  // caller asserts that length before calling.
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()), nullptr);
  // Has to come after the init call. Without padding, one 16-byte block in gives exactly 16 bytes
  // out of the update, so no final call is needed; with padding on, OpenSSL would expect a further
  // block to be finished.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out, &length, block, 16);
  EVP_CIPHER_CTX_free(ctx);
  return webapi::BytesToHex(std::span<const uint8_t>(out, 16));
}

TEST_F(TvtFixture, ActivationSendsMd5AndAesOfThePasswordWithoutAuthorization) {
  fake.Answer("POST /ActiveDeviceConfig", "<config status=\"success\"/>");
  ASSERT_TRUE(adapter.ActivateDevice("NewPass1"));
  const auto requests = fake.RequestsTo("POST /ActiveDeviceConfig");
  ASSERT_EQ(1u, requests.size());
  // Activation sets the device's password, so the request has to go out without credentials, even
  // though the adapter is used with a user and password elsewhere in this suite.
  EXPECT_EQ("<absent>", requests[0].Header("Authorization"));
  const webapi::AdapterKeys keys = webapi::Keys();
  // Rebuilds the AES key from the adapter's own settings by putting the key text in place of the
  // pattern's %s. The result must be exactly 16 characters, the key length of AES-128.
  std::string key = keys.tvtActivationKeyPattern;
  key.replace(key.find("%s"), 2, keys.tvtActivationKeyText);
  ASSERT_EQ(16u, key.size());
  // The 8 password characters are followed by 8 zero bytes: the plaintext is padded with zeros to
  // one block, not with a padding scheme.
  uint8_t block[16] = {};
  std::memcpy(block, "NewPass1", 8);
  const std::string body = requests[0].body;
  // Matched from position 0 and only as far as the start of the namespace value; the password
  // elements are then searched for separately.
  EXPECT_EQ(0u, body.find("<?xml version=\"1.0\" encoding=\"utf-8\" ?><config version=\"1.0\" xmlns=\"http://"));
  // MD5 of NewPass1, upper case.
  EXPECT_NE(std::string::npos, body.find(R"(<password type="string" encryptType="md5" maxLen="63"><![CDATA[)"
                                         "9AC08A99294E87E6C15EBB75A65E78E7]]></password>"))
      << body;
  EXPECT_NE(std::string::npos, body.find(R"(<onvifPassword type="string" encryptType="aes" maxLen="63"><![CDATA[)" +
                                         OpenSslAesBlock(key, block) + "]]></onvifPassword>"))
      << body;
}

TEST_F(TvtFixture, ActivationRefusesAPasswordPastOneBlock) {
  fake.Answer("POST /ActiveDeviceConfig", "<config status=\"success\"/>");
  // 17 characters are one more than an AES block holds, and the refusal comes before any request.
  // The empty request list must be checked before the next call, since 16 characters fill the
  // block exactly and do get sent.
  EXPECT_FALSE(adapter.ActivateDevice(std::string(17, 'a')));
  EXPECT_TRUE(fake.Requests().empty());
  EXPECT_TRUE(adapter.ActivateDevice(std::string(16, 'a')));
}

}  // namespace
