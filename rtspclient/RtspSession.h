// One receiving RTSP session on GStreamer: our own reading of the media interleaved in the RTSP
// connection (rtspsrc over UDP, and for what ours does not speak), one branch per stream the camera
// offers (video access units, audio frames, metadata documents), each ending in an appsink whose
// samples go to the stream sink without a copy.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtspclient/FrameDecoder.h"
#include "rtspclient/IStreamSink.h"

namespace rtspclient {

class InterleavedSource;

struct SessionOptions {
  std::string uri;                           // without user information
  std::string user;                          // answers the camera's challenge (a property of rtspsrc)
  std::string password;                      // answers the camera's challenge (a property of rtspsrc)
  bool udp = false;                          // RTP over UDP instead of interleaved in the RTSP connection
  std::chrono::milliseconds timeout{10000};  // bound of connect, authentication and first data
};

// Sets what every rtspsrc of ours takes from the options: address, credentials as properties, the
// jitter buffer off, the time-outs and the transport.
void ConfigureRtspSource(GstElement* source, const SessionOptions& options);

class RtspSession {
 public:
  // Called once, on a streaming thread, when a flowing session ends without being closed (the
  // camera closed the connection, ended the stream or went away); the reason holds no credentials.
  // It must not close the session itself: the pipeline waits for that very thread.
  using EndHandler = std::function<void(const std::string& reason)>;

  RtspSession(SessionOptions options, IStreamSink& sink, EndHandler onEnded = {});
  ~RtspSession();
  RtspSession(const RtspSession&) = delete;
  RtspSession& operator=(const RtspSession&) = delete;

  // connects and waits (bounded) until the stream flows; on false everything is released again
  bool Open();
  // stops the streaming threads; no sink call runs after it returns
  void Close();
  // decodes pictures from now on and shows the next one to the visitor (bounded wait)
  bool Decode(bool yuy2, std::chrono::milliseconds bound, const std::function<void(const DecodedPicture&)>& visitor);
  // last error the pipeline reported ("" when none)
  std::string LastError();
  // pipelines of every session of the process that are not finalized yet (a closed session leaves none)
  static int LivePipelines();

  struct Branch;

 private:
  enum class Phase { kConnecting, kFlowing, kFailed };

  static void OnPadAdded(GstElement* source, GstPad* pad, gpointer self);
  static void OnNoMorePads(GstElement* source, gpointer self);
  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  static GstFlowReturn OnVideoSample(GstAppSink* appsink, gpointer branch);
  static GstFlowReturn OnAudioSample(GstAppSink* appsink, gpointer branch);
  static GstFlowReturn OnMetadataSample(GstAppSink* appsink, gpointer branch);
  // each packet a stream hands a branch: dropped by the gate, or stamped by the branch's timeline
  static GstPadProbeReturn OnPackets(GstPad* pad, GstPadProbeInfo* info, gpointer branch);
  // the H.264 units before the appsink, delivered from here; answers the allocation query
  static GstPadProbeReturn OnAccessUnit(GstPad* pad, GstPadProbeInfo* info, gpointer branch);
  // false for the packets of an audio or metadata stream that the sink does not want now
  static bool Passes(GstPadProbeInfo* info, Branch& branch);
  // over TCP: rtpbin receives the packets without jitter buffers (see OnRequestJitterBuffer)
  static void OnNewManager(GstElement* source, GstElement* manager, gpointer self);
  static GstElement* OnRequestJitterBuffer(GstElement* manager, guint session, gpointer self);

  // Over TCP the sinks run in rtspsrc's reading thread (no jitter buffer thread between them): a
  // sink that pauses would hold that thread in its preroll while rtspsrc's own pause waits for
  // it. The sinks stop first, so that the thread returns to rtspsrc.
  void StopSinks();
  // rtspsrc sets the session up and receives it; false when it cannot start
  bool StartRtspSource();
  // our own set-up and reading of the media interleaved in the RTSP connection; none when the
  // camera sends the client elsewhere (rtspsrc then follows)
  std::optional<bool> StartInterleaved(std::chrono::steady_clock::time_point deadline);
  void AddBranch(GstPad* pad);
  void AddDiscard(GstPad* pad);
  void MarkFlowing();
  // hands one video unit (Annex B for H.264) to the sink and to a decoder the host asked for
  void Deliver(Branch& branch, GstBuffer* buffer, GstCaps* caps);
  // turns an H.264 unit (taken over) into Annex B and delivers it
  void DeliverAccessUnit(Branch& branch, GstBuffer* unit, GstCaps* caps);
  void MarkFailed(const std::string& reason);
  // a flowing session ended by itself: the end handler runs once
  void MarkEnded(const std::string& reason);
  void FeedDecoder(GstBuffer* unit, GstCaps* caps, uint32_t codec);

  SessionOptions options_;
  IStreamSink& sink_;
  EndHandler onEnded_;
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;                    // rtspsrc, when it receives
  std::unique_ptr<InterleavedSource> interleaved_;  // our reading, when it receives

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  Phase phase_ = Phase::kConnecting;
  bool playing_ = false;
  bool allPads_ = false;
  bool hasVideo_ = false;
  bool ended_ = false;  // the end handler ran, or Close began
  std::string lastError_;
  std::vector<std::unique_ptr<Branch>> branches_;

  std::mutex decoderMutex_;  // guards the decoder and the caps it was made for
  std::condition_variable decoderReady_;
  std::unique_ptr<FrameDecoder> decoder_;
  bool decoding_ = false;
  bool wantYuy2_ = false;
};

}  // namespace rtspclient
