#include "tools/camera-sim/fakecam/RtspServer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/rtsp-server/rtsp-server.h>
// The ONVIF headers of libgstrtspserver 1.22 lack the C++ linkage guards of the others.
extern "C" {
#include <gst/rtsp-server/rtsp-onvif-media-factory.h>
#include <gst/rtsp-server/rtsp-onvif-media.h>
#include <gst/rtsp-server/rtsp-onvif-server.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

namespace fakecam {

namespace {

constexpr const char* kRole = "user";       // the one role of the simulator's user
constexpr guint kSweepIntervalSeconds = 1;  // how often sessions past their time-out are ended
// RTP payload type of the metadata stream (dynamic range) and its clock.
constexpr int kMetadataPayloadType = 107;
constexpr guint32 kMetadataClockRate = 90000;
// Largest metadata payload per RTP packet, so that a document spans several packets.
constexpr size_t kMetadataChunkBytes = 400;
// Back-channel bandwidth announced in the SDP (kbit/s of 8 kHz mu-law).
constexpr guint kBackChannelKbps = 64;
constexpr guint kMetadataSsrc = 0x4d455441;  // "META"
// Bit rate of the MPEG-4 stream (bit/s): the encoder's default of 200 kbit/s blurs a moving ball.
constexpr int kMpeg4Bitrate = 1000000;
// The appsrc of an MPEG-4 media that its own encoder feeds (see Mpeg4Encoder).
constexpr const char* kMpeg4UnitsName = "mpeg4_units";
// Encoded pictures the appsrc holds while the media is not yet playing; older ones are dropped.
constexpr guint64 kMpeg4QueuedPictures = 50;

const char* const kMetadataCaps =
    "application/x-rtp,media=application,payload=107,encoding-name=VND.ONVIF.METADATA,clock-rate=90000";

const char* const kBackChannelLaunch =
    "( capsfilter caps=\"application/x-rtp,media=audio,payload=0,clock-rate=8000,encoding-name=PCMU\" "
    "name=depay_backchannel ! rtppcmudepay ! appsink name=backchannel_sink sync=false async=false "
    "emit-signals=true )";

std::string MotionDocument(bool motion) {
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(when, sizeof(when), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<tt:MetadataStream xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
             "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\">"
             "<tt:Event><wsnt:NotificationMessage>"
             "<wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">"
             "tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic>"
             "<wsnt:Message><tt:Message UtcTime=\"") +
         when +
         "\" PropertyOperation=\"Changed\"><tt:Source>"
         "<tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"VideoSourceConfig_1\"/>"
         "<tt:SimpleItem Name=\"VideoAnalyticsConfigurationToken\" Value=\"VideoAnalyticsConfig_1\"/>"
         "<tt:SimpleItem Name=\"Rule\" Value=\"MotionRule\"/></tt:Source>"
         "<tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"" +
         (motion ? "true" : "false") +
         "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

// Feeds the metadata appsrc of one media: the first document as soon as the appsrc asks (the
// server holds the first frame of every stream until each stream has data), then one per interval.
struct MetadataFeeder {
  std::mutex mutex;
  GstElement* source = nullptr;  // owned reference while alive
  GSource* timer = nullptr;
  bool started = false;
  bool motion = true;
  guint16 sequence = 0;

  void PushDocument() {
    const std::string document = MotionDocument(motion);
    motion = !motion;
    const guint32 timestamp =
        static_cast<guint32>(gst_util_uint64_scale(g_get_monotonic_time(), kMetadataClockRate, G_USEC_PER_SEC));
    for (size_t offset = 0; offset < document.size(); offset += kMetadataChunkBytes) {
      const size_t length = std::min(kMetadataChunkBytes, document.size() - offset);
      GstBuffer* packet = gst_rtp_buffer_new_allocate(static_cast<guint>(length), 0, 0);
      GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
      gst_rtp_buffer_map(packet, GST_MAP_WRITE, &rtp);
      gst_rtp_buffer_set_payload_type(&rtp, kMetadataPayloadType);
      gst_rtp_buffer_set_seq(&rtp, sequence++);
      gst_rtp_buffer_set_timestamp(&rtp, timestamp);
      gst_rtp_buffer_set_ssrc(&rtp, kMetadataSsrc);
      gst_rtp_buffer_set_marker(&rtp, offset + length >= document.size());
      std::memcpy(gst_rtp_buffer_get_payload(&rtp), document.data() + offset, length);
      gst_rtp_buffer_unmap(&rtp);
      gst_app_src_push_buffer(GST_APP_SRC(source), packet);
    }
  }
};

using FeederHandle = std::shared_ptr<MetadataFeeder>;

gboolean OnMetadataTimer(gpointer data) {
  auto& feeder = *static_cast<FeederHandle*>(data);
  std::lock_guard lock(feeder->mutex);
  if (feeder->source == nullptr) return G_SOURCE_REMOVE;
  feeder->PushDocument();
  return G_SOURCE_CONTINUE;
}

void OnMetadataNeedData(GstElement*, guint, gpointer data) {
  auto& feeder = *static_cast<FeederHandle*>(data);
  std::lock_guard lock(feeder->mutex);
  if (feeder->started || feeder->source == nullptr) return;
  feeder->started = true;
  feeder->PushDocument();
}

void StopFeeder(gpointer data) {
  auto* handle = static_cast<FeederHandle*>(data);
  {
    std::lock_guard lock((*handle)->mutex);
    if ((*handle)->timer != nullptr) {
      g_source_destroy((*handle)->timer);
      g_source_unref((*handle)->timer);
      (*handle)->timer = nullptr;
    }
    if ((*handle)->source != nullptr) gst_object_unref((*handle)->source);
    (*handle)->source = nullptr;
  }
  delete handle;
}

void DeleteFeederHandle(gpointer data) { delete static_cast<FeederHandle*>(data); }

GstFlowReturn OnBackChannelSample(GstElement* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    static_cast<RtspServer*>(self)->RecordBackChannel(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void OnBackChannelMediaGone(GstRTSPMedia*, gpointer self) { static_cast<RtspServer*>(self)->BackChannelClosed(); }

// An MPEG-4 Part 2 encoder of its own for each MPEG-4 media: inside the server's pipeline,
// avenc_mpeg4 renegotiates while the server prerolls and the media stalls. Its pictures go into
// the media's appsrc, which stamps them as they arrive, as a camera's encoder hands them over.
struct Mpeg4Encoder {
  GstElement* pipeline = nullptr;
  GstElement* units = nullptr;  // the media's appsrc (owned reference)

  ~Mpeg4Encoder() {
    if (pipeline != nullptr) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (units != nullptr) gst_object_unref(units);
  }
};

GstFlowReturn OnMpeg4Picture(GstAppSink* sink, gpointer data) {
  auto* encoder = static_cast<Mpeg4Encoder*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) return GST_FLOW_OK;
  if (GstBuffer* picture = gst_sample_get_buffer(sample)) {
    GstBuffer* unit = gst_buffer_copy(picture);  // shares the memory; only the time stamps change
    GST_BUFFER_PTS(unit) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(unit) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(encoder->units), unit);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void DeleteMpeg4Encoder(gpointer data) { delete static_cast<Mpeg4Encoder*>(data); }

struct MountContext {
  RtspServer* server;
  std::chrono::milliseconds interval;
  GMainContext* context;
  std::string mpeg4Encoder;  // launch line of the MPEG-4 encoder pipeline
};

// When a media's streams stop (RtspServerConfig::mediaStallAfter); one copy per payloader probe.
struct MediaStall {
  std::chrono::steady_clock::time_point at;
};

GstPadProbeReturn DropOnceStalled(GstPad*, GstPadProbeInfo*, gpointer stall) {
  return std::chrono::steady_clock::now() >= static_cast<MediaStall*>(stall)->at ? GST_PAD_PROBE_DROP
                                                                                 : GST_PAD_PROBE_OK;
}

// The packets of every stream of the media are dropped from the stall time on.
void StallLater(GstElement* element, std::chrono::milliseconds after) {
  const MediaStall stall{std::chrono::steady_clock::now() + after};
  for (const char* name : {"pay0", "pay1", "pay2"}) {
    GstElement* payloader = gst_bin_get_by_name(GST_BIN(element), name);
    if (payloader == nullptr) continue;
    GstPad* pad = gst_element_get_static_pad(payloader, "src");
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      DropOnceStalled, new MediaStall(stall), [](gpointer d) { delete static_cast<MediaStall*>(d); });
    gst_object_unref(pad);
    gst_object_unref(payloader);
  }
}

void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
  auto* mount = static_cast<MountContext*>(data);
  mount->server->SessionServed();
  GstElement* element = gst_rtsp_media_get_element(media);
  const auto stallAfter = mount->server->Config().mediaStallAfter;
  if (stallAfter.count() > 0 && mount->server->SessionsServed() == 1) StallLater(element, stallAfter);

  if (GstElement* metadata = gst_bin_get_by_name(GST_BIN(element), "pay2")) {
    auto* handle = new FeederHandle(std::make_shared<MetadataFeeder>());
    (*handle)->source = metadata;  // takes the reference
    g_signal_connect_data(
        metadata, "need-data", G_CALLBACK(OnMetadataNeedData), new FeederHandle(*handle),
        [](gpointer d, GClosure*) { DeleteFeederHandle(d); }, GConnectFlags(0));
    GSource* timer = g_timeout_source_new(static_cast<guint>(mount->interval.count()));
    g_source_set_callback(timer, OnMetadataTimer, new FeederHandle(*handle), DeleteFeederHandle);
    (*handle)->timer = timer;
    g_source_attach(timer, mount->context);
    g_object_set_data_full(G_OBJECT(media), "metadata-feeder", handle, StopFeeder);
  }
  if (GstElement* units = gst_bin_get_by_name(GST_BIN(element), kMpeg4UnitsName)) {
    auto* encoder = new Mpeg4Encoder;
    encoder->units = units;  // takes the reference
    GError* error = nullptr;
    encoder->pipeline = gst_parse_launch(mount->mpeg4Encoder.c_str(), &error);
    if (error != nullptr) g_error_free(error);
    if (encoder->pipeline != nullptr) {
      GstElement* sink = gst_bin_get_by_name(GST_BIN(encoder->pipeline), "pictures");
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = OnMpeg4Picture;
      gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, encoder, nullptr);
      gst_object_unref(sink);
      gst_element_set_state(encoder->pipeline, GST_STATE_PLAYING);
    }
    g_object_set_data_full(G_OBJECT(media), "mpeg4-encoder", encoder, DeleteMpeg4Encoder);
  }
  if (GstElement* backChannel = gst_bin_get_by_name(GST_BIN(element), "backchannel_sink")) {
    g_signal_connect(backChannel, "new-sample", G_CALLBACK(OnBackChannelSample), mount->server);
    gst_object_unref(backChannel);
    mount->server->BackChannelOpened();
    g_signal_connect(media, "unprepared", G_CALLBACK(OnBackChannelMediaGone), mount->server);
  }
  gst_object_unref(element);
}

const char* LowerTransportName(GstRTSPLowerTrans lower) {
  switch (lower) {
    case GST_RTSP_LOWER_TRANS_UDP: return "udp";
    case GST_RTSP_LOWER_TRANS_UDP_MCAST: return "udp-multicast";
    case GST_RTSP_LOWER_TRANS_TCP: return "tcp";
    default: return "other";
  }
}

void OnSetupRequest(GstRTSPClient*, GstRTSPContext* context, gpointer self) {
  if (context == nullptr || context->trans == nullptr) return;
  const GstRTSPTransport* transport = gst_rtsp_stream_transport_get_transport(context->trans);
  if (transport != nullptr) static_cast<RtspServer*>(self)->StreamSetUp(LowerTransportName(transport->lower_transport));
}

void OnNewSession(GstRTSPClient*, GstRTSPSession* session, gpointer self) {
  auto* server = static_cast<RtspServer*>(self);
  gst_rtsp_session_set_timeout(session, static_cast<guint>(server->Config().sessionTimeout.count()));
  server->SessionRefreshed(gst_rtsp_session_get_sessionid(session));
}

// Any request that names a session refreshes it (the SETUP that made it, PLAY, keep-alives). The
// name is read from the request itself: the server leaves the context's session unset for some
// methods (a GET_PARAMETER without body).
void OnSessionRequest(GstRTSPClient*, GstRTSPContext* context, gpointer self) {
  if (context == nullptr) return;
  if (context->session != nullptr) {
    static_cast<RtspServer*>(self)->SessionRefreshed(gst_rtsp_session_get_sessionid(context->session));
    return;
  }
  gchar* value = nullptr;
  if (context->request == nullptr ||
      gst_rtsp_message_get_header(context->request, GST_RTSP_HDR_SESSION, &value, 0) != GST_RTSP_OK ||
      value == nullptr) {
    return;
  }
  const std::string_view header(value);
  static_cast<RtspServer*>(self)->SessionRefreshed(std::string(header.substr(0, header.find(';'))));
}

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer self) {
  g_signal_connect(client, "setup-request", G_CALLBACK(OnSetupRequest), self);
  g_signal_connect(client, "new-session", G_CALLBACK(OnNewSession), self);
  for (const char* request : {"options-request", "get-parameter-request", "set-parameter-request", "play-request",
                              "pause-request", "setup-request", "describe-request"}) {
    g_signal_connect(client, request, G_CALLBACK(OnSessionRequest), self);
  }
}

struct Sweep {
  RtspServer* server;
  std::set<std::string> live;
};

GstRTSPFilterResult EndExpired(GstRTSPSessionPool*, GstRTSPSession* session, gpointer data) {
  auto* sweep = static_cast<Sweep*>(data);
  const std::string id = gst_rtsp_session_get_sessionid(session);
  if (sweep->server->SessionExpired(id)) return GST_RTSP_FILTER_REMOVE;
  sweep->live.insert(id);
  return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult RemoveEveryClient(GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; }

}  // namespace

RtspServer::RtspServer(RtspServerConfig config) : config_(std::move(config)) {}

RtspServer::~RtspServer() {
  Stop();
  if (backChannelFd_ >= 0) close(backChannelFd_);
}

std::string RtspServer::Uri(std::string_view path) const {
  return "rtsp://" + config_.address + ":" + std::to_string(port_) + std::string(path);
}

std::string RtspServer::TestPicture() const {
  // A zone plate that moves every frame makes a camera's bitrate; the ball leaves most blocks unchanged.
  const char* pattern = config_.cameraLike ? "pattern=zone-plate kx2=20 ky2=20 kt=1 kxt=3" : "pattern=ball";
  return std::string("videotestsrc is-live=true ") + pattern +
         " ! video/x-raw,format=I420,width=" + std::to_string(config_.width) +
         ",height=" + std::to_string(config_.height) + ",framerate=" + std::to_string(config_.framerate) + "/1 ! ";
}

void RtspServer::AddMount(GstRTSPMountPoints* mounts, std::string_view path, const std::string& video) {
  const std::string launch =
      "( " + video +
      " audiotestsrc is-live=true wave=sine samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! "
      "rtppcmupay name=pay1 pt=0 "
      "appsrc name=pay2 is-live=true format=time do-timestamp=true caps=\"" +
      std::string(kMetadataCaps) + "\" )";
  GstRTSPMediaFactory* factory = gst_rtsp_onvif_media_factory_new();
  gst_rtsp_media_factory_set_launch(factory, launch.c_str());
  gst_rtsp_onvif_media_factory_set_backchannel_launch(GST_RTSP_ONVIF_MEDIA_FACTORY(factory), kBackChannelLaunch);
  gst_rtsp_onvif_media_factory_set_backchannel_bandwidth(GST_RTSP_ONVIF_MEDIA_FACTORY(factory), kBackChannelKbps);
  // The ONVIF factory answers 400 to everything unless it makes ONVIF media.
  gst_rtsp_media_factory_set_media_gtype(factory, GST_TYPE_RTSP_ONVIF_MEDIA);
  // A camera encodes once for all its clients; the tests' light stream gives each client its own
  // media (and its own back channel).
  gst_rtsp_media_factory_set_shared(factory, config_.cameraLike ? TRUE : FALSE);
  if (!config_.user.empty()) {
    gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                    GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
  }
  auto* mount =
      new MountContext{this, config_.metadataInterval, context_,
                       TestPicture() + "avenc_mpeg4 max-bframes=0 gop-size=" + std::to_string(config_.framerate) +
                           " bitrate=" + std::to_string(kMpeg4Bitrate) + " ! appsink name=pictures sync=false"};
  g_signal_connect_data(
      factory, "media-configure", G_CALLBACK(OnMediaConfigure), mount,
      [](gpointer d, GClosure*) { delete static_cast<MountContext*>(d); }, GConnectFlags(0));
  gst_rtsp_mount_points_add_factory(mounts, std::string(path).c_str(), factory);  // takes the factory
}

bool RtspServer::Start() {
  if (server_ != nullptr) return true;
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  server_ = gst_rtsp_onvif_server_new();
  gst_rtsp_server_set_address(server_, config_.address.c_str());
  gst_rtsp_server_set_service(server_, std::to_string(config_.port).c_str());

  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
  // A camera's encoder: one slice per frame (not the zero-latency tuning's one per thread), a
  // key frame every two seconds and a steady bitrate; kbit/s and a VBV buffer of one second.
  constexpr int kCameraKbps = 4000;
  // Without slice threads x264 encodes frames in parallel, each thread holding back one frame: by
  // default one and a half per core, which on a large machine holds a second of pictures before
  // the first leaves, where a camera's encoder hands over a picture within a frame or two. Two
  // threads keep that to one frame and still encode 1080p at over twice 25 fps.
  constexpr int kCameraEncoderThreads = 2;
  const std::string cameraLike =
      " sliced-threads=false threads=" + std::to_string(kCameraEncoderThreads) +
      " aud=false bitrate=" + std::to_string(kCameraKbps) +
      " vbv-buf-capacity=1000 option-string=scenecut=0 key-int-max=" + std::to_string(2 * config_.framerate);
  AddMount(mounts, kH264Path,
           TestPicture() + "x264enc tune=zerolatency speed-preset=ultrafast" +
               (config_.cameraLike ? cameraLike : " key-int-max=" + std::to_string(config_.framerate)) +
               " ! rtph264pay name=pay0 pt=96 config-interval=-1");
  // Without the I420 caps above, x265enc would make a 4:4:4 stream; Main profile is what cameras send.
  AddMount(mounts, kH265Path,
           TestPicture() + "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=" +
               std::to_string(config_.framerate) + " ! rtph265pay name=pay0 pt=96 config-interval=-1");
  // MPEG-4 Part 2 Simple Profile, as cameras that still offer it send it, from an encoder of its own.
  AddMount(mounts, kMpeg4Path,
           std::string("appsrc name=") + kMpeg4UnitsName +
               " is-live=true format=time do-timestamp=true leaky-type=downstream max-buffers=" +
               std::to_string(kMpeg4QueuedPictures) +
               " caps=\"video/mpeg,mpegversion=4,systemstream=false\" ! mpeg4videoparse ! "
               "rtpmp4vpay name=pay0 pt=96 config-interval=-1");
  g_object_unref(mounts);

  if (!config_.user.empty()) {
    GstRTSPAuth* auth = gst_rtsp_auth_new();
    gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
    GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
    gst_rtsp_auth_add_digest(auth, config_.user.c_str(), config_.password.c_str(), token);
    gst_rtsp_token_unref(token);
    gst_rtsp_server_set_auth(server_, auth);
    g_object_unref(auth);
  }

  g_signal_connect(server_, "client-connected", G_CALLBACK(OnClientConnected), this);
  GSource* sweep = g_timeout_source_new_seconds(kSweepIntervalSeconds);
  g_source_set_callback(
      sweep,
      [](gpointer self) {
        static_cast<RtspServer*>(self)->SweepSessions();
        return gboolean{G_SOURCE_CONTINUE};
      },
      this, nullptr);
  sweepId_ = g_source_attach(sweep, context_);
  g_source_unref(sweep);

  GError* error = nullptr;
  GSource* source = gst_rtsp_server_create_source(server_, nullptr, &error);
  if (source == nullptr) {
    if (error != nullptr) g_error_free(error);
    Stop();
    return false;
  }
  sourceId_ = g_source_attach(source, context_);
  g_source_unref(source);
  port_ = gst_rtsp_server_get_bound_port(server_);
  thread_ = std::thread([loop = loop_] { g_main_loop_run(loop); });
  return port_ > 0;
}

void RtspServer::Stop() {
  if (server_ == nullptr) return;
  gst_rtsp_server_client_filter(server_, RemoveEveryClient, nullptr);
  if (thread_.joinable()) {
    // Quit from inside the loop: a quit before the loop started running would be lost.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }
  for (guint* id : {&sourceId_, &sweepId_}) {
    if (*id == 0) continue;
    if (GSource* source = g_main_context_find_source_by_id(context_, *id)) g_source_destroy(source);
    *id = 0;
  }
  g_object_unref(server_);
  server_ = nullptr;
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  g_main_context_unref(context_);
  context_ = nullptr;
  port_ = 0;
}

void RtspServer::RecordBackChannel(const uint8_t* data, size_t length) {
  std::lock_guard lock(mutex_);
  backChannel_.insert(backChannel_.end(), data, data + length);
  if (!config_.backChannelFile.empty() && backChannelFd_ < 0)
    backChannelFd_ = open(config_.backChannelFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  for (size_t written = 0; backChannelFd_ >= 0 && written < length;) {
    const ssize_t n = write(backChannelFd_, data + written, length - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  changed_.notify_all();
}

void RtspServer::BackChannelOpened() {
  std::lock_guard lock(mutex_);
  ++openBackChannels_;
  changed_.notify_all();
}

void RtspServer::BackChannelClosed() {
  std::lock_guard lock(mutex_);
  --openBackChannels_;
  changed_.notify_all();
}

void RtspServer::SessionServed() {
  std::lock_guard lock(mutex_);
  ++sessions_;
  changed_.notify_all();
}

void RtspServer::StreamSetUp(const std::string& transport) {
  {
    std::lock_guard lock(mutex_);
    transports_.push_back(transport);
  }
  if (config_.onStreamSetUp) config_.onStreamSetUp(transport);
}

void RtspServer::SessionRefreshed(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  refreshed_[sessionId] = std::chrono::steady_clock::now();
}

void RtspServer::SweepSessions() {
  GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(server_);
  Sweep sweep{this, {}};
  g_list_free_full(gst_rtsp_session_pool_filter(pool, &EndExpired, &sweep), g_object_unref);
  g_object_unref(pool);
  // the records of the sessions just ended and of those that ended otherwise (TEARDOWN, a closed
  // connection)
  std::lock_guard lock(mutex_);
  std::erase_if(refreshed_, [&](const auto& record) { return sweep.live.count(record.first) == 0; });
}

bool RtspServer::SessionExpired(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  const auto found = refreshed_.find(sessionId);
  return found != refreshed_.end() && std::chrono::steady_clock::now() - found->second >= config_.sessionTimeout;
}

std::vector<std::string> RtspServer::StreamTransports() {
  std::lock_guard lock(mutex_);
  return transports_;
}

std::vector<uint8_t> RtspServer::BackChannelBytes() {
  std::lock_guard lock(mutex_);
  return backChannel_;
}

bool RtspServer::WaitBackChannelBytes(size_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return backChannel_.size() >= count; });
}

int RtspServer::OpenBackChannels() {
  std::lock_guard lock(mutex_);
  return openBackChannels_;
}

bool RtspServer::WaitBackChannelsClosed(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return openBackChannels_ <= 0; });
}

int RtspServer::SessionsServed() {
  std::lock_guard lock(mutex_);
  return sessions_;
}

}  // namespace fakecam
