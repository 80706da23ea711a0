#include "rtspclient/BackChannelSession.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include "rtspclient/RtspLog.h"
#include "httpauth/RtspUri.h"

namespace rtspclient {

using webapi::RtspUri;

namespace {

// 20 ms of 8 kHz mu-law per RTP packet (160 bytes), the usual telephony packet time.
constexpr gint64 kPacketTimeNs = 20 * 1000 * 1000;
// Audio queued toward the camera beyond which Send refuses (about 64 s of mu-law).
constexpr guint64 kMaxQueuedBytes = 512 * 1024;
// How long Close waits for queued audio to reach the camera.
constexpr std::chrono::milliseconds kDrainBound{2000};
constexpr const char* kMuLawCaps = "audio/x-mulaw,rate=8000,channels=1";

}  // namespace

BackChannelSession::BackChannelSession(SessionOptions options) : options_(std::move(options)) {}

BackChannelSession::~BackChannelSession() { Close(); }

bool BackChannelSession::BuildPayloader() {
  // Equal minimum and maximum packet times hold the packet size at 160 bytes, however the caller
  // slices its audio. The appsink does not sync to the clock, so packets leave as soon as they are
  // built.
  const std::string description = std::string("appsrc name=input is-live=true format=time do-timestamp=true caps=") +
                                  kMuLawCaps + " ! rtppcmupay pt=0 min-ptime=" + std::to_string(kPacketTimeNs) +
                                  " max-ptime=" + std::to_string(kPacketTimeNs) +
                                  " ! appsink name=packets sync=false emit-signals=true";
  GError* error = nullptr;
  payloader_ = gst_parse_launch(description.c_str(), &error);
  // gst_parse_launch can report an error and still return a partly built element, so both are
  // released.
  if (error != nullptr) {
    RtspLog(std::string("back channel payloader cannot be built: ") + error->message);
    g_error_free(error);
    if (payloader_ != nullptr) gst_object_unref(payloader_);
    payloader_ = nullptr;
    return false;
  }
  input_ = gst_bin_get_by_name(GST_BIN(payloader_), "input");
  // With its default settings appsrc neither blocks nor refuses above this limit, so Send checks
  // the level itself.
  gst_app_src_set_max_bytes(GST_APP_SRC(input_), kMaxQueuedBytes);
  GstElement* packets = gst_bin_get_by_name(GST_BIN(payloader_), "packets");
  g_signal_connect(packets, "new-sample", G_CALLBACK(&BackChannelSession::OnPacket), this);
  g_signal_connect(packets, "eos", G_CALLBACK(&BackChannelSession::OnPacketsEnd), this);
  gst_object_unref(packets);
  return true;
}

bool BackChannelSession::Open() {
  pipeline_ = gst_pipeline_new(nullptr);
  source_ = gst_element_factory_make("rtspsrc", nullptr);
  if (pipeline_ == nullptr || source_ == nullptr || !BuildPayloader()) {
    if (source_ != nullptr && pipeline_ == nullptr) gst_object_unref(source_);
    RtspLog("back channel elements are not available");
    Close();
    return false;
  }
  ConfigureRtspSource(source_, options_);
  gst_util_set_object_arg(G_OBJECT(source_), "backchannel", "onvif");
  g_signal_connect(source_, "select-stream", G_CALLBACK(&BackChannelSession::OnSelectStream), this);
  g_signal_connect(source_, "new-manager", G_CALLBACK(&BackChannelSession::OnNewManager), this);
  g_signal_connect(source_, "pad-added", G_CALLBACK(&BackChannelSession::OnPadAdded), this);
  g_signal_connect(source_, "no-more-pads", G_CALLBACK(&BackChannelSession::OnNoMorePads), this);
  gst_bin_add(GST_BIN(pipeline_), source_);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, &BackChannelSession::OnBusMessage, this, nullptr);
  gst_object_unref(bus);

  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    Fail("the back channel pipeline does not start");
  }
  bool ready = false;
  {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, options_.timeout, [&] { return ready_ || failed_; });
    ready = ready_ && !failed_;
    if (!ready && lastError_.empty()) lastError_ = "no back channel within the time-out";
    if (ready && !haveStream_) {
      ready = false;
      lastError_ = "the camera offers no back channel";
    }
  }
  if (ready && gst_element_set_state(payloader_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    ready = false;
    std::lock_guard lock(mutex_);
    lastError_ = "the back channel payloader does not start";
  }
  if (!ready) {
    std::string reason;
    {
      std::lock_guard lock(mutex_);
      reason = lastError_;
    }
    RtspLog("back channel toward " + RtspUri::Redact(options_.uri) + " failed: " + reason);
    Close();
  }
  return ready;
}

bool BackChannelSession::Send(const uint8_t* data, size_t length) {
  {
    std::lock_guard lock(mutex_);
    if (!ready_ || failed_ || input_ == nullptr) return false;
  }
  if (length == 0) return true;
  // A chunk is taken whole or not at all: with 524,200 bytes queued, 160 more make 524,360, above
  // the limit of 524,288, and are refused.
  if (gst_app_src_get_current_level_bytes(GST_APP_SRC(input_)) + length > kMaxQueuedBytes) return false;
  GstBuffer* buffer = gst_buffer_new_memdup(data, length);
  return gst_app_src_push_buffer(GST_APP_SRC(input_), buffer) == GST_FLOW_OK;
}

void BackChannelSession::Close() {
  closing_.store(true);
  bool wasReady = false;
  {
    std::lock_guard lock(mutex_);
    wasReady = ready_ && !failed_;
  }
  if (payloader_ != nullptr) {
    if (wasReady && input_ != nullptr) {
      // Let the queued audio through before the session goes.
      gst_app_src_end_of_stream(GST_APP_SRC(input_));
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, kDrainBound, [&] { return drained_ || failed_; });
    }
    gst_element_set_state(payloader_, GST_STATE_NULL);
  }
  if (pipeline_ != nullptr) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    source_ = nullptr;
  }
  if (input_ != nullptr) gst_object_unref(input_);
  input_ = nullptr;
  if (payloader_ != nullptr) gst_object_unref(payloader_);
  payloader_ = nullptr;
  std::lock_guard lock(mutex_);
  ready_ = false;
}

void BackChannelSession::Fail(const std::string& reason) {
  std::lock_guard lock(mutex_);
  // The first reason is kept, since later errors are often consequences of it.
  if (lastError_.empty()) lastError_ = reason;
  failed_ = true;
  changed_.notify_all();
}

// Called from several callbacks because the conditions arrive in no fixed order; the caller must
// have released mutex_, which is locked here.
void BackChannelSession::CheckReady() {
  std::lock_guard lock(mutex_);
  // Playing alone is not enough: rtspsrc reports it while its PLAY request is still out. The first
  // stream the camera sends, or the end of its pads, shows that the session is up.
  if (playing_ && (allPads_ || padSeen_) && !ready_) {
    ready_ = true;
    changed_.notify_all();
  }
}

gboolean BackChannelSession::OnSelectStream(GstElement*, guint stream, GstCaps* caps, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  const GstStructure* structure =
      caps != nullptr && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
  // The a-sendonly field comes from the SDP and marks media the client sends. The first such
  // stream is kept, so a second one does not redirect the audio.
  if (structure != nullptr && gst_structure_has_field(structure, "a-sendonly")) {
    std::lock_guard lock(session->mutex_);
    if (!session->haveStream_) {
      session->haveStream_ = true;
      session->stream_ = stream;
    }
  }
  return TRUE;  // the camera's own streams are set up too and discarded
}

void BackChannelSession::OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  {
    std::lock_guard lock(session->mutex_);
    session->padSeen_ = true;
  }
  session->CheckReady();
  // Camera streams left unlinked can stop the source with a not-linked error, so each gets a sink
  // that discards its data. Turning async off keeps this late sink from holding up the pipeline's
  // state change.
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink == nullptr) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(session->pipeline_), sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  gst_element_sync_state_with_parent(sink);
}

void BackChannelSession::OnNoMorePads(GstElement*, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  {
    std::lock_guard lock(session->mutex_);
    session->allPads_ = true;
  }
  session->CheckReady();
}

// The camera's streams are received and thrown away, each behind its own jitter buffer; their
// pads appear as the first packet of each arrives. rtspsrc (GStreamer 1.22) clears its sequence
// number when it starts tearing down and keeps receiving until the teardown is answered: a stream
// whose first packet came in then would get its pad with events stamped with no sequence number
// (GStreamer's gst_event_set_seqnum assertion). Once Close begins, nothing leaves a jitter buffer,
// so no new pad can come.
void BackChannelSession::OnNewManager(GstElement*, GstElement* manager, gpointer self) {
  if (g_signal_lookup("new-jitterbuffer", G_OBJECT_TYPE(manager)) == 0) return;
  g_signal_connect(manager, "new-jitterbuffer", G_CALLBACK(&BackChannelSession::OnNewJitterBuffer), self);
}

void BackChannelSession::OnNewJitterBuffer(GstElement*, GstElement* jitterBuffer, guint, guint, gpointer self) {
  GstPad* pad = gst_element_get_static_pad(jitterBuffer, "src");
  if (pad == nullptr) return;
  gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    &BackChannelSession::OnReceived, self, nullptr);
  gst_object_unref(pad);
}

GstPadProbeReturn BackChannelSession::OnReceived(GstPad*, GstPadProbeInfo*, gpointer self) {
  return static_cast<BackChannelSession*>(self)->closing_.load() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// The session's messages are read here and never queued: each one is released after reading, as
// it holds its source, and with it the whole pipeline, alive.
GstBusSyncReply BackChannelSession::OnBusMessage(GstBus*, GstMessage* message, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    session->Fail(error != nullptr ? error->message : "back channel error");
    if (error != nullptr) g_error_free(error);
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
             GST_MESSAGE_SRC(message) == GST_OBJECT(session->pipeline_)) {
    GstState newState = GST_STATE_NULL;
    gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
    if (newState == GST_STATE_PLAYING) {
      {
        std::lock_guard lock(session->mutex_);
        session->playing_ = true;
      }
      session->CheckReady();
    }
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

GstFlowReturn BackChannelSession::OnPacket(GstElement* appsink, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
  if (sample == nullptr) return GST_FLOW_OK;
  guint stream = 0;
  {
    std::lock_guard lock(session->mutex_);
    stream = session->stream_;
  }
  GstFlowReturn result = GST_FLOW_OK;
  // The signal takes the sample's reference. Its newer twin "push-backchannel-sample" is meant to
  // take none, but GStreamer 1.22.0 releases it there too: only this one releases exactly once on
  // every version, so that the sample is neither leaked nor freed twice.
  g_signal_emit_by_name(session->source_, "push-backchannel-buffer", stream, sample, &result);
  return GST_FLOW_OK;
}

// End of stream reaches the appsink behind the queued audio, so it tells Close that the last
// packet has been handed on.
void BackChannelSession::OnPacketsEnd(GstElement*, gpointer self) {
  auto* session = static_cast<BackChannelSession*>(self);
  std::lock_guard lock(session->mutex_);
  session->drained_ = true;
  session->changed_.notify_all();
}

}  // namespace rtspclient
