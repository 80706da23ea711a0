#include "rtspclient/RtspClient.h"

#include <cstring>
#include <exception>

#include "core/host/EventRecords.h"
#include "rtspclient/GstRuntime.h"
#include "rtspclient/LocalAddress.h"
#include "rtspclient/RtspLog.h"
#include "httpauth/RtspUri.h"

namespace rtspclient {

using webapi::RtspUri;

namespace {

// Longest user name or password taken from the caller (the plug-in keeps at most 31 characters).
constexpr size_t kMaxCredentialLength = 255;
// Longest stream URI taken from the caller.
constexpr size_t kMaxUriLength = 4096;
// Time-out when the caller gives none.
constexpr int kDefaultTimeoutSeconds = 10;
// How long RTSP_Stop waits for a callback still inside the host.
constexpr std::chrono::milliseconds kCallbackDrainBound{5000};
// How long RTSP_Decode waits for a picture (a decoder starts at the next key frame).
constexpr std::chrono::milliseconds kDecodeBound{4000};
// The host's user value on every callback of this library.
constexpr int64_t kUserValue = 0;

// Null gives an empty string. A text with no terminator within the limit is cut there, and nothing
// beyond it is read.
std::string Bounded(const char* text, size_t limit) {
  return text == nullptr ? std::string() : std::string(text, strnlen(text, limit));
}

}  // namespace

RtspClient::RtspClient() = default;

RtspClient::~RtspClient() {
  {
    // Set under endMutex_ so that the ender cannot miss it between testing its condition and going
    // to sleep; from here on SessionEnded starts no thread either.
    std::lock_guard lock(endMutex_);
    shuttingDown_ = true;
  }
  endNoted_.notify_all();
  // Joined before sessionMutex_ is taken: the ender may be waiting for that mutex, and joining it
  // while holding the mutex would deadlock.
  if (ender_.joinable()) ender_.join();
  CloseBackChannel();
  std::lock_guard lock(sessionMutex_);
  StopLocked();
}

void RtspClient::Reserved() {}

// Holds sessionMutex_ through the whole opening, so stop, decode and the ender wait for its
// outcome. When Open fails, the old session has already been stopped and none is left.
bool RtspClient::RTSP_Start(const char* uri, const char* user, const char* password, int mode, int codecExtra,
                            bool flag, CVistrelObjectCallback* callback, int timeoutSeconds) {
  try {
    if (CallbackGate::InsideCallback()) {
      RtspLog("RTSP_Start from inside a callback refused");
      return false;
    }
    const std::string fullUri = Bounded(uri, kMaxUriLength);
    if (fullUri.empty() || !GstRuntime::Ensure()) return false;
    std::lock_guard lock(sessionMutex_);
    if (started_) {
      RtspLog("RTSP_Start on a running client: the old session stops first");
      StopLocked();
    }
    SessionOptions options;
    options.uri = RtspUri::WithoutUserInfo(fullUri);
    options.user = Bounded(user, kMaxCredentialLength);
    options.password = Bounded(password, kMaxCredentialLength);
    std::string uriUser;
    std::string uriPassword;
    // A user passed as an argument wins. The URI's credentials count only when that argument is
    // empty, and then they replace the password argument too.
    if (options.user.empty() && RtspUri::UserInfo(fullUri, uriUser, uriPassword)) {
      options.user = uriUser;
      options.password = uriPassword;
    }
    {
      std::lock_guard settings(settingsMutex_);
      options.udp = settings_.udp;
    }
    options.timeout = std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
    if (callback != nullptr) callback_.store(callback);
    codecExtra_.store(codecExtra);
    RtspLog("RTSP_Start " + RtspUri::Redact(fullUri) + " mode=" + std::to_string(mode) +
            " flag=" + std::to_string(flag ? 1 : 0) + (options.udp ? " udp" : " tcp"));

    haveLocalAddress_.store(false);
    if (auto local = LocalAddress::Toward(RtspUri::Host(options.uri), RtspUri::Port(options.uri))) {
      localAddress_.store(*local);
      haveLocalAddress_.store(true);
    }
    sequence_ = 0;
    // Cleared before Open, so that an end noted while the session is still opening is not wiped
    // afterwards.
    sessionEnded_.store(false);
    const uint64_t generation = ++generation_;
    gate_.Open();
    auto session =
        std::make_unique<RtspSession>(options, static_cast<IStreamSink&>(*this),
                                      [this, generation, logged = RtspUri::Redact(options.uri)](
                                          const std::string& reason) { SessionEnded(generation, logged, reason); });
    if (!session->Open()) {
      gate_.Close(kCallbackDrainBound);
      return false;
    }
    session_ = std::move(session);
    // Kept only after a success and not cleared by a stop, so the back channel can still be opened
    // toward the last stream that worked.
    lastOptions_ = options;
    started_ = true;
    return true;
  } catch (const std::exception& error) {
    RtspLog(std::string("RTSP_Start failed: ") + error.what());
    return false;
  } catch (...) {
    RtspLog("RTSP_Start failed");
    return false;
  }
}

// Runs on the streaming thread that saw the end, so it only leaves a note and wakes the ender. It
// must not take sessionMutex_: a stop may hold that mutex while it waits for this very thread.
void RtspClient::SessionEnded(uint64_t generation, const std::string& uri, const std::string& reason) {
  RtspLog("stream " + uri + " ended: " + reason + " (the session stops; a new start may follow)");
  sessionEnded_.store(true);
  {
    std::lock_guard lock(endMutex_);
    if (shuttingDown_) return;
    endedGeneration_ = generation;
    if (!ender_.joinable()) ender_ = std::thread([this] { EndSessions(); });
  }
  endNoted_.notify_all();
}

void RtspClient::EndSessions() {
  std::unique_lock lock(endMutex_);
  while (true) {
    endNoted_.wait(lock, [&] { return shuttingDown_ || endedGeneration_.has_value(); });
    if (shuttingDown_) return;
    const uint64_t generation = *endedGeneration_;
    endedGeneration_.reset();
    // Released while stopping: teardown waits for the streaming threads, and one of them may be in
    // SessionEnded waiting for endMutex_.
    lock.unlock();
    try {
      std::lock_guard session(sessionMutex_);
      // A note counts only for the start it came from. If start 1 ends by itself and the host
      // starts again before this thread gets the mutex, generation_ is 2, the note says 1, and the
      // new session keeps running.
      if (generation == generation_ && started_) StopLocked();
    } catch (...) {
      RtspLog("stopping an ended session failed");
    }
    lock.lock();
  }
}

// The caller holds sessionMutex_. The gate closes first, so that callbacks are kept out of the
// host while the pipeline goes down; one already inside gets up to 5 seconds to return, after
// which teardown goes on regardless. The result tells whether a session was running.
bool RtspClient::StopLocked() {
  if (!gate_.Close(kCallbackDrainBound)) RtspLog("a callback did not return within the bound");
  if (session_ != nullptr) {
    session_->Close();
    session_.reset();
  }
  const bool wasStarted = started_;
  started_ = false;
  return wasStarted;
}

bool RtspClient::RTSP_Stop() {
  try {
    if (CallbackGate::InsideCallback()) {
      // Tearing the pipeline down would wait for this very thread.
      RtspLog("RTSP_Stop from inside a callback refused");
      return false;
    }
    std::lock_guard lock(sessionMutex_);
    StopLocked();
    sessionEnded_.store(false);
    return true;
  } catch (...) {
    RtspLog("RTSP_Stop failed");
    return false;
  }
}

// Keeps sessionMutex_ for the whole wait, bounded at 4 seconds, so the session cannot be destroyed
// meanwhile; a start or stop called then has to wait too. The picture passes the same gate as the
// streamed units.
bool RtspClient::RTSP_Decode() {
  try {
    std::lock_guard lock(sessionMutex_);
    if (session_ == nullptr) return false;
    const bool yuy2 = (codecExtra_.load() & RTSP_CODEC_EXTRA_YUY2) != 0;
    return session_->Decode(yuy2, kDecodeBound, [&](const DecodedPicture& picture) {
      CallbackPass pass(gate_);
      CVistrelObjectCallback* target = callback_.load();
      if (!pass || target == nullptr) return;
      VideoPictureInfo info{};
      info.format = picture.yuy2 ? kPictureFormatYUY2 : kPictureFormatBGR24;
      info.width = picture.width;
      info.height = picture.height;
      info.stride = picture.stride;
      info.length = static_cast<uint32_t>(picture.length);
      info.data = picture.data;
      info.timestampUs = picture.timestampUs;
      target->VideoBmpCallback(&info, kUserValue);
    });
  } catch (...) {
    RtspLog("RTSP_Decode failed");
    return false;
  }
}

bool RtspClient::GetAudioRawData(bool enable) {
  audioEnabled_.store(enable);
  return true;
}

// The switch handles the codes that act at once or read data in their own way; the others are
// options that are only stored. The code alone implies how many bytes are behind data, so the
// caller has to supply at least as many as that code reads or writes.
bool RtspClient::Control(int code, void* data) {
  try {
    switch (code) {
      case RTSP_CTRL_SET_MAC: {
        if (data == nullptr) return false;
        std::lock_guard lock(settingsMutex_);
        std::memcpy(settings_.mac.data(), data, settings_.mac.size());
        return true;
      }
      case RTSP_CTRL_SET_CALLBACK: callback_.store(static_cast<CVistrelObjectCallback*>(data)); return true;
      case RTSP_CTRL_OPEN_BACK_CHANNEL: return OpenBackChannel();
      case RTSP_CTRL_CLOSE_BACK_CHANNEL: CloseBackChannel(); return true;
      case RTSP_CTRL_SEND_AUDIO: return SendAudio(static_cast<const RtspAudioChunk*>(data));
      case RTSP_CTRL_GET_LOCAL_IP:
        if (data == nullptr || !haveLocalAddress_.load()) return false;
        *static_cast<uint32_t*>(data) = localAddress_.load();
        return true;
      case RTSP_CTRL_METADATA: {
        if (data == nullptr) return false;
        int32_t value = 0;
        // Copied rather than cast, as the host's pointer need not be aligned for an int32_t.
        std::memcpy(&value, data, sizeof(value));
        metadataEnabled_.store(value != RTSP_METADATA_OFF);
        return true;
      }
      case RTSP_CTRL_SESSION_ENDED: {
        if (data == nullptr) return false;
        const int32_t ended = sessionEnded_.load() ? 1 : 0;
        std::memcpy(data, &ended, sizeof(ended));
        return true;
      }
      case RTSP_CTRL_CODEC_EXTRA_INFO: {
        if (data == nullptr) return false;
        int32_t value = 0;
        std::memcpy(&value, data, sizeof(value));
        codecExtra_.store(value);
        return true;
      }
      default: break;
    }
    // The options that are only kept: one table entry per code.
    struct StoredOption {
      int code;
      bool ClientSettings::*flag;
    };
    static constexpr StoredOption kFlags[] = {
        {RTSP_CTRL_MODE_10, &ClientSettings::mode10}, {SET_ENABLE_SEI, &ClientSettings::enableSei},
        {RTSP_CTRL_MODE_15, &ClientSettings::mode15}, {RTSP_CTRL_MODE_18, &ClientSettings::mode18},
        {RTSP_CTRL_MODE_19, &ClientSettings::mode19},
    };
    if (data == nullptr) return false;
    std::lock_guard lock(settingsMutex_);
    for (const auto& option : kFlags) {
      if (option.code == code) {
        settings_.*option.flag = *static_cast<const uint8_t*>(data) != 0;
        return true;
      }
    }
    int32_t value = 0;
    // Here data is read only for the two codes known to carry an int32_t; for an unknown code its
    // size is not known, so it is left untouched.
    if (code == SET_RTSP_STRICT_MODE || code == RTSP_CTRL_TWO_WAY_UDP) std::memcpy(&value, data, sizeof(value));
    if (code == SET_RTSP_STRICT_MODE) {
      settings_.strictMode = value;
      return true;
    }
    if (code == RTSP_CTRL_TWO_WAY_UDP) {
      settings_.udp = value != 0;
      return true;
    }
    RtspLog("unknown control code " + std::to_string(code));
    return false;
  } catch (...) {
    RtspLog("Control " + std::to_string(code) + " failed");
    return false;
  }
}

// The two mutexes are taken one after the other, never together, so a slow opening of the channel
// does not hold up a stop of the stream. A channel already open is kept as it is, even if the last
// start named another stream.
bool RtspClient::OpenBackChannel() {
  SessionOptions options;
  {
    std::lock_guard lock(sessionMutex_);
    if (lastOptions_.uri.empty()) {
      RtspLog("back channel needs a stream started first");
      return false;
    }
    options = lastOptions_;
  }
  std::lock_guard lock(backChannelMutex_);
  if (backChannel_ != nullptr) return true;
  auto channel = std::make_unique<BackChannelSession>(options);
  if (!channel->Open()) return false;
  backChannel_ = std::move(channel);
  RtspLog("back channel open toward " + RtspUri::Redact(options.uri));
  return true;
}

void RtspClient::CloseBackChannel() {
  // Moved out under the lock and closed outside it: a SendAudio already running finishes first,
  // and a later one finds no channel and returns false without waiting for the close.
  std::unique_ptr<BackChannelSession> channel;
  {
    std::lock_guard lock(backChannelMutex_);
    channel = std::move(backChannel_);
  }
  if (channel != nullptr) channel->Close();
}

bool RtspClient::SendAudio(const RtspAudioChunk* chunk) {
  if (chunk == nullptr || (chunk->data == nullptr && chunk->length > 0)) return false;
  std::lock_guard lock(backChannelMutex_);
  return backChannel_ != nullptr && backChannel_->Send(chunk->data, chunk->length);
}

void RtspClient::OnVideoUnit(const VideoUnit& unit) {
  // Taken before callback_ is read and held until the host returns, so that a stop can wait for
  // the call. The frame points at the unit's own bytes; nothing is copied here.
  CallbackPass pass(gate_);
  CVistrelObjectCallback* target = callback_.load();
  if (!pass || target == nullptr) return;
  VideoFrameInfo frame{};
  frame.codec = unit.codec;
  frame.keyFrame = unit.keyFrame ? 1 : 0;
  frame.width = unit.width;
  frame.height = unit.height;
  frame.length = static_cast<uint32_t>(unit.length);
  frame.data = unit.data;
  frame.timestampUs = unit.timestampUs;
  // Advances only for units that get as far as the callback, so one dropped above leaves no gap:
  // after each start the host sees 0, 1, 2 and so on.
  frame.sequence = sequence_++;
  try {
    target->VideoRawCallback(&frame, kUserValue);
  } catch (...) {
    RtspLog("VideoRawCallback threw");
  }
}

void RtspClient::OnAudioUnit(const AudioUnit& unit) {
  if (!audioEnabled_.load()) return;
  CallbackPass pass(gate_);
  CVistrelObjectCallback* target = callback_.load();
  if (!pass || target == nullptr) return;
  AudioFrameInfo frame{};
  frame.codec = unit.codec;
  frame.sampleRate = unit.sampleRate;
  frame.channels = unit.channels;
  frame.length = static_cast<uint32_t>(unit.length);
  frame.data = unit.data;
  frame.timestampUs = unit.timestampUs;
  try {
    target->AudioRawCallback(&frame, kUserValue);
  } catch (...) {
    RtspLog("AudioRawCallback threw");
  }
}

// The document is a view with no promise of a terminating zero, so the host has to go by
// info.length.
void RtspClient::OnMetadataDocument(std::string_view document) {
  if (!metadataEnabled_.load()) return;
  CallbackPass pass(gate_);
  CVistrelObjectCallback* target = callback_.load();
  if (!pass || target == nullptr) return;
  RtpDataInfo info{};
  info.data = reinterpret_cast<const uint8_t*>(document.data());
  info.length = static_cast<uint32_t>(document.size());
  try {
    target->Extend(RTSP_EXTEND_METADATA, &info, kUserValue);
  } catch (...) {
    RtspLog("metadata callback threw");
  }
}

}  // namespace rtspclient
