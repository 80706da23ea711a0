// The RTSP client object of TnvRTSP_Client.so: one receiving session at a time (RTSP_Start,
// RTSP_Stop), pictures on request (RTSP_Decode), an ONVIF back channel (codes 4, 5, 6), and the
// relay of everything received to the callback object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/host/HostCallbacks.h"
#include "core/host/IRTSPClient.h"
#include "rtspclient/BackChannelSession.h"
#include "rtspclient/CallbackGate.h"
#include "rtspclient/ClientSettings.h"
#include "rtspclient/IStreamSink.h"
#include "rtspclient/RtspSession.h"

namespace rtspclient {

class RtspClient final : public IRTSPClient, private IStreamSink {
 public:
  RtspClient();
  ~RtspClient();
  RtspClient(const RtspClient&) = delete;
  RtspClient& operator=(const RtspClient&) = delete;

  void Reserved() override;
  bool RTSP_Start(const char* uri, const char* user, const char* password, int mode, int codecExtra, bool flag,
                  CVistrelObjectCallback* callback, int timeoutSeconds) override;
  bool RTSP_Decode() override;
  bool RTSP_Stop() override;
  bool GetAudioRawData(bool enable) override;
  bool Control(int code, void* data) override;

 private:
  void OnVideoUnit(const VideoUnit& unit) override;
  void OnAudioUnit(const AudioUnit& unit) override;
  void OnMetadataDocument(std::string_view document) override;
  bool WantsAudio() const override { return audioEnabled_.load(std::memory_order_relaxed); }
  bool WantsMetadata() const override { return metadataEnabled_.load(std::memory_order_relaxed); }

  bool StopLocked();
  // a streaming thread's note that the session of that start ended by itself
  void SessionEnded(uint64_t generation, const std::string& uri, const std::string& reason);
  // the ender thread: stops each session that ended by itself
  void EndSessions();
  bool OpenBackChannel();
  void CloseBackChannel();
  bool SendAudio(const RtspAudioChunk* chunk);

  std::mutex sessionMutex_;  // serialises start, stop and decode
  std::unique_ptr<RtspSession> session_;
  SessionOptions lastOptions_;  // of the last successful start, for the back channel
  bool started_ = false;
  uint64_t generation_ = 0;  // counts the starts, so that a late end note hits no newer session

  // A session that ended by itself is stopped on a thread of the client's own: its pipeline cannot
  // be torn down on the streaming thread that noticed the end.
  std::mutex endMutex_;  // guards the three below and the start of ender_
  std::condition_variable endNoted_;
  std::optional<uint64_t> endedGeneration_;
  bool shuttingDown_ = false;
  std::thread ender_;                      // started at the first end, joined by the destructor
  std::atomic<bool> sessionEnded_{false};  // the last started session ended by itself

  std::mutex backChannelMutex_;  // serialises open, close and send of the back channel
  std::unique_ptr<BackChannelSession> backChannel_;

  std::mutex settingsMutex_;
  ClientSettings settings_;

  CallbackGate gate_;
  std::atomic<CVistrelObjectCallback*> callback_{nullptr};
  std::atomic<bool> audioEnabled_{false};
  std::atomic<bool> metadataEnabled_{true};
  std::atomic<int32_t> codecExtra_{0};
  std::atomic<bool> haveLocalAddress_{false};
  std::atomic<uint32_t> localAddress_{0};
  uint32_t sequence_ = 0;  // written only by the video streaming thread
};

}  // namespace rtspclient
