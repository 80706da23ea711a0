#include "core/IPCamCallback.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include <pugixml.hpp>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/host/CommandIds.h"
#include "core/host/IRTSPClient.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

namespace {

// A take-away of the host callback waits this long for calls already forwarded.
constexpr auto kTakeAwayWait = std::chrono::seconds(2);
// Spare room allocated beyond a payload packet so that slightly larger ones reuse the buffer.
constexpr uint32_t kPayloadSpare = 256;

// Subtypes of analytics payload packets.
constexpr uint32_t kSubtypeUniviewVA = 500;
constexpr uint32_t kSubtypeMilesightVA = 501;
constexpr uint32_t kSubtypeBoschMetadata = 502;
constexpr uint32_t kSubtypeMetadata = 504;
constexpr uint32_t kSubtypeUniviewVAOem9 = 505;

constexpr const char* kCallbackNull = "IPCamCallback CallbackCtrl is NULL\n";

// Element and attribute names of metadata documents are compared without regard to case, as
// cameras spell them differently.
bool NameIs(const char* name, std::string_view wanted) { return EqualsNoCase(name, wanted); }

// When nothing matches, the result is an empty attribute whose value() is "", so callers can
// compare the value without a null check.
pugi::xml_attribute AttributeNoCase(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (NameIs(attribute.name(), name)) return attribute;
  }
  return {};
}

// The ismotion item that says true: the only item that makes a motion event.
bool IsMotionItem(const pugi::xml_node& node) {
  // Only the exact value "true" counts, in either case; an item with the value "1" or "false" is
  // passed over and the search goes on.
  return node.type() == pugi::node_element && NameIs(node.name(), "tt:SimpleItem") &&
         EqualsNoCase(AttributeNoCase(node, "Name").value(), "IsMotion") &&
         EqualsNoCase(AttributeNoCase(node, "Value").value(), "true");
}

}  // namespace

// The outputs are written only on success. A text such as "2024-05-01T08:30:00Z" sets both the
// seconds and the calendar fields.
bool ParseUtcTime(const std::string& text, uint32_t& seconds, HostSystemTime& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  // Seven conversions are three date numbers, the separator and three time numbers. The final Z
  // comes after the last conversion and does not change the count, so "08:30:00.250Z" also passes
  // and its fraction is dropped.
  if (std::sscanf(text.c_str(), "%d-%d-%d%1c%d:%d:%dZ", &year, &month, &day, &separator, &hour, &minute, &second) !=
          7 ||
      (separator != 'T' && separator != 't')) {
    return false;
  }
  std::tm broken{};
  // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_sec = second;
  // timegm reads the fields as UTC; mktime would apply the time zone of this machine.
  const time_t value = timegm(&broken);
  // Times before 1970 are refused because the result is unsigned. The same test catches the -1
  // that timegm returns on failure.
  if (value < 0) return false;
  seconds = static_cast<uint32_t>(value);
  time = {static_cast<uint16_t>(year),
          static_cast<uint16_t>(month),
          0,
          static_cast<uint16_t>(day),
          static_cast<uint16_t>(hour),
          static_cast<uint16_t>(minute),
          static_cast<uint16_t>(second),
          0};
  return true;
}

bool ParseRtspMotionMetadata(std::string_view text, RtspMotion& out) {
  // A document cut short still yields the nodes read before the cut, so the parse result is not
  // checked: the items found decide.
  pugi::xml_document document;
  document.load_buffer(text.data(), text.size(), pugi::parse_default);
  // Without a true motion item there is nothing to report, so out is left untouched and the time
  // is not looked up.
  if (!document.find_node(IsMotionItem)) return false;
  out.motion = 1;
  const pugi::xml_node message =
      document.find_node([](const pugi::xml_node& node) { return NameIs(node.name(), "tt:Message"); });
  // Motion without a message time is no event. By now out.motion is already 1, so callers must go
  // by the return value and not by the field.
  if (!message) return false;
  const std::string utc = AttributeNoCase(message, "UtcTime").value();
  if (utc.empty()) return false;
  return ParseUtcTime(utc, out.utcSeconds, out.utc);
}

IPCamCallback::HostCall::HostCall(IPCamCallback& relay) : relay_(relay) {
  // The count goes up before the pointer is read. In the other order a take-away could find a
  // count of zero while this call already holds the old pointer.
  relay_.callsInFlight_.fetch_add(1, std::memory_order_acq_rel);
  callback_ = relay_.host_.load(std::memory_order_acquire);
}

IPCamCallback::HostCall::~HostCall() {
  // Only the call that brings the count to zero wakes the waiter. Taking the mutex first keeps the
  // notification from falling between the waiter's check of the count and its sleep, where it
  // would be lost.
  if (relay_.callsInFlight_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::lock_guard lock(relay_.takeAwayMutex_);
    relay_.callsDone_.notify_all();
  }
}

IPCamCallback::IPCamCallback(IRTSPClient* client, ONVIF_DEVICE_INDEX* record) : record_(record), client_(client) {}

// Goes through the same take-away as a removal by the host, so destruction can block for up to
// kTakeAwayWait while forwarded calls finish.
IPCamCallback::~IPCamCallback() { SetHostCallback(nullptr); }

// Setting a new object returns at once, and calls already running finish on the old one. Only
// removal with null waits.
void IPCamCallback::SetHostCallback(CVistrelObjectCallback* callback) {
  host_.store(callback, std::memory_order_release);
  if (callback != nullptr) return;
  // Calls that picked up the old callback finish before the take-away returns, so nothing
  // reaches the host after it. A call made from inside the host callback cannot be waited for.
  std::unique_lock lock(takeAwayMutex_);
  // The wait is bounded because a removal from inside a host callback waits for its own caller,
  // whose count cannot drop until this returns. In that case the full time passes and the message
  // is written.
  if (!callsDone_.wait_for(lock, kTakeAwayWait, [this] { return callsInFlight_.load() == 0; })) {
    platform::OutputDebugString("[ONVIF_64] IPCamCallback: calls still in flight after the callback was removed\n");
  }
}

void IPCamCallback::CameraInfoCallback(void* record, int64_t user) {
  HostCall host(*this);
  if (host) host->CameraInfoCallback(record, user);
}

void IPCamCallback::AccessPermissionCallback(void* record, int64_t user) {
  HostCall host(*this);
  if (host) host->AccessPermissionCallback(record, user);
}

void IPCamCallback::AudioRawCallback(AudioFrameInfo* frame, int64_t user) {
  HostCall host(*this);
  if (host) host->AudioRawCallback(frame, user);
}

void IPCamCallback::AudioStreamCallback(void* record, int64_t user) {
  HostCall host(*this);
  if (host) host->AudioStreamCallback(record, user);
}

void IPCamCallback::GetAudioInfoCallback(void* info, int64_t user) {
  HostCall host(*this);
  if (host) host->GetAudioInfoCallback(info, user);
}

void IPCamCallback::VideoBmpCallback(void* picture, int64_t user) {
  // The number is stamped into the caller's structure before the host is looked up, so it is
  // written even when no host is set.
  if (picture != nullptr) static_cast<VideoPictureInfo*>(picture)->cameraNumber = record_->CameraNumber();
  HostCall host(*this);
  if (host) host->VideoBmpCallback(picture, user);
}

void IPCamCallback::GetVideoInfoCallback(void* info, int64_t user) {
  if (info != nullptr) static_cast<VideoInfoHead*>(info)->cameraNumber = record_->CameraNumber();
  HostCall host(*this);
  if (host) host->GetVideoInfoCallback(info, user);
}

void IPCamCallback::EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t user) {
  if (event != nullptr) event->cameraNumber = record_->CameraNumber();
  HostCall host(*this);
  if (host) host->EventCallback(event, user);
}

void IPCamCallback::NoteLocalAddress() {
  uint32_t address = 0;
  // The client writes the local address of its connection into address; without a client, or when
  // the request fails, nothing is stored.
  if (client_ != nullptr && client_->Control(RTSP_CTRL_GET_LOCAL_IP, &address)) {
    const std::string folder = platform::GetModuleDirectory();
    if (!folder.empty()) {
      // The file lies one folder above the module. Each camera has its own key, its host text,
      // under INFO, with the local address as the value.
      const std::string file = platform::JoinPath(platform::ParentDirectory(folder), "ANR_INFO.ini");
      const std::string host(record_->connectInfo.host,
                             strnlen(record_->connectInfo.host, sizeof record_->connectInfo.host));
      platform::WritePrivateProfileString("INFO", host.c_str(), FormatIPv4(address).c_str(), file.c_str());
    }
    platform::OutputDebugString("[ONVIF_64] Successfully obtained the network card.\n");
  } else {
    platform::OutputDebugString("[ONVIF_64] Failed to get network card.\n");
  }
}

void IPCamCallback::RefreshMacBlock() {
  uint8_t* const macs[2] = {mac1_, mac2_};
  for (size_t i = 0; i < 2; ++i) {
    const char* text = record_->hardwareAddressTexts[i];
    // The first pass always parses, since macParsed_ is still false; otherwise two empty texts
    // would count as already handled. Later passes parse only a text that has changed.
    if (macParsed_ && std::strncmp(macTexts_[i], text, kHardwareAddressTextSize) == 0) continue;
    // A text that does not parse leaves the address of the last one that did.
    ParseMacAddress(macs[i], std::string_view(text, strnlen(text, kHardwareAddressTextSize)));
    // The text is remembered even when it did not parse, so a bad address costs one attempt and
    // not one for every frame.
    std::memcpy(macTexts_[i], text, kHardwareAddressTextSize);
  }
  macParsed_ = true;
}

void IPCamCallback::VideoRawCallback(VideoFrameInfo* frame, int64_t user) {
  try {
    HostCall host(*this);
    if (!host || frame == nullptr) {
      platform::OutputDebugString(kCallbackNull);
      return;
    }
    // exchange lets exactly one frame through until Extend receives EXTEND_STREAM_RESET and clears
    // the flag. A failed lookup is therefore not repeated on the next frame.
    if (!firstFrameSeen_.exchange(true)) NoteLocalAddress();
    RefreshMacBlock();
    // The block lives on this stack, so frame->mac is valid only during the host call. A host that
    // needs the addresses later must copy them.
    MacInfoBlock block{};
    std::memcpy(block.mac1, mac1_, sizeof mac1_);
    std::memcpy(block.mac2, mac2_, sizeof mac2_);
    frame->macAttached = 1;
    frame->mac = &block;
    frame->cameraNumber = record_->CameraNumber();
    host->VideoRawCallback(frame, user);
    frame->mac = nullptr;
  } catch (const std::exception&) {
    platform::OutputDebugString("[ONVIF_64] VideoRawCallback catch error\n");
  }
}

void IPCamCallback::SetCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const void* data, uint32_t length, int32_t type,
                                    const HostSystemTime& time, uint32_t cameraNumber) {
  info = {};
  info.cameraNumber = cameraNumber;
  info.eventType = type;
  // Only the pointer is stored. The data must stay alive and unchanged until the host call that
  // receives the record has returned.
  info.data = data;
  info.dataLength = length;
  info.time = time;
}

void IPCamCallback::SetMotionCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const MotionEventData& data,
                                          const HostSystemTime& time, uint32_t cameraNumber) {
  SetCallbackInfo(info, &data, sizeof data, EVENT_TYPE_MOTION, time, cameraNumber);
}

// The search is for a part of the tag in upper case, so any tag that contains "bosch" in any
// spelling of case matches.
bool IPCamCallback::IsBoschDevice() const { return ToUpper(record_->BrandTag()).find("BOSCH") != std::string::npos; }

// Builds one packet, a VAPayloadHeader followed by the raw bytes, and sends it as an event. A null
// data pointer gives a packet with the header alone.
void IPCamCallback::SendVAPayload(const RtpDataInfo* data, uint32_t subtype) {
  const uint32_t payloadLength = data->data != nullptr ? data->length : 0;
  // Checked by subtraction because the sums below are 32-bit: a length near UINT32_MAX would wrap
  // to a small total and the copy would run past the buffer.
  if (payloadLength > UINT32_MAX - kVAPayloadHeaderSize - kPayloadSpare) {
    platform::DebugPrintf("[ONVIF_64] Create PayLoad Buffer Fail!! Length(%u)\n", payloadLength);
    return;
  }
  const uint32_t total = payloadLength + kVAPayloadHeaderSize;
  // Time of the packet: the RTP time when the client has one, else now.
  const platform::SystemTime time =
      data->rtpSeconds > 0
          ? platform::UtcSystemTime(data->rtpSeconds, static_cast<uint16_t>(data->rtpMicroseconds / 1000))
          : platform::UtcSystemTime(std::time(nullptr), static_cast<uint16_t>(platform::GetTickCount() % 1000));
  if (payloadCapacity_ < total) {
    // The old buffer is released before the new one is requested, so the two never exist together.
    // Its content is not needed, as each packet is written from the start.
    payload_.reset();
    payload_.reset(new (std::nothrow) uint8_t[total + kPayloadSpare]);
    if (!payload_) {
      platform::DebugPrintf("[ONVIF_64] Create PayLoad Buffer Fail!! Length(%u)\n", total);
      // With a capacity of 0 the next packet tries the allocation again instead of writing through
      // the null buffer.
      payloadCapacity_ = 0;
      return;
    }
    payloadCapacity_ = total;
  }
  uint8_t* packet = payload_.get();
  VAPayloadHeader header{};
  std::memcpy(header.magic, kEventPacketMagic, sizeof kEventPacketMagic);
  header.totalLength = total;
  header.eventType = EVENT_TYPE_VA_PAYLOAD;
  header.subtype = subtype;
  header.packetLength = total;
  header.time = PacketTimeOf(time);
  header.payloadLength = payloadLength;
  std::memcpy(packet, &header, sizeof header);
  if (payloadLength > 0) std::memcpy(packet + sizeof header, data->data, payloadLength);

  tagVR_STA_CALLBACK_INFO info;
  // The record points into the reused buffer, which the next packet overwrites, so its content
  // holds only until the host call returns.
  SetCallbackInfo(info, packet, total, EVENT_TYPE_VA_PAYLOAD, platform::GetLocalTime(), 0);
  HostCall host(*this);
  if (host) host->EventCallback(&info, 0);
}

void IPCamCallback::SendMetadataMotion(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) {
    platform::OutputDebugString("[RTSP_META] No valid event info to process.\n");
    return;
  }
  // The text ends at the first NUL or at length, whichever comes first, so the data needs no
  // terminator.
  const std::string_view text(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
  if (text.empty()) {
    platform::OutputDebugString("[RTSP_META] event_info is empty or invalid.\n");
    return;
  }
  RtspMotion motion;
  if (!ParseRtspMotionMetadata(text, motion)) return;
  const platform::SystemTime now = platform::GetLocalTime();
  const platform::TimeZoneInformation zone = platform::GetTimeZoneInformation();
  MotionEventData packet{};
  std::memcpy(packet.magic, kEventPacketMagic, sizeof kEventPacketMagic);
  packet.totalLength = sizeof packet;
  packet.eventType = EVENT_TYPE_MOTION;
  // The seconds come from the camera's message, while the milliseconds and the zone come from this
  // machine, since the parsed message time has no fraction.
  packet.utcSeconds = motion.utcSeconds;
  packet.milliseconds = now.milliseconds;
  packet.timeZoneMinutesWest = static_cast<int16_t>(zone.biasMinutes);
  packet.daylight = zone.daylightInForce ? 1 : 0;
  packet.motion = motion.motion;
  tagVR_STA_CALLBACK_INFO info;
  // The record refers to the local packet, which is enough because the host call below ends before
  // this function does.
  SetMotionCallbackInfo(info, packet, motion.utc, 0);
  HostCall host(*this);
  if (host) host->EventCallback(&info, 0);
  platform::OutputDebugString("[ONVIF_64] Motion RTP Triggered.\n");
}

void IPCamCallback::Extend(uint32_t code, void* data, int64_t user) {
  if (code == EXTEND_SET_HOST_CALLBACK) {
    SetHostCallback(static_cast<CVistrelObjectCallback*>(data));
    return;
  }
  if (code == EXTEND_STREAM_RESET) {
    firstFrameSeen_ = false;
    return;
  }
  if (record_->metadataGate.load() == 0) return;
  {
    HostCall host(*this);
    if (data == nullptr || !host) {
      platform::OutputDebugString(kCallbackNull);
      return;
    }
    host->Extend(code, data, user);
  }
  const auto* rtp = static_cast<const RtpDataInfo*>(data);
  switch (code) {
    case RTSP_EXTEND_UNIVIEW_VA:
      if (rtp->kind == VA_RESULT_UNIVIEW_RTP_PAYLOAD) {
        SendVAPayload(rtp,
                      EqualsNoCase(record_->BrandTag(), "tarnovale_9") ? kSubtypeUniviewVAOem9 : kSubtypeUniviewVA);
      } else {
        platform::OutputDebugString("[ONVIF_64] GetRTPData: Invalid U-brand VA RTP data\n");
      }
      break;
    case RTSP_EXTEND_FISHEYE_INFO: {
      // The host reads its own copy: the record's may be rewritten by the next one meanwhile.
      FishEyeInfo lens;
      std::memcpy(&lens, data, sizeof lens);
      record_->fishEye.Store(lens);
      tagVR_STA_CALLBACK_INFO info;
      SetCallbackInfo(info, &lens, sizeof lens, EVENT_TYPE_FISHEYE_INFO, platform::GetLocalTime(), 0);
      HostCall host(*this);
      if (host) host->EventCallback(&info, 0);
      return;
    }
    case RTSP_EXTEND_MILESIGHT_VA:
      if (rtp->kind == VA_RESULT_MILESIGHT_RTP_PAYLOAD) SendVAPayload(rtp, kSubtypeMilesightVA);
      break;
    default:
      if (IsBoschDevice()) {
        platform::DebugPrintf("[ONVIF_64] <BOSCH> Bosch MetaData EventCallback pCtrl(%p)\n",
                              static_cast<void*>(host_.load()));
        SendVAPayload(rtp, kSubtypeBoschMetadata);
      } else {
        SendVAPayload(rtp, kSubtypeMetadata);
      }
      break;
  }
  SendMetadataMotion(rtp->data, rtp->length);
}
