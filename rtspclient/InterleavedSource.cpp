#include "rtspclient/InterleavedSource.h"

#include <fcntl.h>
#include <gst/sdp/gstsdpmessage.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rtspclient/InterleavedFramer.h"
#include "rtspclient/RtspLog.h"

namespace rtspclient {

namespace {

// How the end of the connection is told, in the words rtspsrc tells it (logs are read for them).
constexpr const char* kClosedText = "The server closed the connection.";
constexpr const char* kFailedText = "Could not receive message.";
constexpr const char* kSilentText = "the camera sent no media for ";
constexpr std::string_view kPlainScheme = "rtsp://";
constexpr std::string_view kSchemeEnd = "://";
constexpr const char* kSdpType = "application/sdp";
constexpr const char* kRtpCaps = "application/x-rtp";
constexpr const char* kPlayFromNow = "npt=0.000-";
// A read gets at least this much room; a block with less left moves its unfinished unit on.
constexpr size_t kMinReadBytes = 4096;
// Keep-alives at this part of the session's time-out, so that one late reply loses nothing.
constexpr int kKeepAlivesPerTimeout = 2;
constexpr std::chrono::seconds kMinKeepAliveInterval{1};
constexpr int kStatusRefusedFirst = 400;
constexpr int kMaxStreams = 128;  // two interleaved channels each
constexpr int16_t kNoStream = -1;
// A receiver report's delay since the last sender report counts 1/65536 s.
using DlsrUnits = std::chrono::duration<int64_t, std::ratio<1, 65536>>;

// The URI of a stream's or the session's control attribute, resolved against the base.
std::string Resolve(const std::string& base, const char* control) {
  if (control == nullptr || control[0] == '\0' || std::strcmp(control, "*") == 0) return base;
  const std::string_view text(control);
  if (text.find(kSchemeEnd) != std::string_view::npos) return std::string(text);
  if (text.front() == '/') {
    // an absolute path: the base's scheme and authority, then the path
    const size_t authority = base.find(kSchemeEnd);
    const size_t path =
        authority == std::string::npos ? std::string::npos : base.find('/', authority + kSchemeEnd.size());
    return base.substr(0, path) + std::string(text);
  }
  std::string uri = base;
  if (uri.empty() || uri.back() != '/') uri += '/';
  return uri + std::string(text);
}

std::string Header(const GstRTSPMessage& message, GstRTSPHeaderField field) {
  gchar* value = nullptr;
  return gst_rtsp_message_get_header(&message, field, &value, 0) == GST_RTSP_OK && value != nullptr ? value : "";
}

// The RTP caps of a described stream, as rtspsrc makes them; null when its format is unknown.
GstCaps* StreamCaps(const GstSDPMessage* sdp, const GstSDPMedia* media) {
  const gchar* format = gst_sdp_media_get_format(media, 0);
  if (format == nullptr) return nullptr;
  GstCaps* caps = gst_sdp_media_get_caps_from_media(media, std::atoi(format));
  if (caps == nullptr) return nullptr;
  gst_sdp_message_attributes_to_caps(sdp, caps);
  gst_sdp_media_attributes_to_caps(media, caps);
  gst_structure_set_name(gst_caps_get_structure(caps, 0), kRtpCaps);
  return caps;
}

}  // namespace

// A block the connection is read into; every packet pushed from it holds it.
struct InterleavedSource::Block {
  explicit Block(size_t bytes) : size(bytes), data(new uint8_t[bytes]) {}
  std::atomic<int> holders{1};
  const size_t size;
  const std::unique_ptr<uint8_t[]> data;

  static void Release(gpointer block) {
    auto* self = static_cast<Block*>(block);
    if (self->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete self;
  }
  bool OursAlone() const { return holders.load(std::memory_order_acquire) == 1; }
};

bool InterleavedSource::Reads(const std::string& uri) {
  return uri.size() > kPlainScheme.size() &&
         g_ascii_strncasecmp(uri.c_str(), kPlainScheme.data(), kPlainScheme.size()) == 0;
}

InterleavedSource::InterleavedSource(std::string uri, std::string user, std::string password, EndHandler onEnded)
    : control_(std::move(uri), std::move(user), std::move(password)), onEnded_(std::move(onEnded)) {
  byChannel_.fill(kNoStream);
  ourSsrc_ = g_random_int();
  cname_ = "vistrel-" + std::to_string(ourSsrc_);
}

InterleavedSource::~InterleavedSource() {
  Stop();
  for (const auto& stream : streams_) {
    gst_pad_set_active(stream->pad, FALSE);
    gst_object_unref(stream->pad);
  }
}

InterleavedSource::Outcome InterleavedSource::Prepare(Clock::time_point deadline, const Chooser& choose) {
  if (!control_.Connect(deadline)) return Outcome::kFailed;
  GstRTSPMessage reply = {};
  const RtspControl::Reply described =
      control_.Request(GST_RTSP_DESCRIBE, control_.Uri(), {{GST_RTSP_HDR_ACCEPT, kSdpType}}, reply, deadline);
  if (described != RtspControl::Reply::kOk) {
    gst_rtsp_message_unset(&reply);
    return described == RtspControl::Reply::kRedirect ? Outcome::kElsewhere : Outcome::kFailed;
  }
  std::string base = Header(reply, GST_RTSP_HDR_CONTENT_BASE);
  if (base.empty()) base = Header(reply, GST_RTSP_HDR_CONTENT_LOCATION);
  if (base.empty()) base = control_.Uri();
  guint8* body = nullptr;
  guint bodySize = 0;
  gst_rtsp_message_get_body(&reply, &body, &bodySize);
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_new(&sdp);
  const bool parsed = body != nullptr && gst_sdp_message_parse_buffer(body, bodySize, sdp) == GST_SDP_OK;
  gst_rtsp_message_unset(&reply);
  if (!parsed) {
    gst_sdp_message_free(sdp);
    error_ = "the camera's stream description is unreadable";
    return Outcome::kFailed;
  }
  playUri_ = Resolve(base, gst_sdp_message_get_attribute_val(sdp, "control"));
  SetUpResult setUp = SetUpResult::kSetUp;
  for (guint i = 0;
       i < gst_sdp_message_medias_len(sdp) && setUp != SetUpResult::kFailed && streams_.size() < kMaxStreams; ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(sdp, i);
    GstCaps* caps = StreamCaps(sdp, media);
    if (caps == nullptr) continue;
    if (choose(gst_caps_get_structure(caps, 0))) {
      setUp = SetUp(Resolve(base, gst_sdp_media_get_attribute_val(media, "control")), caps, deadline);
    }
    gst_caps_unref(caps);
  }
  gst_sdp_message_free(sdp);
  if (setUp == SetUpResult::kFailed) return Outcome::kFailed;
  if (streams_.empty()) {
    error_ = "the camera offers no stream this client receives";
    return Outcome::kFailed;
  }
  return Outcome::kReady;
}

InterleavedSource::SetUpResult InterleavedSource::SetUp(const std::string& control, GstCaps* caps,
                                                        Clock::time_point deadline) {
  const auto index = static_cast<int>(streams_.size());
  auto stream = std::make_unique<Stream>();
  stream->rtpChannel = static_cast<uint8_t>(index * 2);
  stream->rtcpChannel = static_cast<uint8_t>(index * 2 + 1);
  const std::string transport = "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(stream->rtpChannel) + "-" +
                                std::to_string(stream->rtcpChannel);
  GstRTSPMessage reply = {};
  if (control_.Request(GST_RTSP_SETUP, control, {{GST_RTSP_HDR_TRANSPORT, transport}}, reply, deadline) !=
      RtspControl::Reply::kOk) {
    gst_rtsp_message_unset(&reply);
    // A stream the camera will not send (audio switched off, say) leaves the others; no reply, a
    // refused login or a lost session ends the set-up.
    const int status = control_.LastStatus();
    if (status >= kStatusRefusedFirst && status != GST_RTSP_STS_UNAUTHORIZED &&
        status != GST_RTSP_STS_SESSION_NOT_FOUND) {
      RtspLog("the camera refuses a stream: " + control_.Error());
      return SetUpResult::kRefused;
    }
    return SetUpResult::kFailed;
  }
  control_.TakeSession(reply);
  // The camera may choose other channels than those asked for.
  GstRTSPTransport answered = {};
  gst_rtsp_transport_init(&answered);
  const std::string chosen = Header(reply, GST_RTSP_HDR_TRANSPORT);
  const bool parsed = gst_rtsp_transport_parse(chosen.c_str(), &answered) == GST_RTSP_OK;
  if (parsed && answered.lower_transport != GST_RTSP_LOWER_TRANS_TCP) {
    gst_rtsp_transport_init(&answered);
    gst_rtsp_message_unset(&reply);
    error_ = "the camera does not stream over TCP";
    return SetUpResult::kFailed;
  }
  if (parsed && answered.interleaved.min >= 0 && answered.interleaved.min < UINT8_MAX) {
    stream->rtpChannel = static_cast<uint8_t>(answered.interleaved.min);
    stream->rtcpChannel = static_cast<uint8_t>(answered.interleaved.max > answered.interleaved.min &&
                                                       answered.interleaved.max <= UINT8_MAX
                                                   ? answered.interleaved.max
                                                   : answered.interleaved.min + 1);
  }
  gst_rtsp_transport_init(&answered);  // frees what the parse took
  gst_rtsp_message_unset(&reply);

  const std::string name = "stream_" + std::to_string(index);
  stream->pad = gst_pad_new(name.c_str(), GST_PAD_SRC);
  gst_object_ref_sink(stream->pad);
  gst_pad_set_active(stream->pad, TRUE);
  // What rtspsrc's pads carry before the first packet; they reach the branch when it is linked.
  GstEvent* start = gst_event_new_stream_start(name.c_str());
  gst_event_set_group_id(start, gst_util_group_id_next());
  gst_pad_store_sticky_event(stream->pad, start);
  gst_event_unref(start);
  GstEvent* capsEvent = gst_event_new_caps(caps);
  gst_pad_store_sticky_event(stream->pad, capsEvent);
  gst_event_unref(capsEvent);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  GstEvent* segmentEvent = gst_event_new_segment(&segment);
  gst_pad_store_sticky_event(stream->pad, segmentEvent);
  gst_event_unref(segmentEvent);

  byChannel_[stream->rtpChannel] = static_cast<int16_t>(index * 2);
  byChannel_[stream->rtcpChannel] = static_cast<int16_t>(index * 2 + 1);
  streams_.push_back(std::move(stream));
  return SetUpResult::kSetUp;
}

std::vector<GstPad*> InterleavedSource::Pads() const {
  std::vector<GstPad*> pads;
  for (const auto& stream : streams_) pads.push_back(stream->pad);
  return pads;
}

bool InterleavedSource::Play(Clock::time_point deadline) {
  GstRTSPMessage reply = {};
  const bool playing = control_.Request(GST_RTSP_PLAY, playUri_, {{GST_RTSP_HDR_RANGE, kPlayFromNow}}, reply,
                                        deadline) == RtspControl::Reply::kOk;
  gst_rtsp_message_unset(&reply);
  if (!playing) return false;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    error_ = "no wake-up descriptor for the reading thread";
    return false;
  }
  // Reads never block: the thread waits in poll, where Stop can wake it.
  const int socket = control_.Descriptor();
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    error_ = "the RTSP connection cannot be read without blocking";
    return false;
  }
  start_ = Clock::now();
  block_ = new Block(kBlockBytes);
  reader_ = std::thread([this] { Read(); });
  return true;
}

void InterleavedSource::Stop() {
  if (stopping_.exchange(true)) return;
  if (reader_.joinable()) {
    // The reading thread sends TEARDOWN and reads on until its reply (bounded).
    const uint64_t one = 1;
    if (write(stopFd_, &one, sizeof(one)) != sizeof(one)) RtspLog("cannot wake the reading thread");
    reader_.join();
  } else if (!control_.SessionId().empty()) {
    // set up, never played: no stream in the connection yet
    GstRTSPMessage reply = {};
    control_.Request(GST_RTSP_TEARDOWN, playUri_, {}, reply, Clock::now() + kRequestBound);
    gst_rtsp_message_unset(&reply);
  }
  if (stopFd_ >= 0) close(stopFd_);
  stopFd_ = -1;
  if (block_ != nullptr) Block::Release(block_);
  block_ = nullptr;
}

void InterleavedSource::End(const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  if (!stopping_.load() && onEnded_) onEnded_(reason);
}

void InterleavedSource::Read() {
  const int socket = control_.Descriptor();
  const auto keepAliveInterval =
      std::max<Clock::duration>(control_.SessionTimeout() / kKeepAlivesPerTimeout, kMinKeepAliveInterval);
  auto nextReport = start_ + kReportInterval;
  nextKeepAlive_ = start_ + keepAliveInterval;
  lastMedia_ = start_;
  while (true) {
    const auto now = Clock::now();
    if (!ended_ && now >= lastMedia_ + kMediaSilenceBound) {
      // As after the camera's goodbye, the reading goes on until Stop tears the session down.
      End(kSilentText + std::to_string(kMediaSilenceBound.count()) + " s");
    }
    if (!teardownBy_ && stopping_.load(std::memory_order_relaxed)) {
      // Its reply is waited for: a camera whose reply finds the connection gone may take that for
      // a fault of its own. The reading stays in step with the stream until it comes.
      if (!control_.Send(GST_RTSP_TEARDOWN, playUri_, now + kRequestBound)) return;
      teardownBy_ = now + kRequestBound;
    }
    if (teardownBy_) {
      if (now >= *teardownBy_) return;
    } else {
      if (now >= nextReport) {
        SendReports(now);
        nextReport = now + kReportInterval;
      }
      if (now >= nextKeepAlive_) {
        // The reply comes in the stream, where TakeReply reads it.
        if (!control_.Send(keepAlive_, playUri_, now + kRequestBound)) RtspLog("keep-alive not sent");
        nextKeepAlive_ = now + keepAliveInterval;
      }
    }
    auto until = teardownBy_ ? *teardownBy_ : std::min(nextReport, nextKeepAlive_);
    if (!teardownBy_ && !ended_) until = std::min(until, lastMedia_ + kMediaSilenceBound);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    // Once Stop woke it, the thread waits on the socket alone.
    pollfd watched[2] = {{socket, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(watched, teardownBy_ ? 1 : 2, static_cast<int>(std::max<int64_t>(wait.count(), 0))) <= 0 ||
        watched[0].revents == 0) {
      continue;
    }
    // What the socket holds: one read, and more while each fills the room it had.
    while (true) {
      const size_t room = block_->size - end_;
      const ssize_t got = recv(socket, block_->data.get() + end_, room, 0);
      if (got > 0) {
        end_ += static_cast<size_t>(got);
        lastRead_ = Clock::now();
        arrival_ =
            static_cast<GstClockTime>(std::chrono::duration_cast<std::chrono::nanoseconds>(lastRead_ - start_).count());
        if (!TakeUnits()) return;
        if (static_cast<size_t>(got) < room) break;
      } else if (got == 0) {
        End(kClosedText);
        return;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      } else if (errno != EINTR) {
        End(std::string(kFailedText) + " (" + std::strerror(errno) + ")");
        return;
      }
    }
  }
}

bool InterleavedSource::TakeUnits() {
  while (true) {
    size_t needed = 0;
    const auto unit = InterleavedFramer::Next(block_->data.get() + begin_, end_ - begin_, needed);
    if (!unit) {
      Renew(needed);
      return true;
    }
    if (unit->kind == InterleavedUnit::Kind::kMessage && unit->status != 0) {
      // After TEARDOWN went out, packets are dropped and a reply ends the reading.
      if (teardownBy_) return false;
      TakeReply(unit->status, Clock::now());
    }
    const bool going = unit->kind != InterleavedUnit::Kind::kPacket || teardownBy_ ||
                       Dispatch(unit->channel, begin_ + unit->offset, unit->length);
    begin_ += unit->consumed;
    // After its goodbye the session still stands on the camera: the reading goes on until Stop
    // tears it down.
    if (!going) End("the camera ended the stream");
  }
}

void InterleavedSource::TakeReply(int status, Clock::time_point now) {
  if (status == GST_RTSP_STS_SESSION_NOT_FOUND) {
    End("the camera ended the session");
  } else if ((status == GST_RTSP_STS_METHOD_NOT_ALLOWED || status == GST_RTSP_STS_NOT_IMPLEMENTED) &&
             keepAlive_ != GST_RTSP_OPTIONS) {
    // a camera without GET_PARAMETER: OPTIONS keeps it, and goes out at once
    keepAlive_ = GST_RTSP_OPTIONS;
    nextKeepAlive_ = now;
  }
}

void InterleavedSource::Renew(size_t needed) {
  const size_t pending = end_ - begin_;
  if (pending == 0 && block_->OursAlone()) {
    begin_ = end_ = 0;  // every packet of the block is gone: read into it from the start
    return;
  }
  const size_t want = std::max(needed, pending + kMinReadBytes);
  if (block_->size - begin_ >= want) return;
  if (block_->OursAlone() && block_->size >= want) {
    std::memmove(block_->data.get(), block_->data.get() + begin_, pending);
  } else {
    auto* fresh = new Block(std::max(kBlockBytes, want));
    std::memcpy(fresh->data.get(), block_->data.get() + begin_, pending);
    Block::Release(block_);
    block_ = fresh;
  }
  begin_ = 0;
  end_ = pending;
}

bool InterleavedSource::Dispatch(uint8_t channel, size_t offset, size_t length) {
  const int16_t slot = byChannel_[channel];
  if (slot < 0) return true;
  Stream& stream = *streams_[static_cast<size_t>(slot >> 1)];
  const uint8_t* data = block_->data.get() + offset;
  if ((slot & 1) != 0) {
    RtcpSenderNews news;
    ReadRtcp(data, length, news);
    if (news.hasReport) {
      stream.news = news;
      stream.newsTime = Clock::now();
    }
    return !news.bye;
  }
  // Too short for the fixed RTP header: nothing a depayloader could take (each would warn).
  if (length < kRtpHeaderBytes) return true;
  lastMedia_ = lastRead_;
  stream.reception.Saw(data, length);
  block_->holders.fetch_add(1, std::memory_order_relaxed);
  GstBuffer* packet = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, block_->data.get() + offset, length, 0,
                                                  length, block_, &Block::Release);
  GST_BUFFER_DTS(packet) = arrival_;
  gst_pad_push(stream.pad, packet);
  return true;
}

void InterleavedSource::SendReports(Clock::time_point now) {
  for (const auto& stream : streams_) {
    if (!stream->reception.HasSource()) continue;
    ReceiverReportInput input;
    input.ourSsrc = ourSsrc_;
    input.reception = &stream->reception;
    if (stream->news.hasReport) {
      input.lastSenderReport = stream->news.ntpMiddle;
      input.delaySinceLastReport =
          static_cast<uint32_t>(std::chrono::duration_cast<DlsrUnits>(now - stream->newsTime).count());
    }
    const std::vector<uint8_t> report = BuildReceiverReport(input, cname_);
    std::vector<uint8_t> frame = {'$', stream->rtcpChannel, static_cast<uint8_t>(report.size() >> 8),
                                  static_cast<uint8_t>(report.size() & 0xff)};
    frame.insert(frame.end(), report.begin(), report.end());
    if (!control_.Write(frame.data(), frame.size(), now + kRequestBound)) return;
  }
}

}  // namespace rtspclient
