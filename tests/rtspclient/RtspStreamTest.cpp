// The RTSP client library, loaded as the plug-in loads it, against the simulator's RTSP server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/host/EventRecords.h"
#include "core/host/IRTSPClient.h"
#include "tests/rtspclient/TestCallback.h"
#include "tools/camera-sim/fakecam/RtspServer.h"
#include "video/RTSP_Loader.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Cam-pass1";
constexpr int kTimeoutSeconds = 5;  // RTSP_Start's time-out in these tests
constexpr auto kFrameWait = 15s;    // bound for a batch of frames to arrive
constexpr int kWantedFrames = 50;   // frames per codec the stream must deliver
constexpr int kServedWidth = 320;   // small pictures keep the encoders fast
constexpr int kServedHeight = 240;
// Read from a default configuration because the fixture leaves the frame rate unset; setting one
// there without changing this would break the period check on access unit times.
const int kServedFrameRate = fakecam::RtspServerConfig{}.framerate;  // the server's default
constexpr size_t kBackChannelBytes = 8000;                           // one second of 8 kHz mu-law
// Must divide kBackChannelBytes evenly, since the send loop passes a full chunk each time: 8000 /
// 1000 gives 8 calls. With an uneven size the last call would read past the end of the buffer.
constexpr size_t kTalkChunk = 1000;                                  // bytes per code-6 call

// Shares one server and one loaded library among the tests of a suite, while each test gets a
// fresh client. Suites derived from this fixture run the suite set-up and tear-down again for
// themselves, one after the other, so the static pointers are reassigned between suites. State
// kept by the server, such as received talk bytes, carries over from test to test.
class RtspStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fakecam::RtspServerConfig config;
    config.user = kUser;
    config.password = kPassword;
    config.width = kServedWidth;
    config.height = kServedHeight;
    server_ = new fakecam::RtspServer(config);
    ASSERT_TRUE(server_->Start());
    loader_ = new RTSP_Loader(VISTREL_TEST_PLUGIN_DIR);
    ASSERT_TRUE(loader_->Load());
  }
  static void TearDownTestSuite() {
    // By now TearDown has released each test's client, so no client made by the library is left
    // when it is unloaded.
    loader_->Unload();
    delete loader_;
    delete server_;
  }

  void SetUp() override {
    client_ = loader_->CreateClient();
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, in which case there is no client to
    // release.
    if (client_ != nullptr) loader_->ReleaseClient(client_);
  }

  // The callback is passed by address, so it has to outlive the session: tests stop, replace or
  // release the session before their callback goes out of scope. The password can be overridden to
  // provoke a refused login.
  bool Start(IRTSPClient* client, std::string_view path, TestCallback& callback, const char* password = kPassword) {
    const std::string uri = server_->Uri(path);
    return client->RTSP_Start(uri.c_str(), kUser, password, 1, 0, false, &callback, kTimeoutSeconds);
  }

  static fakecam::RtspServer* server_;
  static RTSP_Loader* loader_;
  IRTSPClient* client_ = nullptr;
};

fakecam::RtspServer* RtspStreamTest::server_ = nullptr;
RTSP_Loader* RtspStreamTest::loader_ = nullptr;

struct CodecCase {
  std::string_view path;
  uint32_t codec;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class RtspCodecTest : public RtspStreamTest, public ::testing::WithParamInterface<CodecCase> {};

// Streams until enough frames have arrived, stops, and only then examines what the callback
// gathered. Comparing the codec with a one-element set also fails if units of a second codec were
// mixed in.
TEST_P(RtspCodecTest, DeliversFiftyAccessUnitsOfTheServedCodecAndSize) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, GetParam().path, callback));
  EXPECT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= kWantedFrames; }));
  ASSERT_TRUE(client_->RTSP_Stop());
  // Marked only after RTSP_Stop has returned, because calls made while the stop is in progress are
  // legitimate. The short sleep further down gives a stray call time to show up before the late
  // ones are counted.
  callback.MarkStopped();
  EXPECT_EQ(callback.seen.videoCodecs, std::set<uint32_t>{GetParam().codec});
  EXPECT_TRUE(callback.seen.framesWellFormed);
  EXPECT_GE(callback.seen.keyFrames, 1);
  // H.264 and H.265 key frames must each come with their parameter sets, so that a decoder can
  // begin at any of them; MPEG-4 is left out of this check.
  if (GetParam().codec != kVideoCodecMPEG4) {
    EXPECT_EQ(callback.seen.keyFramesWithParameterSets, callback.seen.keyFrames) << "a key frame without them";
  }
  EXPECT_EQ(callback.seen.width, static_cast<uint32_t>(kServedWidth));
  EXPECT_EQ(callback.seen.height, static_cast<uint32_t>(kServedHeight));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(callback.LateCalls(), 0);
}

// The access units carry the camera's clock: every new time is a whole number of frame periods
// after the one before (the units of one picture share theirs), whatever the arrival times were.
TEST_P(RtspCodecTest, AccessUnitTimesFollowTheServedFrameRate) {
  if (GetParam().codec == kVideoCodecMPEG4) GTEST_SKIP() << "the MPEG-4 parser leaves most units without a time";
  TestCallback callback;
  ASSERT_TRUE(Start(client_, GetParam().path, callback));
  EXPECT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= kWantedFrames; }));
  ASSERT_TRUE(client_->RTSP_Stop());
  callback.MarkStopped();
  const std::vector<int64_t>& times = callback.seen.videoTimesUs;
  ASSERT_GE(times.size(), static_cast<size_t>(kWantedFrames));
  // The period in whole microseconds; a rate of 25 would give 40000.
  const int64_t kPeriodUs = 1000000 / kServedFrameRate;
  constexpr int64_t kRoundingUs = 1;  // nanoseconds to microseconds
  for (size_t i = 1; i < times.size(); ++i) {
    // A negative time means the unit has none, and a step computed from it would be meaningless.
    // The last unit is not checked here, but a negative time there makes its step negative, which
    // fails below.
    ASSERT_GE(times[i - 1], 0) << "unit " << i - 1;
    const int64_t step = times[i] - times[i - 1];
    if (step == 0) continue;
    const int64_t off = step % kPeriodUs;
    // The remainder may sit just above zero or just below a full period. With a period of 40000,
    // steps of 40001 (remainder 1) and 39999 (one short) pass, as does 80000 when a picture was
    // skipped, while 20000 fails. Time running backwards fails through step > 0.
    EXPECT_TRUE(step > 0 && (off <= kRoundingUs || kPeriodUs - off <= kRoundingUs))
        << "unit " << i << ": " << step << " us after the one before";
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtspCodecTest,
                         ::testing::Values(CodecCase{fakecam::RtspServer::kH264Path, kVideoCodecH264},
                                           CodecCase{fakecam::RtspServer::kH265Path, kVideoCodecH265},
                                           CodecCase{fakecam::RtspServer::kMpeg4Path, kVideoCodecMPEG4}),
                         [](const auto& info) { return std::string(info.param.path.substr(1)); });

// Ten video frames pass first, so that the zero audio count means audio is held back and not
// merely that nothing has arrived yet.
TEST_F(RtspStreamTest, AudioReachesTheCallbackOnlyWhileEnabled) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback));
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  EXPECT_EQ(callback.seen.audioFrames, 0);
  ASSERT_TRUE(client_->GetAudioRawData(true));
  EXPECT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.audioFrames >= 10; }));
  EXPECT_EQ(callback.seen.audioCodecs, std::set<uint32_t>{kAudioCodecG711U});
  ASSERT_TRUE(client_->RTSP_Stop());
  // Audio switched on late runs on the clock the video runs on.
  constexpr int64_t kSameClockUs = 1000000;
  // The session is stopped before both times are read, so neither moves during the comparison;
  // they may differ by up to a second either way.
  EXPECT_NEAR(callback.seen.lastAudioTimeUs, callback.seen.videoTimesUs.back(), kSameClockUs);
}

// Runs two sessions on one client. The first sends no metadata code and so relies on delivery
// being on by default; the second shows that a switch made between sessions holds for the next
// start.
TEST_F(RtspStreamTest, MetadataDocumentReachesExtendWhileOnAndNotWhenOff) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback));
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.metadataDocuments >= 1; }));
  EXPECT_NE(callback.seen.lastMetadata.find("Name=\"IsMotion\""), std::string::npos);
  EXPECT_NE(callback.seen.lastMetadata.find("</tt:MetadataStream>"), std::string::npos);
  ASSERT_TRUE(client_->RTSP_Stop());

  int32_t off = RTSP_METADATA_OFF;
  ASSERT_TRUE(client_->Control(RTSP_CTRL_METADATA, &off));
  TestCallback quiet;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, quiet));
  // Forty video frames give documents ample chance to arrive, so a count of zero is not just a
  // matter of stopping too early.
  ASSERT_TRUE(quiet.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 40; }));
  EXPECT_EQ(quiet.seen.metadataDocuments, 0);
  ASSERT_TRUE(client_->RTSP_Stop());
}

// Metadata switched off is dropped before it is assembled; switched on again mid-stream, the
// first document the callback gets is a whole one, not the tail of one begun while it was off.
TEST_F(RtspStreamTest, MetadataSwitchedBackOnMidStreamDeliversWholeDocuments) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback));
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [](const auto& seen) { return seen.metadataDocuments >= 1; }));
  int32_t value = RTSP_METADATA_OFF;
  ASSERT_TRUE(client_->Control(RTSP_CTRL_METADATA, &value));
  int before = 0;
  // The document count is taken in the same look at the callback's state that finds the forty
  // frames. Each evaluation overwrites it, so the value kept is the one from the evaluation that
  // ended the wait, with metadata still off.
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [&](const auto& seen) {
    before = seen.metadataDocuments;
    return seen.videoFrames >= 40;
  }));
  value = RTSP_METADATA_ON;
  ASSERT_TRUE(client_->Control(RTSP_CTRL_METADATA, &value));
  std::string document;  // the first one after the switch
  // Copies the text inside the predicate, as soon as the count passes the earlier one, because a
  // later document would replace lastMetadata before the test could read it.
  ASSERT_TRUE(callback.WaitFor(kFrameWait, [&](const auto& seen) {
    if (seen.metadataDocuments <= before) return false;
    document = seen.lastMetadata;
    return true;
  }));
  ASSERT_TRUE(client_->RTSP_Stop());
  // The opening tag is missing from a document whose beginning was dropped, the closing tag from
  // one that was cut short, so both are needed to call it whole.
  EXPECT_NE(document.find("<tt:MetadataStream"), std::string::npos) << document;
  EXPECT_NE(document.find("</tt:MetadataStream>"), std::string::npos) << document;
}

TEST_F(RtspStreamTest, LocalAddressTowardTheCameraIsLoopback) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback));
  uint32_t address = 0;
  ASSERT_TRUE(client_->Control(RTSP_CTRL_GET_LOCAL_IP, &address));
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address & 0xff, (address >> 8) & 0xff, (address >> 16) & 0xff,
                address >> 24);
  EXPECT_STREQ(text, "127.0.0.1");
  ASSERT_TRUE(client_->RTSP_Stop());
}

TEST_F(RtspStreamTest, WrongPasswordFailsWithinTheTimeOut) {
  TestCallback callback;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(Start(client_, fakecam::RtspServer::kH264Path, callback, "wrong"));
  // The extra second allows for scheduling delay on top of the time-out given to RTSP_Start.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(kTimeoutSeconds) + 1s);
  EXPECT_EQ(callback.seen.videoFrames, 0);
}

TEST_F(RtspStreamTest, NoServerFailsWithinTheTimeOut) {
  // A port that was just free: bind, note, close.
  fakecam::RtspServer probe(fakecam::RtspServerConfig{});
  ASSERT_TRUE(probe.Start());
  const std::string uri = probe.Uri(fakecam::RtspServer::kH264Path);
  // The URI is taken while the probe still runs and its port is known; the stop then has to come
  // before RTSP_Start, or the client would find a listening server.
  probe.Stop();
  TestCallback callback;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_->RTSP_Start(uri.c_str(), kUser, kPassword, 1, 0, false, &callback, kTimeoutSeconds));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(kTimeoutSeconds) + 1s);
}

TEST_F(RtspStreamTest, CallbackTargetCodeReplacesTheStartArgument) {
  TestCallback first;
  TestCallback second;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, first));
  ASSERT_TRUE(first.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 5; }));
  ASSERT_TRUE(client_->Control(RTSP_CTRL_SET_CALLBACK, &second));
  // Marking comes after Control has returned, so that frames delivered before the switch are not
  // counted as late.
  first.MarkStopped();
  EXPECT_TRUE(second.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  ASSERT_TRUE(client_->RTSP_Stop());
  // a frame already inside the first callback while the code arrived may still finish
  EXPECT_LE(first.LateCalls(), 1);
}

// A codecExtra of 0 leaves the BGR output selected. The bytes per pixel serve to work out the
// smallest acceptable stride.
struct PictureCase {
  const char* name;
  std::string_view path;
  int32_t codecExtra;
  uint32_t format;
  uint32_t bytesPerPixel;
};

class RtspDecodeTest : public RtspStreamTest, public ::testing::WithParamInterface<PictureCase> {};

// Selects the format before the first decode, since the callback keeps the format for the checks
// after the stop. Two decode calls must yield exactly two pictures, so one call delivers one
// picture and not a continuous flow.
TEST_P(RtspDecodeTest, DecodeGivesAPictureOfTheServedSizeInTheSelectedFormat) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, GetParam().path, callback));
  int32_t extra = GetParam().codecExtra;
  ASSERT_TRUE(client_->Control(RTSP_CTRL_CODEC_EXTRA_INFO, &extra));
  ASSERT_TRUE(client_->RTSP_Decode());
  ASSERT_TRUE(client_->RTSP_Decode());  // the next picture comes as well
  ASSERT_TRUE(client_->RTSP_Stop());
  EXPECT_EQ(callback.seen.pictures, 2);
  EXPECT_EQ(callback.seen.pictureFormat, GetParam().format);
  EXPECT_EQ(callback.seen.pictureWidth, static_cast<uint32_t>(kServedWidth));
  EXPECT_EQ(callback.seen.pictureHeight, static_cast<uint32_t>(kServedHeight));
  // Lower bounds, as rows may be padded. For the 320x240 picture BGR needs a stride of at least
  // 960 and a length of 230400 bytes; YUY2 needs 640 and 153600.
  EXPECT_GE(callback.seen.pictureStride, kServedWidth * GetParam().bytesPerPixel);
  EXPECT_GE(callback.seen.pictureLength, callback.seen.pictureStride * kServedHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RtspDecodeTest,
    ::testing::Values(PictureCase{"BGR", fakecam::RtspServer::kH264Path, 0, kPictureFormatBGR24, 3},
                      PictureCase{"YUY2", fakecam::RtspServer::kH264Path, RTSP_CODEC_EXTRA_YUY2, kPictureFormatYUY2, 2},
                      PictureCase{"Mpeg4BGR", fakecam::RtspServer::kMpeg4Path, 0, kPictureFormatBGR24, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtspStreamTest, DecodeWithoutAStreamAnswersFalse) { EXPECT_FALSE(client_->RTSP_Decode()); }

TEST_F(RtspStreamTest, BackChannelCarriesMuLawBytesUnchangedAndCloseEndsTheSession) {
  TestCallback callback;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback));
  // The server is shared by the suite and its buffer may already hold bytes from an earlier test,
  // so the comparison starts at this offset.
  const size_t before = server_->BackChannelBytes().size();
  uint8_t scratch[8] = {};
  ASSERT_TRUE(client_->Control(RTSP_CTRL_OPEN_BACK_CHANNEL, scratch));
  EXPECT_EQ(server_->OpenBackChannels(), 1);

  std::vector<uint8_t> sent(kBackChannelBytes);
  // The pattern repeats every 256 bytes, which does not divide the chunk size, so each chunk
  // begins with a different value: the first with 3, the second with 7003 mod 256 = 91. A lost,
  // repeated or swapped chunk therefore shows in the comparison.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>((i * 7 + 3) & 0xff);
  for (size_t offset = 0; offset < sent.size(); offset += kTalkChunk) {
    RtspAudioChunk chunk{sent.data() + offset, static_cast<uint32_t>(kTalkChunk)};
    ASSERT_TRUE(client_->Control(RTSP_CTRL_SEND_AUDIO, &chunk));
  }
  // Sending returns before the server has necessarily read the data, so the bytes are awaited
  // before they are compared.
  ASSERT_TRUE(server_->WaitBackChannelBytes(before + sent.size(), kFrameWait));
  const std::vector<uint8_t> received = server_->BackChannelBytes();
  EXPECT_EQ(std::vector<uint8_t>(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()), sent);

  ASSERT_TRUE(client_->Control(RTSP_CTRL_CLOSE_BACK_CHANNEL, nullptr));
  EXPECT_TRUE(server_->WaitBackChannelsClosed(kFrameWait));
  RtspAudioChunk late{sent.data(), static_cast<uint32_t>(kTalkChunk)};
  // The video session is still running here, so the refusal comes from the closed back channel
  // alone.
  EXPECT_FALSE(client_->Control(RTSP_CTRL_SEND_AUDIO, &late));
  ASSERT_TRUE(client_->RTSP_Stop());
}

TEST_F(RtspStreamTest, BackChannelNeedsAStartedStream) {
  uint8_t scratch[8] = {};
  EXPECT_FALSE(client_->Control(RTSP_CTRL_OPEN_BACK_CHANNEL, scratch));
}

// Starts a second session without a stop. The first callback is marked as soon as that start
// returns, so the old session must have made its last call by then. The second stream uses another
// codec, so that a leftover H.264 frame would show in its codec set.
TEST_F(RtspStreamTest, StartOnARunningClientReplacesTheSession) {
  TestCallback first;
  TestCallback second;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, first));
  ASSERT_TRUE(first.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 3; }));
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH265Path, second));
  first.MarkStopped();
  ASSERT_TRUE(second.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  ASSERT_TRUE(client_->RTSP_Stop());
  EXPECT_EQ(first.LateCalls(), 0);
  EXPECT_EQ(second.seen.videoCodecs, std::set<uint32_t>{kVideoCodecH265});
}

// Stops without waiting for a frame, so that the stop meets sessions that have barely begun. Each
// cycle's callback dies at the end of its loop pass, which makes a call after the stop a use of a
// dead object.
TEST_F(RtspStreamTest, FiftyStartStopCyclesLeaveNoCallbackAfterStop) {
  constexpr int kCycles = 50;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    TestCallback callback;
    ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, callback)) << "cycle " << cycle;
    ASSERT_TRUE(client_->RTSP_Stop());
    callback.MarkStopped();
    ASSERT_EQ(callback.LateCalls(), 0) << "cycle " << cycle;
  }
}

TEST_F(RtspStreamTest, TwoClientsStreamAtOnceAndOneReleasedLeavesTheOtherStreaming) {
  // TearDown releases only client_, so this second client has to be released by the test itself.
  IRTSPClient* other = loader_->CreateClient();
  ASSERT_NE(other, nullptr);
  TestCallback mine;
  TestCallback theirs;
  ASSERT_TRUE(Start(client_, fakecam::RtspServer::kH264Path, mine));
  ASSERT_TRUE(Start(other, fakecam::RtspServer::kH265Path, theirs));
  ASSERT_TRUE(mine.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  ASSERT_TRUE(theirs.WaitFor(kFrameWait, [](const auto& seen) { return seen.videoFrames >= 10; }));
  loader_->ReleaseClient(other);  // released while streaming
  theirs.MarkStopped();
  // A wait of 0 ms with a predicate that is always true serves as a plain read of the current
  // frame count through WaitFor. It is taken after the release, so the 25 further frames must
  // arrive with the other client gone.
  const int before = [&] {
    int frames = 0;
    mine.WaitFor(0ms, [&](const auto& seen) {
      frames = seen.videoFrames;
      return true;
    });
    return frames;
  }();
  EXPECT_TRUE(mine.WaitFor(kFrameWait, [&](const auto& seen) { return seen.videoFrames >= before + 25; }));
  ASSERT_TRUE(client_->RTSP_Stop());
  EXPECT_EQ(theirs.LateCalls(), 0);
}

}  // namespace
