// The camera's audio interface: the camera's own audio through the RTSP client, and talk-back to
// the camera's loudspeaker over the stream's audio back channel as G.711 mu-law, from the host's
// packets (SendAudioData) or from the machine's microphone (StartAudioSending).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/CMicCapture.h"
#include "audio/G72XEncoder.h"
#include "audio/ICaptureSource.h"
#include "audio/TalkBackContext.h"
#include "core/DeviceRecord.h"
#include "core/host/AudioRecords.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamAudio final : public IVistrelAudio {
 public:
  // The microphone's format: 8 kHz 16-bit mono in blocks of 1,024 samples (128 ms).
  static constexpr int kSampleRate = 8000;
  static constexpr int kBitsPerSample = 16;
  static constexpr int kBlockBytes = 2048;
  // Blocks encoded per host packet or encoder pass: 512 ms of audio, 4,096 bytes of mu-law.
  static constexpr int kMaxBlocksPerPass = 4;

  using CaptureSourceFactory = std::function<std::unique_ptr<ICaptureSource>()>;

  IPCamAudio(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamAudio() override;

  bool Extend(int32_t command, void* argument, int64_t extra) override;
  bool GetAudioType(int32_t* type) override;
  bool SetAudioType(int32_t type) override;
  bool SetStreamFilePath(const char* path) override;
  bool GetStream() override;
  bool GetRawData(bool enable) override;
  bool GetAudioFormat(int32_t* format) override;
  bool SetAudioFormat(void*) override;
  bool StartAudioSending(bool enable, int32_t, int64_t) override;
  bool SendAudioData(void* audio) override;
  bool SetAudioSetting(void*) override;
  bool GetAudioSetting(void*) override;
  bool SetTwoWayVolume(int32_t) override;
  bool SetOneWayVolume(int32_t) override;
  bool GetTwoWayVolume(int32_t*) override;
  bool GetOneWayVolume(int32_t*) override;

  // opens or closes the back channel for host audio; refused unless the camera answers the media2
  // audio-decoder options and the encoder of its PCM can be set up
  bool EnableAudioBackChannel(bool enable);
  // microphone talk-back on (back channel, capture, encoder thread) or off; false when the
  // encoder cannot be set up
  bool Aud2WayEnable(bool enable);
  // one host packet: mu-law goes on unchanged, PCM is gathered and sent encoded in whole blocks
  bool Convert2WayAudioData(const AudioDataInfo* packet);
  // hand encoded audio to the back channel; without an RTSP client it is dropped. Always true.
  bool SendAudDataFromApp(const uint8_t* data, uint32_t length);
  bool SendAudDataFromMic(const uint8_t* data, uint32_t length);

  // One pass of the encoder thread: up to four whole blocks from the capture, encoded and sent; a
  // backlog of five blocks or more is dropped after the four. Answers the bytes sent.
  int EncodeMicrophonePass(CMicCapture& capture, G72XEncoder& encoder, int16_t* input, uint8_t* output);
  // Where microphone talk-back records from; the machine's default input unless set.
  void SetCaptureSourceFactory(CaptureSourceFactory factory);

 private:
  bool CreateAudioThread(std::unique_ptr<G72XEncoder> encoder);
  static void AudCalProc(IPCamAudio* audio, std::unique_ptr<G72XEncoder> encoder);
  // the host PCM stream's context, made when missing; false when it cannot be set up. The
  // talk-back mutex is held.
  bool OpenPcmStream();
  bool SendChunk(const uint8_t* data, uint32_t length);
  // ends the encoder thread and the capture; the talk-back mutex is held
  void StopMicrophone();

  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  ConnectInfo* connectInfo_;
  IRTSPClient* client_;
  std::mutex talkBackMutex_;                  // the talk-back context and the microphone capture
  std::unique_ptr<TalkBackContext> context_;  // host PCM; made by the first PCM packet
  std::thread encoderThread_;
  std::unique_ptr<CMicCapture> capture_;  // while microphone talk-back is on
  std::atomic<int32_t> blockSize_{0};
  std::atomic<bool> running_{false};  // the encoder thread shall go on
  // The camera's back channel, the host's or the microphone's, was opened and not closed since.
  std::atomic<bool> backChannelOpen_{false};
  CaptureSourceFactory captureSourceFactory_;
};
