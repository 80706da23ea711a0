/*
 * Starts, stops and decodes one camera stream through the RTSP client, and reads or sets the codec
 * of the camera's first encoder configuration. GetStream and GetRawData both reach SetStreamState
 * through ChangeStreamState; a start there picks a URI with ProfileSelector, sends the client its
 * options and then calls RTSP_Start. Two marks follow the stream: started_ in this object, which
 * decides between starting and decoding, and metadataGate in the shared record, which tells the
 * stop path and the destructor that a stream is running. The codec extra value is kept here, so it
 * reaches a running client at once and a later start as an argument.
 */
#include "video/IPCamVideo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/IPCamCallback.h"
#include "core/ModelList.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/CommandIds.h"
#include "core/host/IRTSPClient.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "video/RTSP_Loader.h"

namespace {

// SetCodecExtraInfo gives up on a busy mutex after this long and answers true without sending.
constexpr auto kCodecExtraLockWait = std::chrono::milliseconds(100);
// RTSP_Start's mode argument.
constexpr int kStartMode = 1;
// Host codec codes of Get/SetVideoType.
constexpr int32_t kHostCodecH264 = 4;
constexpr int32_t kHostCodecMpeg4 = 2;
// Model names of the settings lists are read with this buffer.
constexpr uint32_t kModelNameSize = 64;
// Stream time-out when the connect record gives none, in seconds.
constexpr int kDefaultStreamTimeoutSeconds = 15;

// Control takes its argument as a mutable pointer, so SendBrandOptions casts the const away; this
// one byte serves all the brand flags.
const uint8_t kFlagOn = 1;

std::string Host(const ONVIF_DEVICE_INDEX& record) {
  return FixedFieldText(record.connectInfo.host, sizeof record.connectInfo.host);
}

}  // namespace

// Both a token and an index may be noted here. Select looks at the token first, and the index
// counts only when the record has no token.
ProfileSelector::ProfileSelector(ONVIF_DEVICE_INDEX& record, bool useMedia2) : record_(record), useMedia2_(useMedia2) {
  if (!record.profileToken.empty()) {
    byToken_ = true;
    token_ = record.profileToken;
  }
  if (record.connectInfo.stream.profileIndex >= 0) {
    byIndex_ = true;
    index_ = record.connectInfo.stream.profileIndex;
  }
}

template <typename Profile>
const Profile* ProfileSelector::Select(const std::vector<Profile>& list) const {
  if (list.empty()) return nullptr;
  if (byToken_) {
    for (const auto& profile : list) {
      if (EqualsNoCase(profile.token, token_)) return &profile;
    }
    // A token that matches nothing does not fall back to the index or the first profile, so a
    // wrong token cannot stream another profile unnoticed.
    return nullptr;
  }
  // With three profiles, index 1 gives the second one and index 5 the first. Without an index the
  // first is taken.
  const size_t at = byIndex_ ? static_cast<size_t>(index_) : 0;
  return at < list.size() ? &list[at] : &list.front();  // past the end streams the first profile
}

std::string ProfileSelector::GetSelectedProfileUri() {
  auto& ctx = record_.context;
  std::string uri;
  bool selected = false;
  if (useMedia2_) {
    // The URIs are requested before Select, because the selected profile's streamUri is read
    // straight afterwards. The call's result is not tested: a URI already held in the context
    // still serves.
    onvif::tr2_GetStreamUris(ctx, "RtspUnicast");
    if (const auto* profile = Select(ctx.media2Profiles)) {
      uri = profile->streamUri;
      selected = true;
    }
  } else {
    onvif::GetStreamUris(ctx, onvif::kTransportRtspTcp);
    if (const auto* profile = Select(ctx.profiles)) {
      uri = profile->streamUri;
      selected = true;
    }
  }
  // A token that names no profile selects nothing at all.
  if (byToken_ && !selected) return {};
  // A selected profile without a URI, or an empty list when no token is set, falls through to the
  // first media2 profile that has one. This search also runs when media1 was asked for.
  if (!uri.empty()) return uri;
  for (const auto& profile : ctx.media2Profiles) {
    if (!profile.streamUri.empty()) return profile.streamUri;
  }
  return {};
}

IPCamVideo::IPCamVideo(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

// The video object owns the camera's RTSP client: it stops a running stream, frees the client
// and balances the loader's load.
IPCamVideo::~IPCamVideo() {
  // Without a client there is no stream to stop and no load to balance.
  if (client_ == nullptr) return;
  // The gate is nonzero after a successful start and cleared by a stop, so a stream that was
  // already stopped is not stopped twice.
  if (record_ != nullptr && record_->metadataGate.load() != 0) {
    const bool stopped = client_->RTSP_Stop();
    platform::DebugPrintf(stopped ? "[ONVIF_64] Stream stop sucess in destructor, index=%d, uri=%s\n"
                                  : "[ONVIF_64] Stream stop failed in destructor, index=%d, uri=%s\n",
                          record_->index.load(), record_->profileToken.c_str());
    record_->metadataGate = 0;
  }
  IRTSP_Loader& loader = GetRTSPLoader();
  // The order matters: the stream is stopped first, then the client goes back to the loader, and
  // only then is the loader's load given up.
  loader.ReleaseClient(client_);
  loader.Unload();
}

bool IPCamVideo::IsTwoWayUdpModel(const std::string& model) {
  return IsListedModel({"2WAY_UDP", true}, model);
}

// Answers 1 for metadata switched off, 0 for not switched off, and -1 when the file cannot be read
// or the value is some other text. The brand in upper case names the section, and a missing key
// reads as "0".
int IPCamVideo::MetadataDisableValue(const std::string& brandTag) {
  const std::string file = platform::JoinPath(platform::GetHostProgramDirectory(), "ONVIF_METADATA.ini");
  if (!std::ifstream(file).good()) return -1;
  char value[kModelNameSize] = {};
  platform::GetPrivateProfileString(ToUpper(brandTag).c_str(), "Disable", "0", value, sizeof value, file.c_str());
  if (std::strcmp(value, "1") == 0) return 1;
  if (std::strcmp(value, "0") == 0) return 0;
  return -1;
}

void IPCamVideo::ApplyMetadataSetting() {
  const std::string& tag = record_->BrandTag();
  int32_t off = RTSP_METADATA_OFF;
  int32_t on = RTSP_METADATA_ON;
  // This brand gets an off ahead of the regular setting, which follows in the next call either
  // way.
  if (ToLower(tag).find("avigilon") != std::string::npos) client_->Control(RTSP_CTRL_METADATA, &off);
  // Only an explicit 1 switches metadata off. Both 0 and -1 switch it on, so a host without the
  // settings file gets metadata.
  client_->Control(RTSP_CTRL_METADATA, MetadataDisableValue(tag) == 1 ? &off : &on);
}

void IPCamVideo::SendBrandOptions() {
  const std::string& tag = record_->BrandTag();
  const std::string lowerTag = ToLower(tag);
  const std::string& model = record_->context.deviceInfo.model;
  void* flag = const_cast<uint8_t*>(&kFlagOn);
  auto seiLog = [&] { platform::DebugPrintf("[ONVIF_64] SET_ENABLE_SEI: %s\n", Host(*record_).c_str()); };
  // The cast to the base class comes before the conversion to a void pointer, because the receiver
  // can only cast back to the exact type that went in; a derived pointer may have a different
  // address.
  auto setCallback = [&] { client_->Control(RTSP_CTRL_SET_CALLBACK, static_cast<CVistrelObjectCallback*>(relay_)); };
  // The first matching branch wins, so the order of the tests counts. This brand gets the SEI flag
  // alone and no callback, while the branches below all set the callback.
  if (EqualsNoCase(tag, "uniview")) {
    client_->Control(SET_ENABLE_SEI, flag);
  } else if (EqualsNoCase(tag, "tarnovale_2")) {
    // A model with "FE" in its name gets an extra mode. Otherwise the third character from the end
    // decides: in "IPC-825" it is "8", so SEI is switched on. The length test keeps that index
    // inside the text.
    if (model.find("FE") != std::string::npos) {
      client_->Control(SET_ENABLE_SEI, flag);
      client_->Control(RTSP_CTRL_MODE_19, flag);
      seiLog();
    } else if (model.size() > 4 && model[model.size() - 3] == '8') {
      client_->Control(SET_ENABLE_SEI, flag);
      seiLog();
    }
    client_->Control(RTSP_CTRL_MODE_10, flag);
    setCallback();
  } else if (lowerTag.find("milesight") != std::string::npos || EqualsNoCase(tag, "tarnovale_7")) {
    client_->Control(SET_ENABLE_SEI, flag);
    seiLog();
    client_->Control(RTSP_CTRL_MODE_15, flag);
    setCallback();
  } else if (lowerTag.find("tarnovale_9") != std::string::npos) {
    client_->Control(RTSP_CTRL_MODE_18, flag);
    setCallback();
  } else {
    setCallback();
  }
}

bool IPCamVideo::StreamEndedByCamera() {
  int32_t ended = 0;
  // A client that does not answer the question counts as still running, so a start is then refused
  // rather than doubled.
  return client_->Control(RTSP_CTRL_SESSION_ENDED, &ended) && ended != 0;
}

bool IPCamVideo::SetStreamState(bool useMedia2, bool start) {
  if (!start) {
    // A stop without a client counts as done, since nothing can be running.
    if (client_ == nullptr) {
      platform::OutputDebugString("[ONVIF_64] Stream stop: RTSP is NULL.\n");
      return true;
    }
    // The client is told to stop only when a start succeeded and the record has an index; in other
    // cases the stop request has nothing to do and still answers true.
    if (record_->metadataGate.load() == 1 && record_->index.load() != -1) {
      if (client_->RTSP_Stop()) {
        platform::DebugPrintf("[ONVIF_64] Stream stop sucess, index=%d, uri=%s\n", record_->index.load(),
                              record_->profileToken.c_str());
        started_ = false;
        record_->metadataGate = 0;
      } else {
        platform::DebugPrintf("[ONVIF_64] Stream stop failed, index=%d, uri=%s\n", record_->index.load(),
                              record_->profileToken.c_str());
      }
    }
    return true;
  }

  if (started_) {
    // A second start is refused while the stream runs, because it would start the same client
    // again over its own session.
    if (!StreamEndedByCamera()) {
      platform::OutputDebugString("[ONVIF_64] GetStream Start twice\n");
      return false;
    }
    // The camera ended the last stream and the client stopped it: this start is a new one.
    platform::DebugPrintf("[ONVIF_64] Stream ended by the camera, starting again, index=%d, uri=%s\n",
                          record_->index.load(), record_->profileToken.c_str());
    // Both marks are cleared before the new attempt. If that attempt fails further down, the
    // object correctly counts as not started.
    started_ = false;
    record_->metadataGate = 0;
  }
  const std::string uri = ProfileSelector(*record_, useMedia2).GetSelectedProfileUri();
  // Leaving here sends no options to the client, so a failed lookup does not half configure it.
  if (uri.empty()) return false;

  // The interfaces are requested before the hardware address text is parsed, and the address must
  // reach the client before RTSP_Start, as must the options that follow.
  OnvifGetNetworkInterfaces(*record_);
  uint8_t mac[6] = {};
  ParseMacAddress(mac, record_->hardwareAddressTexts[0]);
  client_->Control(RTSP_CTRL_SET_MAC, mac);
  if (IsTwoWayUdpModel(record_->context.deviceInfo.model)) {
    int32_t one = 1;
    client_->Control(RTSP_CTRL_TWO_WAY_UDP, &one);
  }
  // A separate mark says whether a value was given, so a strict mode value of 0 can be sent as
  // well.
  if (record_->strictModeSet != 0) {
    int32_t value = record_->strictModeValue;
    client_->Control(SET_RTSP_STRICT_MODE, &value);
    platform::DebugPrintf("[ONVIF_64] SET_RTSP_STRICT_MODE: %s\n", Host(*record_).c_str());
  }
  SendBrandOptions();

  const auto& ctx = record_->context;
  platform::DebugPrintf("[ONVIF_64] RTSP_Start: %s in port %d\n", RedactUserInfo(uri).c_str(),
                        record_->connectInfo.onvifPort);
  // A time-out of 0 in the connect record means none was given and becomes 15 seconds; any other
  // value is passed on as it is.
  const int timeout =
      record_->connectInfo.timeoutSeconds != 0 ? record_->connectInfo.timeoutSeconds : kDefaultStreamTimeoutSeconds;
  // The stored codec extra value goes along, so a value set before the stream existed takes effect
  // with the start.
  const bool ok = client_->RTSP_Start(uri.c_str(), ctx.userName.c_str(), ctx.password.c_str(), kStartMode,
                                      codecExtra_.load(), false, relay_, timeout);
  // A failed start also writes the gate, so neither a later stop nor the destructor tries to stop
  // a stream that did not come up.
  record_->metadataGate = ok ? 1 : 0;
  return ok;
}

bool IPCamVideo::GetStream(bool enable, int32_t, int64_t) {
  if (record_ == nullptr) {
    platform::DebugPrintf("[ONVIF_64] GetStream failed : %s\n", "unknown device");
    return false;
  }
  platform::DebugPrintf("[ONVIF_64] Stream GetStream ip=%s:%d Enable(%d) index=%d token=%s\n", Host(*record_).c_str(),
                        record_->connectInfo.onvifPort, enable ? 1 : 0, record_->index.load(),
                        record_->profileToken.c_str());
  if (client_ == nullptr) {
    platform::DebugPrintf("[ONVIF_64] GetStream failed : %s\n", "RTSP failed");
    return false;
  }
  // The metadata setting goes to the client ahead of the start, and the services are refreshed
  // before the stream URIs are requested. A stop passes through both steps too.
  ApplyMetadataSetting();
  onvif::GetServices(record_->context);
  return ChangeStreamState(enable);
}

bool IPCamVideo::ChangeStreamState(bool start) {
  const bool ok = SetStreamState(record_->media2InUse != 0, start);
  // A refused request leaves started_ as SetStreamState left it: still true after a refused second
  // start, false when a restart after the camera's end failed.
  if (ok) started_ = start;
  return ok;
}

bool IPCamVideo::GetRawData(bool start, int32_t, int64_t) {
  if (record_ == nullptr || client_ == nullptr) return false;
  lastRawDataArgument_ = start;
  // A start on a running stream only asks the client to decode. A start without a stream, and any
  // stop, go on below, where the relay is reset before the stream state changes.
  if (started_ && start) {
    platform::OutputDebugString("[ONVIF_64] RTSP_Decode\n");
    return client_->RTSP_Decode();
  }
  relay_->Extend(EXTEND_STREAM_RESET, nullptr, 0);
  platform::DebugPrintf("[ONVIF_64] GetRawData: Stream stop %s:%d bStart=%d, index=%d, %s\n", Host(*record_).c_str(),
                        record_->connectInfo.onvifPort, start ? 1 : 0, record_->index.load(),
                        record_->profileToken.c_str());
  // A stream this call starts is as started as one of GetStream: the next calls decode it.
  return ChangeStreamState(start);
}

bool IPCamVideo::GetVideoType(int32_t* codec, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] GetVideoType\n");
  if (record_ == nullptr) return false;
  auto& ctx = record_->context;
  // The result is not tested, only the list: configurations held from an earlier call still give
  // an answer when this request fails.
  onvif::GetVideoEncoderConfigurations(ctx);
  if (ctx.videoEncoderConfigs.empty()) return false;
  const auto encoding = ctx.videoEncoderConfigs.front().encoding;
  // H264 gives 4 and MPEG4 gives 2; JPEG, H265 and unknown encodings have no code here and give 0.
  const int32_t value = encoding == onvif::VideoEncoding::H264    ? kHostCodecH264
                        : encoding == onvif::VideoEncoding::Mpeg4 ? kHostCodecMpeg4
                                                                  : 0;
  if (codec != nullptr) *codec = value;
  return true;
}

bool IPCamVideo::SetVideoType(int32_t codec, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] SetVideoType\n");
  if (record_ == nullptr) return false;
  auto& ctx = record_->context;
  // A write needs a fresh list, so a failed request ends the call here, whereas GetVideoType
  // accepts a list already held.
  if (!onvif::GetVideoEncoderConfigurations(ctx) || ctx.videoEncoderConfigs.empty()) return false;
  onvif::SetVideoEncoderConfigurationRequest request;
  // The whole first configuration is copied and only its encoding is changed, so size, rates and
  // quality go back as the camera reported them.
  request.config = ctx.videoEncoderConfigs.front();
  if (codec == kHostCodecH264) {
    request.config.encoding = onvif::VideoEncoding::H264;
    request.config.encodingText = "H264";
  } else if (codec == kHostCodecMpeg4) {
    request.config.encoding = onvif::VideoEncoding::Mpeg4;
    request.config.encodingText = "MPEG4";
  } else {
    // Any other code is turned down before anything is sent to the camera.
    return false;
  }
  // Asks the camera to keep the setting across a restart.
  request.forcePersistence = true;
  return onvif::SetVideoEncoderConfiguration(ctx, request);
}

bool IPCamVideo::SetVideoResolution(int64_t, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] SetVideoResolution\n");
  if (record_ == nullptr) return false;
  onvif::GetVideoEncoderConfigurations(record_->context);
  return true;
}

bool IPCamVideo::GetVideoResolution(int32_t* resolution, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] GetVideoResolution\n");
  if (record_ == nullptr) return false;
  onvif::GetVideoEncoderConfigurations(record_->context);
  if (resolution != nullptr) *resolution = 0;
  return true;
}

bool IPCamVideo::GetVideoStreamSetting(void*, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] GetVideoStreamSetting\n");
  return false;
}

bool IPCamVideo::SetVideoStreamSetting(void*, int32_t, int64_t) {
  platform::OutputDebugString("[ONVIF_64] SetVideoStreamSetting\n");
  return true;
}

bool IPCamVideo::ReGetKeyFrame(int64_t, int32_t) {
  platform::OutputDebugString("[ONVIF_64] ReGetKeyFrame\n");
  if (record_ == nullptr) return false;
  auto& ctx = record_->context;
  if (record_->media2InUse) {
    // The profiles are fetched only when none are held yet, so repeated key frame requests do not
    // load the list each time.
    if (ctx.media2Profiles.empty()) onvif::tr2_GetProfiles(ctx);
    return OnvifSetSynchronizationPoint2(*record_);
  }
  return OnvifSetSynchronizationPoint(*record_);
}

bool IPCamVideo::SetCodecExtraInfo(int64_t, int32_t skip, int64_t value) {
  // A nonzero skip answers true and stores nothing.
  if (skip != 0) return true;
  // The value is stored before the lock is tried, so it is not lost when the mutex stays busy: the
  // next start passes it to the client.
  codecExtra_ = static_cast<int32_t>(value);
  std::unique_lock lock(codecExtraMutex_, std::defer_lock);
  if (!lock.try_lock_for(kCodecExtraLockWait)) return true;
  if (client_ != nullptr && record_ != nullptr) {
    platform::DebugPrintf("[ONVIF_64] IPCamConnection: SetCodecExtraInfo in %s:%d %s\n", Host(*record_).c_str(),
                          record_->connectInfo.onvifPort, record_->profileToken.c_str());
    // The stored value is read again under the lock, so a call that had to wait sends the newest
    // value, which may be that of a later call.
    int32_t extra = codecExtra_.load();
    client_->Control(RTSP_CTRL_CODEC_EXTRA_INFO, &extra);
    platform::OutputDebugString((extra & RTSP_CODEC_EXTRA_YUY2) != 0 ? "[ONVIF_64] SetCodecExtraInfo: Decode YUY2\n"
                                                                     : "[ONVIF_64] SetCodecExtraInfo: Decode RGB\n");
  }
  return true;
}

bool IPCamVideo::GetCodecExtraInfo(int64_t, int32_t skip, int32_t* value) {
  platform::OutputDebugString("[ONVIF_64] GetCodecExtraInfo\n");
  // The output is left untouched when skip is nonzero, although the answer is still true, so the
  // caller should set it beforehand.
  if (skip == 0 && value != nullptr) *value = codecExtra_.load();
  return true;
}
