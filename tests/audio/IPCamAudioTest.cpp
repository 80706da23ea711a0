// The audio interface over a recording RTSP client: host packets (mu-law unchanged, PCM gathered
// and encoded in whole blocks), the back-channel command against the fake camera, microphone
// talk-back over a test source, and the answers of the other operations.
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "audio/IPCamAudio.h"
#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"
#include "tests/audio/FakeRtspClient.h"
#include "tests/audio/MemoryCaptureSource.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace {

using namespace std::chrono_literals;

// Counted in PCM bytes. The sizes expected below follow from a block of 2,048 bytes: 1,024 samples
// of 16 bits, hence 1,024 mu-law bytes, and 4,096 for the four blocks a pass sends at most.
constexpr int kBlock = IPCamAudio::kBlockBytes;
constexpr auto kWait = 10s;

// Expected output for a stretch of little-endian 16-bit PCM, one byte per sample. It uses the
// encoder's own per-sample function, so the comparisons check the order, framing and completeness
// of the stream, not the mu-law values themselves.
std::vector<uint8_t> MuLaw(const uint8_t* pcm, size_t bytes) {
  std::vector<uint8_t> out(bytes / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = G72XEncoder::MuLaw(static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
  return out;
}

// One host packet with its codec record.
struct Packet {
  // The record points into the caller's vector and at this object's own extra member. The vector
  // must therefore outlive the packet, and a copied Packet would still point at the extra of the
  // one it was copied from.
  Packet(int32_t codec, const std::vector<uint8_t>& bytes, int32_t kind = AUD_EXTRA_DATA1) {
    extra.codec = codec;
    info.data = bytes.data();
    info.length = static_cast<uint32_t>(bytes.size());
    info.extraKind = kind;
    info.extra = &extra;
  }
  AudioDataInfo info{};
  AudioExtraData extra{};
};

// The fake camera's options of a connect: media2 (and with it the audio-decoder options) unless
// the case says otherwise.
fakecam::Options CameraOptions() {
  fakecam::Options options;
  options.password = "audio-pw-1";
  options.auth = fakecam::AuthMode::Any;
  return options;
}

// Fixture that joins the audio interface to a client that records the control codes and audio it
// is given. Without Connect the device record holds nothing but its audio flag, which is enough
// for the microphone path but not for the back-channel command.
struct Audio {
  Audio() {
    record.audio = 1;
    audio = std::make_unique<IPCamAudio>(&client, nullptr, &record);
  }
  bool Send(int32_t codec, const std::vector<uint8_t>& bytes) {
    Packet packet(codec, bytes);
    return audio->SendAudioData(&packet.info);
  }
  // Points the record at a fake camera and refreshes its media as a connect does.
  bool Connect(const fakecam::Options& options = CameraOptions()) {
    camera = std::make_unique<fakecam::FakeCamera>(options);
    if (!camera->Start()) return false;
    // The camera must have started before its port is asked for. The media refresh then fills the
    // record that the back-channel command goes by; its outcome is not checked here, so Connect
    // also succeeds for a camera that is set up to refuse part of it.
    onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", camera->OnvifPort(), "admin", options.password);
    GetMediaInfo(record);
    return true;
  }
  bool Extend(int32_t value) { return audio->Extend(CMD_VS_ENABLE_AUDIO_BACKCHANNEL, &value, 0); }
  // The host's talk-back as a host opens it: a camera that takes audio, then command 164.
  bool OpenBackChannel() { return Connect() && Extend(1); }
  // The audio interface holds plain pointers to the client and the record. It is declared after
  // them and so destroyed before them, which matters when a test ends with its threads still
  // running.
  FakeRtspClient client;
  ONVIF_DEVICE_INDEX record;
  std::unique_ptr<fakecam::FakeCamera> camera;
  std::unique_ptr<IPCamAudio> audio;
};

// 1,000 bytes make no block, so the host hears true while nothing goes out; the other 1,048
// complete the 2,048 and release a single chunk made from both packets.
TEST(HostTalkBack, PcmWaitsForAWholeBlockThenGoesOutAsMuLaw) {
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(kBlock / 2));
  const std::vector<uint8_t> first(pcm.begin(), pcm.begin() + 1000);
  const std::vector<uint8_t> second(pcm.begin() + 1000, pcm.end());
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, first));
  EXPECT_TRUE(a.client.Chunks().empty());
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, second));
  ASSERT_EQ(a.client.Chunks().size(), 1u);
  EXPECT_EQ(a.client.Chunks()[0], MuLaw(pcm.data(), pcm.size()));
}

TEST(HostTalkBack, ALargePacketSendsFourBlocksAndTheRestFollowsWithLaterPackets) {
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(10000));  // 20,000 bytes
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, pcm));
  ASSERT_EQ(a.client.Chunks().size(), 1u);
  EXPECT_EQ(a.client.Chunks()[0].size(), 4096u);
  // 11,808 bytes wait: four blocks, then one, then 1,568 bytes that make no block.
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, {}));
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, {}));
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, {}));
  const auto chunks = a.client.Chunks();
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1].size(), 4096u);
  EXPECT_EQ(chunks[2].size(), 1024u);
  EXPECT_EQ(a.client.Sent(), MuLaw(pcm.data(), pcm.size() - 1568));
}

// Each packet adds 9,000 bytes and its pass takes 8,192, so after 30 packets 24,240 bytes are
// still held and nothing may have been refused. Comparing everything sent with the start of the
// signal would show a gap, a repeat or a swap between chunks.
TEST(HostTalkBack, EveryChunkHoldsAtMostFourBlocksAndTheStreamStaysWhole) {
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  constexpr int kPackets = 30;
  constexpr size_t kPacketBytes = 9000;  // more than a pass takes: the FIFO fills by 808 a packet
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(kPackets * kPacketBytes / 2));
  for (int i = 0; i < kPackets; ++i) {
    const auto begin = pcm.begin() + static_cast<std::ptrdiff_t>(i * kPacketBytes);
    ASSERT_TRUE(a.Send(kTalkBackCodecPcm16, std::vector<uint8_t>(begin, begin + kPacketBytes)));
  }
  const auto chunks = a.client.Chunks();
  ASSERT_EQ(chunks.size(), static_cast<size_t>(kPackets));
  for (const auto& chunk : chunks) EXPECT_EQ(chunk.size(), 4096u);
  const std::vector<uint8_t> sent = a.client.Sent();
  EXPECT_EQ(sent, MuLaw(pcm.data(), sent.size() * 2));
}

TEST(HostTalkBack, MuLawPassesUnchanged) {
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  // 777 bytes are no multiple of a block, so a single chunk of that size shows that mu-law is not
  // gathered. Steps of 13 wrap around a byte and run through all 256 values.
  std::vector<uint8_t> mulaw(777);
  for (size_t i = 0; i < mulaw.size(); ++i) mulaw[i] = static_cast<uint8_t>(i * 13);
  EXPECT_TRUE(a.Send(kTalkBackCodecG711U, mulaw));
  ASSERT_EQ(a.client.Chunks().size(), 1u);
  EXPECT_EQ(a.client.Chunks()[0], mulaw);
}

struct IgnoredCase {
  const char* name;
  int32_t kind;
  bool withExtra;
  int32_t codec;
  const char* line;
};

class IgnoredPackets : public testing::TestWithParam<IgnoredCase> {};

// Unusable packets differ from a closed back channel: the host hears true, and just the debug line
// tells that the data was dropped. The check counts audio codes instead of expecting no codes,
// because opening the channel has already recorded one.
TEST_P(IgnoredPackets, SendNothingAndTheHostStillHearsTrue) {
  const IgnoredCase& c = GetParam();
  platform::ScopedDebugCapture lines;
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(kBlock));
  Packet packet(c.codec, pcm, c.kind);
  if (!c.withExtra) packet.info.extra = nullptr;
  EXPECT_TRUE(a.audio->SendAudioData(&packet.info));
  EXPECT_EQ(a.client.Count(RTSP_CTRL_SEND_AUDIO), 0);
  EXPECT_TRUE(lines.Contains(c.line));
}

// The first two cases stop at the check of the extra record, one for its kind and one for its null
// pointer. The third passes that check and stops at the codec.
INSTANTIATE_TEST_SUITE_P(
    Packets, IgnoredPackets,
    testing::Values(IgnoredCase{"ExtraKindTwo", 2, true, 0, "[ONVIF_64] Convert2WayAudioData NO AUD_EXTRA_DATA1\n"},
                    IgnoredCase{"KindOneWithoutExtra", 1, false, 0,
                                "[ONVIF_64] Convert2WayAudioData NO AUD_EXTRA_DATA1\n"},
                    IgnoredCase{"CodecNine", 1, true, 9, "[ONVIF_64] Convert2WayAudio NO support audio format\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostTalkBack, NullPacketAnswersFalse) {
  Audio a;
  EXPECT_FALSE(a.audio->SendAudioData(nullptr));
  EXPECT_TRUE(a.client.Codes().empty());
}

// Packets are taken only while the camera's back channel is open; before, after a refusal and after
// closing, the host hears false and nothing goes out.
TEST(HostTalkBack, PacketsWithoutAnOpenBackChannelAreRefused) {
  platform::ScopedDebugCapture lines;
  Audio a;
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(kBlock / 2));
  EXPECT_FALSE(a.Send(kTalkBackCodecG711U, pcm));
  EXPECT_FALSE(a.Send(kTalkBackCodecPcm16, pcm));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] SendAudioData talk-back not running\n"));
  ASSERT_TRUE(a.Connect());
  a.client.openAnswer = false;
  EXPECT_FALSE(a.Extend(1));
  EXPECT_FALSE(a.Send(kTalkBackCodecG711U, pcm));
  a.client.openAnswer = true;
  EXPECT_TRUE(a.Extend(1));
  EXPECT_TRUE(a.Send(kTalkBackCodecG711U, pcm));
  EXPECT_TRUE(a.Extend(0));
  EXPECT_FALSE(a.Send(kTalkBackCodecG711U, pcm));
  EXPECT_FALSE(a.Send(kTalkBackCodecPcm16, pcm));
  EXPECT_EQ(a.client.Chunks(), std::vector<std::vector<uint8_t>>{pcm});
}

// Packets whose bytes cannot all be taken are refused whole; what the FIFO held stays.
TEST(HostTalkBack, PacketsThatDoNotFitAreRefusedAndTheHeldBytesStay) {
  platform::ScopedDebugCapture lines;
  Audio a;
  ASSERT_TRUE(a.OpenBackChannel());
  const std::vector<uint8_t> pcm = AsBytes(TestSignal(kBlock / 2));
  ASSERT_TRUE(a.Send(kTalkBackCodecPcm16, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 1000)));
  // One byte more than the whole FIFO can hold. Had part of the 0x55 filler been taken, the block
  // compared at the end would differ.
  const std::vector<uint8_t> tooLarge(TalkBackContext::kFifoBytes + 1, 0x55);
  EXPECT_TRUE(a.Send(kTalkBackCodecPcm16, tooLarge));
  Packet beyondInt(kTalkBackCodecPcm16, pcm);
  beyondInt.info.length = static_cast<uint32_t>(INT_MAX) + 1000u;  // would read far past the bytes
  EXPECT_TRUE(a.audio->SendAudioData(&beyondInt.info));
  Packet largest(kTalkBackCodecPcm16, pcm);
  // Converted to a signed 32-bit integer, this length and the one before would turn negative and
  // slip under an upper limit. The vector behind them has 2,048 bytes, so the refusal has to come
  // before any byte is read.
  largest.info.length = UINT32_MAX;
  EXPECT_TRUE(a.audio->SendAudioData(&largest.info));
  Packet missing(kTalkBackCodecPcm16, pcm);
  missing.info.data = nullptr;
  EXPECT_TRUE(a.audio->SendAudioData(&missing.info));
  EXPECT_TRUE(a.client.Chunks().empty());
  ASSERT_TRUE(a.Send(kTalkBackCodecPcm16, std::vector<uint8_t>(pcm.begin() + 1000, pcm.end())));
  ASSERT_EQ(a.client.Chunks().size(), 1u);
  EXPECT_EQ(a.client.Chunks()[0], MuLaw(pcm.data(), pcm.size()));
  size_t refused = 0;
  // Counted, since a mere search for the line would already succeed with one of the four refusals.
  for (const auto& line : lines.Lines()) refused += line == "[ONVIF_64] Push Audio Fail!! \n" ? 1 : 0;
  EXPECT_EQ(refused, 4u);
}

struct ExtendCase {
  const char* name;
  int32_t command;
  bool withArgument;
};

class RefusedExtend : public testing::TestWithParam<ExtendCase> {};

TEST_P(RefusedExtend, AnswersFalseWithoutTouchingTheBackChannel) {
  const ExtendCase& c = GetParam();
  Audio a;
  // The value asks to open, so a refusal comes from the command or the missing argument and not
  // from the value.
  int32_t value = 1;
  EXPECT_FALSE(a.audio->Extend(c.command, c.withArgument ? &value : nullptr, 0));
  EXPECT_TRUE(a.client.Codes().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, RefusedExtend,
                         testing::Values(ExtendCase{"OtherCommand", 163, true}, ExtendCase{"NoCommand", 0, true},
                                         ExtendCase{"BackChannelWithoutValue", CMD_VS_ENABLE_AUDIO_BACKCHANNEL, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The back-channel command against the fake camera, after the media refresh of a connect.
struct CameraCase {
  const char* name;
  bool media2;
  bool decoderFault;
  bool opens;
};

class BackChannelCommand : public testing::TestWithParam<CameraCase> {};

// The answer depends on what the media refresh learned from the camera: the client is asked to
// open the channel just when the decoder options could be read over media2. A refused command
// sends the client no code and leaves the channel closed, so later packets answer false.
TEST_P(BackChannelCommand, OpensOnlyForCamerasWithMedia2DecoderOptions) {
  const CameraCase& c = GetParam();
  fakecam::Options options = CameraOptions();
  options.scenario.media2 = c.media2;
  // The fault is keyed by service and operation, so this camera still offers media2 and differs
  // from the media1 case in this one request.
  if (c.decoderFault) options.scenario.faults["media2/GetAudioDecoderConfigurationOptions"] = fakecam::FaultSpec{};
  platform::ScopedDebugCapture lines;
  Audio a;
  ASSERT_TRUE(a.Connect(options));
  EXPECT_EQ(a.Extend(1), c.opens);
  if (!c.opens) {
    EXPECT_TRUE(a.client.Codes().empty());
    EXPECT_TRUE(lines.Contains("[ONVIF_64] EnableAudioBackChannel value error\n"));
    EXPECT_FALSE(a.Send(kTalkBackCodecG711U, std::vector<uint8_t>(160, 0xFF)));
    return;
  }
  EXPECT_EQ(a.client.Codes(), std::vector<int>{RTSP_CTRL_OPEN_BACK_CHANNEL});
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Convert2WayAudioData stream open\n"));
  // Closing releases the PCM context: the bytes it held are gone, and the next open starts afresh.
  ASSERT_TRUE(a.Send(kTalkBackCodecPcm16, std::vector<uint8_t>(1000, 0)));
  EXPECT_TRUE(a.Extend(0));
  EXPECT_EQ(a.client.Codes().back(), RTSP_CTRL_CLOSE_BACK_CHANNEL);
  // Drops the line of the first opening, so that the next search can succeed only through the
  // second one.
  lines.Clear();
  EXPECT_TRUE(a.Extend(1));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Convert2WayAudioData stream open\n"));
  // Together with the 1,000 bytes sent before closing this would be exactly one block of 2,048. No
  // audio code may follow, which shows that those bytes did not survive the close.
  ASSERT_TRUE(a.Send(kTalkBackCodecPcm16, std::vector<uint8_t>(1048, 0)));
  EXPECT_EQ(a.client.Count(RTSP_CTRL_SEND_AUDIO), 0);
  // The channel is open at this point, yet a repeated open command is passed to the client again
  // and its answer decides.
  a.client.openAnswer = false;
  EXPECT_FALSE(a.Extend(1));
}

INSTANTIATE_TEST_SUITE_P(Cameras, BackChannelCommand,
                         testing::Values(CameraCase{"Media2Camera", true, false, true},
                                         CameraCase{"DecoderOptionsRefused", true, true, false},
                                         CameraCase{"Media1Only", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackChannelCommand, NoDeviceRecordOrNoClientAnswersFalse) {
  IPCamAudio orphan(nullptr, nullptr, nullptr);
  int32_t on = 1;
  EXPECT_FALSE(orphan.Extend(CMD_VS_ENABLE_AUDIO_BACKCHANNEL, &on, 0));
  EXPECT_FALSE(orphan.StartAudioSending(true, 0, 0));
}

// Microphone talk-back over a test source that records a known signal.
struct Microphone : Audio {
  explicit Microphone(MemoryCaptureSource::Options options = {AsBytes(TestSignal(6 * kBlock / 2))}) {
    recorded = options.bytes;
    audio->SetCaptureSourceFactory([this, options] {
      ++made;
      return std::make_unique<MemoryCaptureSource>(options, log);
    });
  }
  std::vector<uint8_t> recorded;
  std::shared_ptr<MemorySourceLog> log = std::make_shared<MemorySourceLog>();
  std::atomic<int> made{0};
};

TEST(MicTalkBack, SendsWhatTheMicrophoneRecordsAndStopsBothThreads) {
  platform::ScopedDebugCapture lines;
  Microphone m;
  EXPECT_TRUE(m.audio->StartAudioSending(true, 0, 0));
  // Starting while already on asks the client to open the channel again but keeps the running
  // capture: two open codes, one source.
  EXPECT_TRUE(m.audio->StartAudioSending(true, 0, 0));
  EXPECT_EQ(m.client.Count(RTSP_CTRL_OPEN_BACK_CHANNEL), 2);
  EXPECT_EQ(m.made.load(), 1);
  ASSERT_TRUE(m.client.WaitForBytes(m.recorded.size() / 2, kWait));
  const std::vector<uint8_t> sent = m.client.Sent();
  // Six blocks give 6,144 mu-law bytes. The comparison ends there, so whatever the source supplies
  // after its signal does not matter.
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(m.recorded.size() / 2)),
            MuLaw(m.recorded.data(), m.recorded.size()));
  for (const auto& chunk : m.client.Chunks()) EXPECT_LE(chunk.size(), 4096u);

  EXPECT_TRUE(m.audio->StartAudioSending(false, 0, 0));
  // The close code must be the last one: audio recorded after it would mean that the sending
  // thread outlived the stop.
  EXPECT_EQ(m.client.Codes().back(), RTSP_CTRL_CLOSE_BACK_CHANNEL);
  EXPECT_EQ(m.log->closes.load(), 1);  // the capture thread ended and the device was let go
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Start AudCalProc\n"));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Stop AudCalProc\n"));
  const size_t chunksAtStop = m.client.Chunks().size();
  // Leaves a thread that was still running the time to send; the number of chunks must not move.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(m.client.Chunks().size(), chunksAtStop);
  // And on again: a new capture.
  EXPECT_TRUE(m.audio->StartAudioSending(true, 0, 0));
  EXPECT_EQ(m.made.load(), 2);
}

TEST(MicTalkBack, DestroyingTheInterfaceWhileOnEndsBothThreads) {
  Microphone m;
  ASSERT_TRUE(m.audio->StartAudioSending(true, 0, 0));
  // Waits for the first byte so that the interface is destroyed while it is really sending. The
  // close must have been logged by the time the reset returns, so the destructor waits for the
  // capture to end.
  ASSERT_TRUE(m.client.WaitForBytes(1, kWait));
  m.audio.reset();
  EXPECT_EQ(m.log->closes.load(), 1);
}

// Microphone talk-back goes by the record's audio flag and the client's answer; these tests never
// connect to the fake camera. With the flag at zero neither the client nor the source factory is
// called.
TEST(MicTalkBack, ACameraWithoutAudioIsRefusedBeforeAnyCode) {
  Microphone m;
  m.record.audio = 0;
  EXPECT_FALSE(m.audio->StartAudioSending(true, 0, 0));
  EXPECT_TRUE(m.client.Codes().empty());
  EXPECT_EQ(m.made.load(), 0);
}

// The channel is opened before the microphone, so a refusal by the client leaves no source
// created. The next test covers the opposite failure, where the channel is already open when the
// microphone fails.
TEST(MicTalkBack, ABackChannelThatDoesNotOpenStartsNoRecording) {
  Microphone m;
  m.client.openAnswer = false;
  EXPECT_FALSE(m.audio->StartAudioSending(true, 0, 0));
  EXPECT_EQ(m.made.load(), 0);
}

TEST(MicTalkBack, AMicrophoneThatCannotBeOpenedIsReported) {
  MemoryCaptureSource::Options options;
  options.openResult = CaptureOpenResult::kNoDevice;
  platform::ScopedDebugCapture lines;
  Microphone m(options);
  EXPECT_FALSE(m.audio->StartAudioSending(true, 0, 0));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Can't Initialize the DSound Capture system \n"));
  EXPECT_TRUE(lines.Contains("[ONVIF_64] Mic Open Fail\n"));
  // The back channel was opened before and stays open; nothing records.
  EXPECT_EQ(m.client.Count(RTSP_CTRL_OPEN_BACK_CHANNEL), 1);
  EXPECT_EQ(m.client.Count(RTSP_CTRL_SEND_AUDIO), 0);
}

// heldBlocks counts PCM blocks of 2,048 bytes waiting in the capture; sentBytes counts mu-law
// bytes, half as many as the PCM they come from.
struct BacklogCase {
  const char* name;
  int heldBlocks;
  int sentBytes;
};

class EncoderPass : public testing::TestWithParam<BacklogCase> {};

// Calls a single encoder pass directly, without the threads, so that the amount waiting is known
// exactly. Unlike the host's FIFO, which keeps its remainder for later packets, the capture is
// empty afterwards.
TEST_P(EncoderPass, SendsAtMostFourBlocksAndDropsABacklogBeyondThem) {
  const BacklogCase& c = GetParam();
  Audio a;
  ASSERT_TRUE(a.audio->StartAudioSending(false, 0, 0));  // sets the block size; nothing runs
  MemoryCaptureSource::Options options{AsBytes(TestSignal(static_cast<size_t>(c.heldBlocks) * kBlock / 2))};
  // Unpaced and silent after its end, the source delivers the blocks of the case and nothing more.
  // Otherwise new data could arrive during the pass and the check for zero available bytes would
  // depend on timing.
  options.paced = false;
  options.afterEnd = MemoryCaptureSource::AfterEnd::kNothing;
  CMicCapture capture(std::make_unique<MemoryCaptureSource>(options, std::make_shared<MemorySourceLog>()));
  ASSERT_TRUE(capture.Open(kBlock, IPCamAudio::kSampleRate, IPCamAudio::kBitsPerSample));
  capture.Start();
  ASSERT_TRUE(capture.WaitForData(c.heldBlocks * kBlock, kWait));
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG711MuLaw));
  // Four blocks are 4,096 samples in and 4,096 bytes out, so both buffers have room for the
  // largest pass.
  std::vector<int16_t> input(8000);
  std::vector<uint8_t> output(8000);
  EXPECT_EQ(a.audio->EncodeMicrophonePass(capture, encoder, input.data(), output.data()), c.sentBytes);
  EXPECT_EQ(capture.GetAvailable(), 0);
  // The expected bytes start at the beginning of the signal: the oldest four blocks go out and the
  // later ones are dropped. With six blocks held, 8,192 PCM bytes are sent and 4,096 discarded.
  EXPECT_EQ(a.client.Sent(), MuLaw(options.bytes.data(), static_cast<size_t>(c.sentBytes) * 2));
}

// Four blocks are the border at which everything is still sent; five and six give the same 4,096
// bytes because the excess is discarded.
INSTANTIATE_TEST_SUITE_P(Backlogs, EncoderPass,
                         testing::Values(BacklogCase{"TwoBlocks", 2, 2048}, BacklogCase{"FourBlocks", 4, 4096},
                                         BacklogCase{"FiveBlocks", 5, 4096}, BacklogCase{"SixBlocks", 6, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioInterface, TheOtherOperationsAnswerAsTheyShould) {
  platform::ScopedDebugCapture lines;
  Audio a;
  // 99 is a marker that shows whether the call writes its result: GetAudioType answers false and
  // still sets 0. It is set again before GetAudioFormat, which also writes 0 but answers true.
  int32_t value = 99;
  EXPECT_FALSE(a.audio->GetAudioType(&value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(a.audio->SetAudioType(7));
  EXPECT_FALSE(a.audio->SetStreamFilePath(nullptr));
  EXPECT_TRUE(a.audio->SetStreamFilePath("/tmp/x"));
  EXPECT_TRUE(a.audio->GetStream());
  value = 99;
  EXPECT_TRUE(a.audio->GetAudioFormat(&value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(a.audio->SetAudioFormat(nullptr));
  EXPECT_FALSE(a.audio->SetAudioSetting(nullptr));
  EXPECT_FALSE(a.audio->GetAudioSetting(&value));
  EXPECT_FALSE(a.audio->SetTwoWayVolume(1));
  EXPECT_FALSE(a.audio->SetOneWayVolume(1));
  EXPECT_FALSE(a.audio->GetTwoWayVolume(&value));
  EXPECT_FALSE(a.audio->GetOneWayVolume(&value));
  EXPECT_TRUE(a.audio->ReservedSlot17());
  EXPECT_TRUE(a.audio->GetRawData(true));
  // The answer of GetRawData is the client's, and its argument reaches the client unchanged, as
  // the recorded pair shows.
  a.client.rawDataAnswer = false;
  EXPECT_FALSE(a.audio->GetRawData(false));
  EXPECT_EQ(a.client.RawDataArguments(), (std::vector<bool>{true, false}));
  for (const char* line :
       {"[ONVIF_64] IPCamAudio: GetAudioType\n", "[ONVIF_64] SetAudioType\n", "[ONVIF_64] SetStreamFilePath\n",
        "[ONVIF_64] Audio GetStream\n", "[ONVIF_64] Audio GetRawData\n", "[ONVIF_64] GetAudioFormat\n",
        "[ONVIF_64] SetAudioFormat\n", "[ONVIF_64] SetAudioSetting\n", "[ONVIF_64] GetAudioSetting\n",
        "[ONVIF_64] SetTwoWayVolume\n", "[ONVIF_64] SetOneWayVolume\n", "[ONVIF_64] GetTwoWayVolume\n",
        "[ONVIF_64] GetOneWayVolume\n"})
    EXPECT_TRUE(lines.Contains(line)) << line;
  // The record is valid and its audio flag is set, so the refusals that follow come from the
  // missing client.
  IPCamAudio noClient(nullptr, nullptr, &a.record);
  EXPECT_FALSE(noClient.GetStream());
  EXPECT_FALSE(noClient.GetRawData(true));
  EXPECT_FALSE(noClient.StartAudioSending(true, 0, 0));
  // Without a client no back channel opens: the packets go nowhere and the host hears so.
  const std::vector<uint8_t> mulaw(10, 1);
  Packet packet(kTalkBackCodecG711U, mulaw);
  EXPECT_FALSE(noClient.SendAudioData(&packet.info));
}

}  // namespace
