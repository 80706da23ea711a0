#include "rtspclient/RtspSession.h"

#include <gst/app/gstappsink.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/host/EventRecords.h"
#include "rtspclient/AvcBuffers.h"
#include "rtspclient/AvcUnits.h"
#include "rtspclient/InterleavedSource.h"
#include "rtspclient/MetadataAssembler.h"
#include "rtspclient/RtpPassThrough.h"
#include "rtspclient/RtpTimeline.h"
#include "rtspclient/RtspLog.h"
#include "httpauth/RtspUri.h"

namespace rtspclient {

using webapi::RtspUri;

namespace {

enum class StreamKind { kVideo, kAudio, kMetadata };

// How each stream a camera offers is received: depayloader, parser and the caps the appsink takes.
struct BranchRecipe {
  const char* media;
  const char* encoding;     // RTP encoding name as the SDP gives it (upper case)
  const char* depayloader;  // null: the appsink takes the RTP packets themselves
  // What the depayloader hands the parser. Packetized access units: a parser fed byte-stream
  // splits a key frame of several slices into one buffer per slice.
  const char* depayloadedCaps;  // null: whatever comes
  const char* parser;           // null: none
  const char* sinkCaps;         // null: whatever comes
  StreamKind kind;
  uint32_t codec;
  // H.264 takes no parser: the branch turns the depayloader's units into Annex B itself (AvcUnits).
  bool avcUnits = false;
};
constexpr std::array kRecipes = {
    BranchRecipe{"video", "H264", "rtph264depay", nullptr, nullptr, "video/x-h264,stream-format=avc,alignment=au",
                 StreamKind::kVideo, kVideoCodecH264, true},
    BranchRecipe{"video", "H265", "rtph265depay", "video/x-h265,stream-format=hvc1,alignment=au", "h265parse",
                 "video/x-h265,stream-format=byte-stream,alignment=au", StreamKind::kVideo, kVideoCodecH265},
    // MPEG-4 Part 2, which cameras still offer beside H.264; the parser puts the configuration
    // before every key frame.
    BranchRecipe{"video", "MP4V-ES", "rtpmp4vdepay", nullptr, "mpeg4videoparse",
                 "video/mpeg,mpegversion=4,systemstream=false", StreamKind::kVideo, kVideoCodecMPEG4},
    BranchRecipe{"video", "JPEG", "rtpjpegdepay", nullptr, nullptr, nullptr, StreamKind::kVideo, kVideoCodecMJPEG},
    BranchRecipe{"audio", "PCMU", "rtppcmudepay", nullptr, nullptr, nullptr, StreamKind::kAudio, kAudioCodecG711U},
    BranchRecipe{"audio", "PCMA", "rtppcmadepay", nullptr, nullptr, nullptr, StreamKind::kAudio, kAudioCodecG711A},
    BranchRecipe{"audio", "MPEG4-GENERIC", "rtpmp4gdepay", nullptr, nullptr, nullptr, StreamKind::kAudio,
                 kAudioCodecAAC},
    BranchRecipe{"application", "VND.ONVIF.METADATA", nullptr, nullptr, nullptr, nullptr, StreamKind::kMetadata, 0},
};

// rtspsrc jitter buffer: a camera client shows frames as they come (the default holds 2 s).
constexpr guint kLatencyMs = 0;
// Parameter sets before every key frame, so that a decoder can start at any GOP.
constexpr gint kParameterSetsEveryKeyFrame = -1;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

int64_t TimestampUs(GstBuffer* buffer) {
  return GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_PTS(buffer)) / kNanosecondsPerMicrosecond
                                         : -1;
}

uint32_t IntField(const GstStructure* structure, const char* name) {
  gint value = 0;
  return structure != nullptr && gst_structure_get_int(structure, name, &value) && value > 0
             ? static_cast<uint32_t>(value)
             : 0;
}

const BranchRecipe* FindRecipe(const GstStructure* caps) {
  const char* media = gst_structure_get_string(caps, "media");
  const char* encoding = gst_structure_get_string(caps, "encoding-name");
  if (media == nullptr || encoding == nullptr) return nullptr;
  for (const auto& recipe : kRecipes) {
    if (g_ascii_strcasecmp(recipe.media, media) == 0 && g_ascii_strcasecmp(recipe.encoding, encoding) == 0) {
      return &recipe;
    }
  }
  return nullptr;
}

}  // namespace

struct RtspSession::Branch {
  RtspSession* session;
  const BranchRecipe* recipe;
  MetadataAssembler assembler;  // used only by the metadata branch's streaming thread
  // The metadata packets dropped last ended inside a document: the rest of it is dropped too, so
  // the assembler only ever sees whole documents (streaming thread only).
  bool midDocument = false;
  // Over TCP: the presentation times from the RTP clock (streaming thread only); none over UDP,
  // where the jitter buffer reorders and times the packets.
  std::optional<RtpTimeline> timeline;
  // H.264: the stream's codec data and the caps it came with (streaming thread only)
  AvcUnits avc;
  GstCaps* avcCaps = nullptr;
  ~Branch() {
    if (avcCaps != nullptr) gst_caps_unref(avcCaps);
  }
};

namespace {

bool HasMarker(GstBuffer* buffer) {
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (buffer == nullptr || !gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return false;
  const bool marker = gst_rtp_buffer_get_marker(&rtp) == TRUE;
  gst_rtp_buffer_unmap(&rtp);
  return marker;
}

// RTP time of a packet (bytes 4 to 7 of its fixed header); false for a buffer too short to hold one.
bool RtpTime(GstBuffer* buffer, uint32_t& rtpTime) {
  constexpr gsize kTimeOffset = 4;
  uint8_t bytes[4];
  if (gst_buffer_extract(buffer, kTimeOffset, bytes, sizeof(bytes)) != sizeof(bytes)) return false;
  rtpTime = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  return true;
}

// The pipeline's running time now, as rtspsrc times a packet; none without a clock.
GstClockTime RunningTimeNow(GstPad* pad) {
  GstClockTime now = GST_CLOCK_TIME_NONE;
  GstElement* element = gst_pad_get_parent_element(pad);
  if (element == nullptr) return now;
  if (GstClock* clock = gst_element_get_clock(element)) {
    const GstClockTime base = gst_element_get_base_time(element);
    const GstClockTime time = gst_clock_get_time(clock);
    if (time >= base) now = time - base;
    gst_object_unref(clock);
  }
  gst_object_unref(element);
  return now;
}

// Moves the timeline on by one packet and, when the packet is kept, puts its presentation time on
// it (no copy of its data: the buffer is writable when the probe is its only holder, as here).
GstBuffer* Stamped(GstBuffer* buffer, GstPad* pad, RtpTimeline& timeline, bool keep) {
  uint32_t rtpTime = 0;
  if (!RtpTime(buffer, rtpTime)) return buffer;
  GstClockTime arrival = GST_BUFFER_DTS_OR_PTS(buffer);
  // rtspsrc times only the session's first packet; the first of every other stream is timed now.
  if (!GST_CLOCK_TIME_IS_VALID(arrival) && !timeline.Anchored()) arrival = RunningTimeNow(pad);
  const int64_t stamp = timeline.Stamp(rtpTime, GST_CLOCK_TIME_IS_VALID(arrival) ? static_cast<int64_t>(arrival) : -1);
  if (!keep) return buffer;
  buffer = gst_buffer_make_writable(buffer);
  GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(stamp);
  GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
  return buffer;
}

struct StampPass {
  GstPad* pad;
  RtpTimeline* timeline;
  bool keep;
};

void StampAll(GstPad* pad, GstPadProbeInfo* info, RtpTimeline& timeline, bool keep) {
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) == 0) {
    GST_PAD_PROBE_INFO_DATA(info) = Stamped(GST_PAD_PROBE_INFO_BUFFER(info), pad, timeline, keep);
    return;
  }
  GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
  if (keep) GST_PAD_PROBE_INFO_DATA(info) = list = gst_buffer_list_make_writable(list);
  StampPass pass{pad, &timeline, keep};
  gst_buffer_list_foreach(
      list,
      [](GstBuffer** buffer, guint, gpointer data) -> gboolean {
        const auto* pass = static_cast<StampPass*>(data);
        *buffer = Stamped(*buffer, pass->pad, *pass->timeline, pass->keep);
        return TRUE;
      },
      &pass);
}

// The last packet of a probe's data (one buffer or a list).
GstBuffer* LastPacket(GstPadProbeInfo* info) {
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) == 0) return GST_PAD_PROBE_INFO_BUFFER(info);
  GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
  const guint length = list != nullptr ? gst_buffer_list_length(list) : 0;
  return length > 0 ? gst_buffer_list_get(list, length - 1) : nullptr;
}

}  // namespace

bool RtspSession::Passes(GstPadProbeInfo* info, Branch& branch) {
  const IStreamSink& sink = branch.session->sink_;
  switch (branch.recipe->kind) {
    case StreamKind::kVideo: return true;
    case StreamKind::kAudio: return sink.WantsAudio();
    case StreamKind::kMetadata: break;
  }
  if (sink.WantsMetadata() && !branch.midDocument) return true;
  if (GstBuffer* last = LastPacket(info)) branch.midDocument = !HasMarker(last);
  return false;
}

GstPadProbeReturn RtspSession::OnPackets(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* branch = static_cast<Branch*>(data);
  const bool keep = Passes(info, *branch);
  // The timeline sees the dropped packets too: a stream switched back on keeps its times.
  if (branch->timeline) StampAll(pad, info, *branch->timeline, keep);
  return keep ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

RtspSession::RtspSession(SessionOptions options, IStreamSink& sink, EndHandler onEnded)
    : options_(std::move(options)), sink_(sink), onEnded_(std::move(onEnded)) {}

namespace {

std::atomic<bool> branchElementsLoaded{false};  // PreloadBranchElements has run

// Pipelines made by sessions and not yet finalized: anything that keeps a reference to one (a
// message, a pad, an element) keeps the whole pipeline with its threads and sockets.
std::atomic<int> livePipelines{0};

void PipelineFinalized(gpointer, GObject*) { livePipelines.fetch_sub(1); }

// Loads, once per process, the plugins of the elements a stream's branches are made of. The first
// session loads them while the camera answers its set-up, so the loading is off the way to the first
// frame (made with the branches, they would load only once the streams are known).
void PreloadBranchElements() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto load = [](const char* name) {
      if (name == nullptr) return;
      GstElementFactory* factory = gst_element_factory_find(name);
      if (factory == nullptr) return;
      if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) gst_object_unref(loaded);
      gst_object_unref(factory);
    };
    // The depayloaders share one plugin that every stream needs; a parser's plugin is left to the
    // stream that takes it (loading it for every camera would hold its memory in every host).
    for (const auto& recipe : kRecipes) load(recipe.depayloader);
    for (const char* name : {"capsfilter", "appsink", "fakesink"}) load(name);
    branchElementsLoaded.store(true);
  });
}

}  // namespace

void ConfigureRtspSource(GstElement* source, const SessionOptions& options) {
  const auto timeoutUs = static_cast<guint64>(options.timeout.count() * kMicrosecondsPerMillisecond);
  g_object_set(source, "location", options.uri.c_str(), "latency", kLatencyMs, "tcp-timeout", timeoutUs, "timeout",
               timeoutUs, nullptr);
  if (!options.user.empty()) {
    g_object_set(source, "user-id", options.user.c_str(), "user-pw", options.password.c_str(), nullptr);
  }
  gst_util_set_object_arg(G_OBJECT(source), "protocols", options.udp ? "udp" : "tcp");
}

RtspSession::~RtspSession() { Close(); }

int RtspSession::LivePipelines() { return livePipelines.load(); }

bool RtspSession::Open() {
  const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
  pipeline_ = gst_pipeline_new(nullptr);
  if (pipeline_ == nullptr) {
    RtspLog("no GStreamer pipeline");
    return false;
  }
  livePipelines.fetch_add(1);
  g_object_weak_ref(G_OBJECT(pipeline_), &PipelineFinalized, nullptr);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, &RtspSession::OnBusMessage, this, nullptr);
  gst_object_unref(bus);

  std::optional<bool> started;
  if (!options_.udp && InterleavedSource::Reads(options_.uri)) started = StartInterleaved(deadline);
  // UDP, TLS and tunnelled URIs, and a redirect, which rtspsrc follows
  if (!started) started = StartRtspSource();
  bool flowing = false;
  if (*started) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return phase_ != Phase::kConnecting; });
    flowing = phase_ == Phase::kFlowing;
    if (phase_ == Phase::kConnecting) lastError_ = "no stream within the time-out";
  }
  if (!flowing) {
    RtspLog("session toward " + RtspUri::Redact(options_.uri) + " failed: " + LastError());
    Close();
  }
  return flowing;
}

bool RtspSession::StartRtspSource() {
  source_ = gst_element_factory_make("rtspsrc", nullptr);
  if (source_ == nullptr) {
    MarkFailed("rtspsrc is not available");
    return false;
  }
  ConfigureRtspSource(source_, options_);
  if (!options_.udp) g_signal_connect(source_, "new-manager", G_CALLBACK(&RtspSession::OnNewManager), this);
  g_signal_connect(source_, "pad-added", G_CALLBACK(&RtspSession::OnPadAdded), this);
  g_signal_connect(source_, "no-more-pads", G_CALLBACK(&RtspSession::OnNoMorePads), this);
  gst_bin_add(GST_BIN(pipeline_), source_);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    MarkFailed("the pipeline does not start");
    return false;
  }
  PreloadBranchElements();
  return true;
}

std::optional<bool> RtspSession::StartInterleaved(std::chrono::steady_clock::time_point deadline) {
  // An end before the first frame fails the start at once; after it, it ends the flowing session.
  interleaved_ = std::make_unique<InterleavedSource>(options_.uri, options_.user, options_.password,
                                                     [this](const std::string& reason) {
                                                       MarkFailed(reason);
                                                       MarkEnded(reason);
                                                     });
  // The plugins load while the camera answers the set-up.
  std::thread preload;
  if (!branchElementsLoaded.load()) preload = std::thread(&PreloadBranchElements);
  bool video = false;
  const auto outcome = interleaved_->Prepare(deadline, [&video](const GstStructure* caps) {
    const BranchRecipe* recipe = FindRecipe(caps);
    if (recipe == nullptr || (recipe->kind == StreamKind::kVideo && video)) return false;
    video = video || recipe->kind == StreamKind::kVideo;
    return true;
  });
  if (preload.joinable()) preload.join();
  if (outcome == InterleavedSource::Outcome::kElsewhere) {
    interleaved_.reset();
    return std::nullopt;
  }
  if (outcome == InterleavedSource::Outcome::kFailed) {
    MarkFailed(interleaved_->Error());
    return false;
  }
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    MarkFailed("the pipeline does not start");
    return false;
  }
  for (GstPad* pad : interleaved_->Pads()) AddBranch(pad);
  if (!interleaved_->Play(deadline)) {
    MarkFailed(interleaved_->Error());
    return false;
  }
  // Without a video stream the session counts as up once its streams play.
  if (!video) MarkFlowing();
  return true;
}

void RtspSession::Close() {
  {
    // What the teardown itself makes the pipeline post is no end of the stream.
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  if (interleaved_ != nullptr) interleaved_->Stop();
  if (pipeline_ != nullptr) {
    StopSinks();
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    source_ = nullptr;
  }
  interleaved_.reset();
  {
    std::lock_guard lock(decoderMutex_);
    decoder_.reset();
    decoding_ = false;
  }
  std::lock_guard lock(mutex_);
  branches_.clear();
}

void RtspSession::StopSinks() {
  GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(pipeline_));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(sinks, &item)) {
      case GST_ITERATOR_OK:
        gst_element_set_state(GST_ELEMENT(g_value_get_object(&item)), GST_STATE_NULL);
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC: gst_iterator_resync(sinks); break;
      default: done = true; break;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(sinks);
}

std::string RtspSession::LastError() {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void RtspSession::MarkFlowing() {
  std::lock_guard lock(mutex_);
  if (phase_ == Phase::kConnecting) {
    phase_ = Phase::kFlowing;
    changed_.notify_all();
  }
}

void RtspSession::MarkFailed(const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (lastError_.empty()) lastError_ = reason;
  if (phase_ == Phase::kConnecting) {
    phase_ = Phase::kFailed;
    changed_.notify_all();
  }
}

void RtspSession::MarkEnded(const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::kFlowing || ended_) return;
    ended_ = true;
  }
  if (onEnded_) onEnded_(reason);
}

namespace {

// The reason of an error or warning: the last line of its debug text names the cause ("The server
// closed the connection."), the message only the kind ("Could not read from resource.").
std::string Reason(const GError* error, const gchar* debug) {
  if (debug != nullptr && debug[0] != '\0') {
    const std::string_view text(debug);
    const size_t newline = text.rfind('\n');
    if (newline != std::string_view::npos && newline + 1 < text.size()) return std::string(text.substr(newline + 1));
  }
  return error != nullptr && error->message != nullptr ? error->message : "stream error";
}

}  // namespace

GstBusSyncReply RtspSession::OnBusMessage(GstBus*, GstMessage* message, gpointer self) {
  auto* session = static_cast<RtspSession*>(self);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      const std::string text = error != nullptr ? error->message : "stream error";
      const std::string reason = Reason(error, debug);
      if (error != nullptr) g_error_free(error);
      g_free(debug);
      session->MarkFailed(text);
      session->MarkEnded(reason);
      break;
    }
    case GST_MESSAGE_WARNING: {
      // rtspsrc only warns when the server closes the connection (over UDP it then tries to
      // reconnect, which a restarted server refuses); the stream is over either way.
      if (GST_MESSAGE_SRC(message) != GST_OBJECT(session->source_)) break;
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_warning(message, &error, &debug);
      const bool connectionLost = error != nullptr && error->domain == GST_RESOURCE_ERROR;
      const std::string reason = Reason(error, debug);
      if (error != nullptr) g_error_free(error);
      g_free(debug);
      if (connectionLost) session->MarkEnded(reason);
      break;
    }
    case GST_MESSAGE_EOS: session->MarkEnded("the camera ended the stream"); break;
    case GST_MESSAGE_STATE_CHANGED: {
      if (GST_MESSAGE_SRC(message) != GST_OBJECT(session->pipeline_)) break;
      GstState newState = GST_STATE_NULL;
      gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
      bool ready = false;
      {
        std::lock_guard lock(session->mutex_);
        if (newState == GST_STATE_PLAYING) session->playing_ = true;
        // Without a video stream the session counts as up once every stream is set up and playing.
        ready = session->playing_ && session->allPads_ && !session->hasVideo_;
      }
      if (ready) session->MarkFlowing();
      break;
    }
    default: break;
  }
  // A dropped message is ours to release: it holds its source, and through it the pipeline.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

void RtspSession::OnNoMorePads(GstElement*, gpointer self) {
  auto* session = static_cast<RtspSession*>(self);
  bool ready = false;
  {
    std::lock_guard lock(session->mutex_);
    session->allPads_ = true;
    ready = session->playing_ && !session->hasVideo_;
  }
  if (ready) session->MarkFlowing();
}

void RtspSession::OnNewManager(GstElement*, GstElement* manager, gpointer self) {
  if (g_signal_lookup("request-jitterbuffer", G_OBJECT_TYPE(manager)) == 0) return;
  g_signal_connect(manager, "request-jitterbuffer", G_CALLBACK(&RtspSession::OnRequestJitterBuffer), self);
}

// One thread reads, depayloads and delivers; the branch's timeline gives the packets their times.
GstElement* RtspSession::OnRequestJitterBuffer(GstElement*, guint, gpointer) { return MakeRtpPassThrough(); }

void RtspSession::OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
  auto* session = static_cast<RtspSession*>(self);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  session->AddBranch(pad);
}

void RtspSession::AddDiscard(GstPad* pad) {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink == nullptr) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(pipeline_), sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  gst_element_sync_state_with_parent(sink);
}

void RtspSession::AddBranch(GstPad* pad) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* structure =
      caps != nullptr && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
  const BranchRecipe* recipe = structure != nullptr ? FindRecipe(structure) : nullptr;
  const uint32_t clockRate = IntField(structure, "clock-rate");
  if (caps != nullptr) gst_caps_unref(caps);

  std::unique_lock lock(mutex_);
  if (recipe == nullptr || (recipe->kind == StreamKind::kVideo && hasVideo_)) {
    lock.unlock();
    AddDiscard(pad);  // streams we do not use must still be consumed
    return;
  }
  if (recipe->kind == StreamKind::kVideo) hasVideo_ = true;
  branches_.push_back(std::make_unique<Branch>(Branch{this, recipe, {}, false, std::nullopt, {}, nullptr}));
  Branch* branch = branches_.back().get();
  if (!options_.udp) branch->timeline.emplace(clockRate);
  lock.unlock();

  std::vector<GstElement*> chain;
  if (recipe->depayloader != nullptr) chain.push_back(gst_element_factory_make(recipe->depayloader, nullptr));
  if (recipe->depayloadedCaps != nullptr) {
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (filter != nullptr) {
      GstCaps* caps = gst_caps_from_string(recipe->depayloadedCaps);
      g_object_set(filter, "caps", caps, nullptr);
      gst_caps_unref(caps);
    }
    chain.push_back(filter);
  }
  if (recipe->parser != nullptr) {
    GstElement* parser = gst_element_factory_make(recipe->parser, nullptr);
    if (parser != nullptr) g_object_set(parser, "config-interval", kParameterSetsEveryKeyFrame, nullptr);
    chain.push_back(parser);
  }
  GstElement* appsink = gst_element_factory_make("appsink", nullptr);
  chain.push_back(appsink);
  for (GstElement* element : chain) {
    if (element == nullptr) {
      RtspLog(std::string("missing GStreamer element for ") + recipe->encoding);
      for (GstElement* other : chain) {
        if (other != nullptr) gst_object_unref(other);
      }
      AddDiscard(pad);
      return;
    }
  }
  if (recipe->avcUnits) {
    // The units are taken on their way into the appsink: there they are still the depayloader's
    // hand-over, ours alone to turn in place (the appsink's sample would keep a second reference).
    GstPad* sinkPad = gst_element_get_static_pad(appsink, "sink");
    gst_pad_add_probe(sinkPad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
                      &RtspSession::OnAccessUnit, branch, nullptr);
    gst_object_unref(sinkPad);
  }
  if (recipe->sinkCaps != nullptr) {
    GstCaps* sinkCaps = gst_caps_from_string(recipe->sinkCaps);
    g_object_set(appsink, "caps", sinkCaps, nullptr);
    gst_caps_unref(sinkCaps);
  }
  // No last sample kept: it would hold a frame per stream.
  g_object_set(appsink, "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
  // Direct callbacks rather than GObject signals: this runs once per frame.
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = recipe->kind == StreamKind::kVideo   ? &RtspSession::OnVideoSample
                         : recipe->kind == StreamKind::kAudio ? &RtspSession::OnAudioSample
                                                              : &RtspSession::OnMetadataSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, branch, nullptr);

  for (GstElement* element : chain) gst_bin_add(GST_BIN(pipeline_), element);
  for (size_t i = 0; i + 1 < chain.size(); ++i) gst_element_link(chain[i], chain[i + 1]);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) gst_element_sync_state_with_parent(*it);
  if (recipe->kind != StreamKind::kVideo || branch->timeline) {
    // Audio the host has not enabled and metadata it switched off cost no depayloading; over TCP
    // every packet takes its presentation time here.
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &RtspSession::OnPackets, branch, nullptr);
  }
  GstPad* sinkPad = gst_element_get_static_pad(chain.front(), "sink");
  if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK) {
    RtspLog(std::string("cannot receive the ") + recipe->encoding + " stream");
  }
  gst_object_unref(sinkPad);
}

namespace {

// The caps of the Annex B units a branch makes from the depayloader's H.264 (for the decoder).
GstCaps* AnnexBCaps() {
  static GstCaps* const caps = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
  return caps;
}

// The stream's codec data, read again when the caps change (once per stream, as a rule).
void TakeCodecData(GstCaps* caps, AvcUnits& avc, GstCaps*& seen) {
  if (caps == seen || caps == nullptr) return;
  gst_caps_replace(&seen, caps);
  const GValue* value = gst_structure_get_value(gst_caps_get_structure(caps, 0), "codec_data");
  GstBuffer* codecData =
      value != nullptr && G_VALUE_HOLDS(value, GST_TYPE_BUFFER) ? gst_value_get_buffer(value) : nullptr;
  GstMapInfo map;
  if (codecData != nullptr && gst_buffer_map(codecData, &map, GST_MAP_READ)) {
    if (!avc.SetCodecData(map.data, map.size)) RtspLog("H.264 codec data unreadable");
    gst_buffer_unmap(codecData, &map);
  }
}

}  // namespace

// The H.264 branch's units on their way into the appsink, and the depayloader's allocation query
// (asked once it knows its caps), answered with room for the parameter sets in front of each unit.
GstPadProbeReturn RtspSession::OnAccessUnit(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM) != 0) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) return GST_PAD_PROBE_OK;
    AddParameterSetRoom(query);
    return GST_PAD_PROBE_HANDLED;
  }
  auto* branch = static_cast<Branch*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  branch->session->DeliverAccessUnit(*branch, GST_PAD_PROBE_INFO_BUFFER(info), caps);
  GST_PAD_PROBE_INFO_DATA(info) = nullptr;
  if (caps != nullptr) gst_caps_unref(caps);
  return GST_PAD_PROBE_HANDLED;
}

void RtspSession::DeliverAccessUnit(Branch& branch, GstBuffer* unit, GstCaps* caps) {
  TakeCodecData(caps, branch.avc, branch.avcCaps);
  GstBuffer* turned = AnnexBUnit(unit, branch.avc);
  if (turned == nullptr) return;
  Deliver(branch, turned, AnnexBCaps());
  gst_buffer_unref(turned);
}

GstFlowReturn RtspSession::OnVideoSample(GstAppSink* appsink, gpointer data) {
  auto* branch = static_cast<Branch*>(data);
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  // H.264 units come here only past the probe (in a list, say): the sample shares them, so they
  // turn in a copy.
  if (buffer != nullptr && branch->recipe->avcUnits) {
    branch->session->DeliverAccessUnit(*branch, gst_buffer_ref(buffer), caps);
  } else if (buffer != nullptr) {
    branch->session->Deliver(*branch, buffer, caps);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void RtspSession::Deliver(Branch& branch, GstBuffer* buffer, GstCaps* caps) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
  VideoUnit unit{};
  unit.codec = branch.recipe->codec;
  unit.keyFrame = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
  unit.width = branch.recipe->avcUnits ? branch.avc.Width() : IntField(structure, "width");
  unit.height = branch.recipe->avcUnits ? branch.avc.Height() : IntField(structure, "height");
  unit.data = map.data;
  unit.length = map.size;
  unit.timestampUs = TimestampUs(buffer);
  MarkFlowing();
  sink_.OnVideoUnit(unit);
  gst_buffer_unmap(buffer, &map);
  FeedDecoder(buffer, caps, unit.codec);
}

GstFlowReturn RtspSession::OnAudioSample(GstAppSink* appsink, gpointer data) {
  auto* branch = static_cast<Branch*>(data);
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
    AudioUnit unit{};
    unit.codec = branch->recipe->codec;
    unit.sampleRate = IntField(structure, "rate");
    unit.channels = IntField(structure, "channels");
    unit.data = map.data;
    unit.length = map.size;
    unit.timestampUs = TimestampUs(buffer);
    branch->session->sink_.OnAudioUnit(unit);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn RtspSession::OnMetadataSample(GstAppSink* appsink, gpointer data) {
  auto* branch = static_cast<Branch*>(data);
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (buffer != nullptr && gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
    auto document =
        branch->assembler.Push(static_cast<const uint8_t*>(gst_rtp_buffer_get_payload(&rtp)),
                               gst_rtp_buffer_get_payload_len(&rtp), gst_rtp_buffer_get_marker(&rtp) == TRUE);
    gst_rtp_buffer_unmap(&rtp);
    if (document) branch->session->sink_.OnMetadataDocument(*document);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void RtspSession::FeedDecoder(GstBuffer* unit, GstCaps* caps, uint32_t codec) {
  std::lock_guard lock(decoderMutex_);
  if (!decoding_) return;
  if (decoder_ != nullptr && !decoder_->Makes(wantYuy2_)) decoder_.reset();
  if (decoder_ == nullptr) {
    if (GST_BUFFER_FLAG_IS_SET(unit, GST_BUFFER_FLAG_DELTA_UNIT)) return;  // start at a key frame
    decoder_ = std::make_unique<FrameDecoder>(codec, caps, wantYuy2_);
    decoderReady_.notify_all();
  }
  decoder_->Push(unit);
}

bool RtspSession::Decode(bool yuy2, std::chrono::milliseconds bound,
                         const std::function<void(const DecodedPicture&)>& visitor) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  FrameDecoder* decoder = nullptr;
  {
    // The decoder is made by the streaming thread at the next key frame.
    std::unique_lock lock(decoderMutex_);
    decoding_ = true;
    wantYuy2_ = yuy2;
    if (!decoderReady_.wait_until(lock, deadline, [&] { return decoder_ != nullptr && decoder_->Makes(yuy2); })) {
      return false;
    }
    // Only Close and a Decode in another format replace it; the client runs neither meanwhile.
    decoder = decoder_.get();
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return decoder->Next(std::max(left, std::chrono::milliseconds(0)), visitor);
}

}  // namespace rtspclient
