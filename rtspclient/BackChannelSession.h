// The ONVIF audio back channel: its own RTSP session (rtspsrc backchannel=onvif, which sends
// "Require: www.onvif.org/ver20/backchannel") and a small payloading pipeline that turns G.711
// mu-law bytes into PCMU RTP packets pushed into the session's send-only stream.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "rtspclient/RtspSession.h"

namespace rtspclient {

class BackChannelSession {
 public:
  explicit BackChannelSession(SessionOptions options);
  ~BackChannelSession();
  BackChannelSession(const BackChannelSession&) = delete;
  BackChannelSession& operator=(const BackChannelSession&) = delete;

  // sets the session up and waits (bounded) until the camera accepts audio; false releases everything
  bool Open();
  // queues mu-law bytes for the camera; false when the channel is not open or its queue is full
  bool Send(const uint8_t* data, size_t length);
  // sends what is queued (bounded wait), then tears the session down
  void Close();

 private:
  static gboolean OnSelectStream(GstElement* source, guint stream, GstCaps* caps, gpointer self);
  static void OnPadAdded(GstElement* source, GstPad* pad, gpointer self);
  static void OnNoMorePads(GstElement* source, gpointer self);
  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  static void OnNewManager(GstElement* source, GstElement* manager, gpointer self);
  static void OnNewJitterBuffer(GstElement* manager, GstElement* jitterBuffer, guint session, guint ssrc,
                                gpointer self);
  static GstPadProbeReturn OnReceived(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstFlowReturn OnPacket(GstElement* appsink, gpointer self);
  static void OnPacketsEnd(GstElement* appsink, gpointer self);

  bool BuildPayloader();
  void CheckReady();
  void Fail(const std::string& reason);

  SessionOptions options_;
  GstElement* pipeline_ = nullptr;  // rtspsrc and discarding sinks for what the camera sends
  GstElement* source_ = nullptr;
  GstElement* payloader_ = nullptr;  // appsrc ! rtppcmupay ! appsink
  GstElement* input_ = nullptr;

  // Set when Close begins: from then on nothing the camera sends goes past its jitter buffer.
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool playing_ = false;
  bool allPads_ = false;
  bool padSeen_ = false;
  bool ready_ = false;
  bool failed_ = false;
  bool drained_ = false;
  bool haveStream_ = false;
  guint stream_ = 0;  // the send-only stream of the SDP
  std::string lastError_;
};

}  // namespace rtspclient
