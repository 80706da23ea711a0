#include "audio/IPCamAudio.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <new>
#include <system_error>
#include <vector>

#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/IRTSPClient.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

// An idle encoder thread waits this long for a block before it looks at its stop flag again; the
// flag's writer also wakes it, so this only bounds a wait nobody ended.
constexpr auto kIdleWait = std::chrono::milliseconds(500);
// Bytes of the encoder thread's buffers: PCM of one pass (at most 8,192), and its mu-law.
constexpr size_t kMicInputBytes = 16000;
// Four blocks are 8192 bytes of PCM, or 4096 samples and as many mu-law bytes, so both buffers
// suffice. They bound kMaxBlocksPerPass: eight blocks would need 16384 bytes of input.
constexpr size_t kMicOutputBytes = 8000;

// Runs one interface operation; an exception answers false and goes no further.
template <typename Operation>
bool NoThrow(Operation&& operation) {
  try {
    return operation();
  } catch (...) {
    return false;
  }
}

// The operations the object does not serve: their trace line, then false.
bool Unserved(const char* line) {
  GetLogger().Logf(kInfo, "%s", line);
  return false;
}

}  // namespace

// The three pointers are borrowed and not released here. The encoder thread also sends through
// client_, so it must stay valid until microphone talk-back has ended.
IPCamAudio::IPCamAudio(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record),
      relay_(relay),
      connectInfo_(record != nullptr ? &record->connectInfo : nullptr),
      client_(client) {}

// The encoder thread has to be joined before the members go, because destroying a joinable
// std::thread ends the process. So would an exception leaving the destructor, hence the catch.
IPCamAudio::~IPCamAudio() {
  try {
    std::lock_guard lock(talkBackMutex_);
    StopMicrophone();
    context_.reset();
  } catch (...) {
  }
}

// The factory is consulted when a microphone is next opened; a capture already running keeps its
// source.
void IPCamAudio::SetCaptureSourceFactory(CaptureSourceFactory factory) {
  std::lock_guard lock(talkBackMutex_);
  captureSourceFactory_ = std::move(factory);
}

bool IPCamAudio::Extend(int32_t command, void* argument, int64_t) {
  return NoThrow([&] {
    GetLogger().Logf(kInfo, "[ONVIF_64] IPCamAudio Extend\n");
    // The value behind the argument decides; without one there is nothing to decide.
    if (command != CMD_VS_ENABLE_AUDIO_BACKCHANNEL || argument == nullptr) return false;
    // The argument is read as a 32-bit integer: 0 closes the back channel, anything else opens it.
    return EnableAudioBackChannel(*static_cast<const int32_t*>(argument) != 0);
  });
}

// The object keeps no current format: the type is unknown, the format reads as 0.
bool IPCamAudio::GetAudioType(int32_t* type) {
  GetLogger().Logf(kInfo, "[ONVIF_64] IPCamAudio: GetAudioType\n");
  if (type != nullptr) *type = 0;
  return false;
}

bool IPCamAudio::SetAudioType(int32_t) { return Unserved("[ONVIF_64] SetAudioType\n"); }

bool IPCamAudio::SetStreamFilePath(const char* path) {
  GetLogger().Logf(kInfo, "[ONVIF_64] SetStreamFilePath\n");
  return path != nullptr;
}

bool IPCamAudio::GetStream() {
  GetLogger().Logf(kInfo, "[ONVIF_64] Audio GetStream\n");
  return client_ != nullptr;
}

bool IPCamAudio::GetRawData(bool enable) {
  return NoThrow([&] {
    GetLogger().Logf(kInfo, "[ONVIF_64] Audio GetRawData\n");
    return client_ != nullptr && client_->GetAudioRawData(enable);
  });
}

bool IPCamAudio::GetAudioFormat(int32_t* format) {
  GetLogger().Logf(kInfo, "[ONVIF_64] GetAudioFormat\n");
  if (format != nullptr) *format = 0;
  return true;
}

bool IPCamAudio::SetAudioFormat(void*) { return Unserved("[ONVIF_64] SetAudioFormat\n"); }

bool IPCamAudio::StartAudioSending(bool enable, int32_t, int64_t) {
  return NoThrow([&] {
    GetLogger().Logf(kInfo, "[ONVIF_64] StartAudioSending\n");
    return Aud2WayEnable(enable);
  });
}

bool IPCamAudio::SendAudioData(void* audio) {
  return NoThrow([&] {
    GetLogger().Logf(kInfo, "[ONVIF_64] SendAudioData\n");
    if (audio == nullptr) return false;
    // Without an open back channel nothing reaches the camera, and the host is told so.
    if (!backChannelOpen_.load()) {
      GetLogger().Logf(kError, "[ONVIF_64] SendAudioData talk-back not running\n");
      return false;
    }
    // The host learns only that the packet was taken.
    Convert2WayAudioData(static_cast<const AudioDataInfo*>(audio));
    return true;
  });
}

bool IPCamAudio::SetAudioSetting(void*) { return Unserved("[ONVIF_64] SetAudioSetting\n"); }

bool IPCamAudio::GetAudioSetting(void*) { return Unserved("[ONVIF_64] GetAudioSetting\n"); }

bool IPCamAudio::SetTwoWayVolume(int32_t) { return Unserved("[ONVIF_64] SetTwoWayVolume\n"); }

bool IPCamAudio::SetOneWayVolume(int32_t) { return Unserved("[ONVIF_64] SetOneWayVolume\n"); }

bool IPCamAudio::GetTwoWayVolume(int32_t*) { return Unserved("[ONVIF_64] GetTwoWayVolume\n"); }

bool IPCamAudio::GetOneWayVolume(int32_t*) { return Unserved("[ONVIF_64] GetOneWayVolume\n"); }

bool IPCamAudio::EnableAudioBackChannel(bool enable) {
  GetLogger().Logf(kInfo, "[ONVIF_64] EnableAudioBackChannel\n");
  if (record_ == nullptr) return false;
  // Cameras that take audio toward their loudspeaker answer the media2 decoder options.
  if (!OnvifGetAudioDecoderConfigurationOptions2(*record_)) {
    GetLogger().Logf(kError, "[ONVIF_64] EnableAudioBackChannel value error\n");
    return false;
  }
  if (client_ == nullptr) return false;
  if (enable) {
    GetLogger().Logf(kInfo, "[ONVIF_64] EnableAudioBackChannel  is enable\n");
    {
      // The host's PCM is encoded here: a channel whose audio could not be encoded is not opened.
      std::lock_guard lock(talkBackMutex_);
      if (!OpenPcmStream()) {
        GetLogger().Logf(kError, "[ONVIF_64] EnableAudioBackChannel encoder cannot be set up\n");
        return false;
      }
    }
    uint8_t scratch[8] = {};
    const bool opened = client_->Control(RTSP_CTRL_OPEN_BACK_CHANNEL, scratch);
    backChannelOpen_.store(opened);
    return opened;
  }
  GetLogger().Logf(kInfo, "[ONVIF_64] EnableAudioBackChannel  is disable\n");
  {
    std::lock_guard lock(talkBackMutex_);
    context_.reset();
  }
  backChannelOpen_.store(false);
  return client_->Control(RTSP_CTRL_CLOSE_BACK_CHANNEL, nullptr);
}

bool IPCamAudio::OpenPcmStream() {
  if (context_ != nullptr) return true;
  context_ = TalkBackContext::Create();
  if (context_ == nullptr) return false;
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData stream open\n");
  return true;
}

bool IPCamAudio::Aud2WayEnable(bool enable) {
  if (record_ == nullptr || record_->audio == 0 || client_ == nullptr) return false;
  // The encoder thread's coder is set up here, so that a microphone whose audio could not be
  // encoded opens nothing and is answered false.
  std::unique_ptr<G72XEncoder> encoder;
  if (enable) {
    encoder = std::make_unique<G72XEncoder>();
    if (!encoder->Init(G72XEncoder::kG711MuLaw)) {
      GetLogger().Logf(kError, "[ONVIF_64] Aud2WayEnable encoder cannot be set up\n");
      return false;
    }
  }
  uint8_t scratch[8] = {};
  const bool channel = enable ? client_->Control(RTSP_CTRL_OPEN_BACK_CHANNEL, scratch)
                              : client_->Control(RTSP_CTRL_CLOSE_BACK_CHANNEL, nullptr);
  backChannelOpen_.store(enable && channel);
  GetLogger().Logf(kInfo, enable ? "[ONVIF_64] Aud2WayEnable Enable\n" : "[ONVIF_64] Aud2WayEnable Disable\n");
  // Recording for a back channel that did not open would only be thrown away.
  if (enable && !channel) {
    GetLogger().Logf(kError, "[ONVIF_64] Aud2WayEnable back channel not open\n");
    return false;
  }
  blockSize_.store(kBlockBytes);
  std::lock_guard lock(talkBackMutex_);
  if (!enable) {
    StopMicrophone();
    return true;
  }
  if (capture_ != nullptr) return true;
  auto capture = std::make_unique<CMicCapture>(captureSourceFactory_ ? captureSourceFactory_() : nullptr);
  if (!capture->Open(kBlockBytes, kSampleRate, kBitsPerSample)) {
    GetLogger().Logf(kError, "[ONVIF_64] Mic Open Fail\n");
    return false;
  }
  capture_ = std::move(capture);
  running_.store(true);
  if (!CreateAudioThread(std::move(encoder))) {
    GetLogger().Logf(kError, "[ONVIF_64] Create Audio Proc Fail\n");
    running_.store(false);
    capture_.reset();
    return false;
  }
  capture_->Start();
  return true;
}

void IPCamAudio::StopMicrophone() {
  // The flag is cleared before the wake-up so that the woken thread finds it false. Interrupt
  // stays in force, so a thread that tested the flag just before this and only then begins to wait
  // returns at once.
  running_.store(false);
  if (capture_ != nullptr) capture_->Interrupt();
  // The caller holds talkBackMutex_ during this join, so the encoder thread must never take that
  // mutex, or both would wait forever.
  if (encoderThread_.joinable()) encoderThread_.join();
  if (capture_ != nullptr) capture_->Stop();
  // Deleted only after the join, since AudCalProc holds a reference to it. An interrupted capture
  // cannot wait for data again, so the next enable makes a new one.
  capture_.reset();
}

bool IPCamAudio::Convert2WayAudioData(const AudioDataInfo* packet) {
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData\n");
  if (packet == nullptr) return false;
  // A packet that names extra data without giving it counts as one without.
  if (packet->extraKind != AUD_EXTRA_DATA1 || packet->extra == nullptr) {
    GetLogger().Logf(kWarning, "[ONVIF_64] Convert2WayAudioData NO AUD_EXTRA_DATA1\n");
    return false;
  }
  const int32_t codec = packet->extra->codec;
  if (codec == kTalkBackCodecG711U) {
    GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData codec is G711\n");
    SendAudDataFromApp(packet->data, packet->length);
    return true;
  }
  if (codec != kTalkBackCodecPcm16) {
    platform::OutputDebugString("[ONVIF_64] Convert2WayAudio NO support audio format\n");
    return true;
  }
  std::lock_guard lock(talkBackMutex_);
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData codec is PCM\n");
  // The microphone's channel brings no PCM stream of its own: the first host packet opens one.
  if (!OpenPcmStream()) return false;
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData push to audoFifo len=%" PRIu32 "\n", packet->length);
  // The FIFO counts in int: a length beyond that, or bytes that are not there, never fit.
  const bool readable =
      packet->length <= static_cast<uint32_t>(INT_MAX) && (packet->data != nullptr || packet->length == 0);
  if (!readable || !context_->fifo->Write(packet->data, static_cast<int>(packet->length))) {
    GetLogger().Logf(kError, "[ONVIF_64] Push Audio Fail!! \n");
    return false;
  }
  const int held = context_->fifo->GetUsed();
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData push to audoFifo size=%d\n", held);
  const int bytes = std::min(held / kBlockBytes, kMaxBlocksPerPass) * kBlockBytes;
  GetLogger().Logf(kError, "[ONVIF_64] Convert2WayAudioData pop from audoFifo\n");
  if (!context_->fifo->Read(reinterpret_cast<uint8_t*>(context_->input.data()), bytes)) return false;
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudioData G72XEncoder StreamEncode \n");
  const int encoded = context_->encoder->StreamEncode(context_->input.data(), bytes / 2, context_->output.data());
  if (encoded <= 0) return true;
  GetLogger().Logf(kInfo, "[ONVIF_64] Convert2WayAudio SendAudDataFromApp\n");
  SendAudDataFromApp(context_->output.data(), static_cast<uint32_t>(encoded));
  GetLogger().Logf(kInfo, "[ONVIF_64] Af Input2WayAudioData  Codec(%d) InputSize(%" PRIu32 ") EncodSize(%d) \n",
                   kTalkBackCodecG711U, packet->length, encoded);
  return true;
}

bool IPCamAudio::SendAudDataFromApp(const uint8_t* data, uint32_t length) { return SendChunk(data, length); }

bool IPCamAudio::SendAudDataFromMic(const uint8_t* data, uint32_t length) { return SendChunk(data, length); }

bool IPCamAudio::SendChunk(const uint8_t* data, uint32_t length) {
  if (client_ == nullptr) return true;
  // The chunk lives on this stack frame, and the encoder thread overwrites its output buffer on
  // the next pass, so neither may be relied on once Control has returned.
  RtspAudioChunk chunk{data, length};
  client_->Control(RTSP_CTRL_SEND_AUDIO, &chunk);
  return true;
}

bool IPCamAudio::CreateAudioThread(std::unique_ptr<G72XEncoder> encoder) {
  try {
    encoderThread_ = std::thread(&IPCamAudio::AudCalProc, this, std::move(encoder));
    return true;
  } catch (const std::system_error&) {
    platform::OutputDebugString("[ONVIF_64] CreateAudioThread Error\n");
    return false;
  }
}

int IPCamAudio::EncodeMicrophonePass(CMicCapture& capture, G72XEncoder& encoder, int16_t* input, uint8_t* output) {
  const int blockSize = blockSize_.load();
  if (blockSize <= 0) return 0;
  // With 11000 bytes available, pending is 5 and blocks is 4: 8192 bytes are read and become 4096
  // bytes of mu-law, and the remaining 2808 are then cleared because 5 exceeds the limit.
  const int pending = capture.GetAvailable() / blockSize;
  const int blocks = std::clamp(pending, 0, kMaxBlocksPerPass);
  if (blocks == 0) return 0;
  const int bytes = blocks * blockSize;
  // The capture thread may reset a full FIFO after the count was taken; the read then fails whole
  // and the pass sends nothing.
  if (!capture.Read(reinterpret_cast<uint8_t*>(input), bytes)) return 0;
  const int encoded = encoder.StreamEncode(input, bytes / 2, output);
  if (encoded <= 0) return 0;
  SendAudDataFromMic(output, static_cast<uint32_t>(encoded));
  // Talk-back stays live: a backlog beyond what was just sent is dropped.
  if (pending > kMaxBlocksPerPass) capture.ClearFifo();
  return encoded;
}

// The encoder thread of microphone talk-back, with the coder set up for it. It takes no lock of its
// own: the capture it reads is deleted only after this thread has ended.
void IPCamAudio::AudCalProc(IPCamAudio* audio, std::unique_ptr<G72XEncoder> encoder) {
  std::vector<int16_t> input;
  std::vector<uint8_t> output;
  try {
    input.resize(kMicInputBytes / sizeof(int16_t));
    output.resize(kMicOutputBytes);
  } catch (const std::bad_alloc&) {
    platform::OutputDebugString("Can't create Microphone tmpRawData \n");
    return;
  }
  const int blockSize = audio->blockSize_.load();
  platform::OutputDebugString("[ONVIF_64] Start AudCalProc\n");
  CMicCapture& capture = *audio->capture_;
  while (audio->running_.load()) {
    if (audio->EncodeMicrophonePass(capture, *encoder, input.data(), output.data()) == 0 &&
        capture.GetAvailable() < blockSize) {
      capture.WaitForData(blockSize, kIdleWait);
    }
  }
  platform::OutputDebugString("[ONVIF_64] Stop AudCalProc\n");
}
