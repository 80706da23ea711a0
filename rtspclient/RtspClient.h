// The RTSP client object of TnvRTSP_Client.so: one receiving session at a time (RTSP_Start,
// RTSP_Stop), pictures on request (RTSP_Decode), an ONVIF back channel (codes 4, 5, 6), and the
// relay of everything received to the callback object.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/host/HostCallbacks.h"
#include "rtspclient/BackChannelSession.h"
#include "rtspclient/CallbackGate.h"
#include "rtspclient/ClientSettings.h"
#include "rtspclient/IRTSPClient.h"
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
  bool RTSP_Start(const char* uri, const char* user, const char* password, int mode, int codecExtra,
                  bool flag, CVistrelObjectCallback* callback, int timeoutSeconds) override;
  bool RTSP_Decode() override;
  bool RTSP_Stop() override;
  bool GetAudioRawData(bool enable) override;
  bool Control(int code, void* data) override;

 private:
  void OnVideoUnit(const VideoUnit& unit) override;
  void OnAudioUnit(const AudioUnit& unit) override;
  void OnMetadataDocument(std::string_view document) override;

  bool StopLocked();
  bool OpenBackChannel();
  void CloseBackChannel();
  bool SendAudio(const RtspAudioChunk* chunk);

  std::mutex sessionMutex_;              // serialises start, stop and decode
  std::unique_ptr<RtspSession> session_;
  SessionOptions lastOptions_;           // of the last successful start, for the back channel
  bool started_ = false;

  std::mutex backChannelMutex_;          // serialises open, close and send of the back channel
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
  uint32_t sequence_ = 0;                // written only by the video streaming thread
};

}  // namespace rtspclient
