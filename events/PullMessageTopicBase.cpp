/*
 * Supplies the default handling of topics whose events travel in a TopicEventPacket. Parse fills
 * the working fields from the first Source and Data items, the derived class sets type_, and
 * Notify builds packet_ and hands the relay a record that points to it. As these fields are
 * members, a handling must finish before the next one on the same object starts, which
 * ITopic::Handle ensures with its mutex.
 */
#include "events/PullMessageTopicBase.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/host/HostCallbacks.h"
#include "events/EventTime.h"
#include "events/PullMessageRequest.h"

namespace {

constexpr uint32_t kTopicPacketLength = sizeof(TopicEventPacket);
constexpr uint32_t kPacketHeadBytes = 16;  // magic, length, type and one word precede the counted part

// Source tokens that name a video source, each a prefix followed by the source's number (from 1).
constexpr std::array<const char*, 4> kChannelTokenPrefixes = {"video_source", "video_source_config",
                                                              "videosourcetoken_", "videoanalyticstoken_"};

// Whether needle (lower case) occurs in text regardless of the case of text's letters; no copy.
bool ContainsNoCase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < needle.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

// The whole text is prefix followed by one or more decimal digits that fit a 32-bit integer.
bool MatchPrefixNumber(const std::string& text, const char* prefix, int64_t& number) {
  const size_t prefixLength = std::strlen(prefix);
  if (text.size() <= prefixLength || text.compare(0, prefixLength, prefix) != 0) return false;
  int64_t n = 0;
  for (size_t i = prefixLength; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    // Checked after every digit, so n stays far below the 64-bit limit however long the text is.
    if (n > INT32_MAX) return false;
  }
  number = n;
  return true;
}

}  // namespace

bool PullMessageTopicBase::Parse(PullMessageRequest* request) {
  time_ = {};
  channel_ = GetChannel(*request);
  return request->message != nullptr && ParseState(*request->message);
}

bool PullMessageTopicBase::ParseState(const onvif::NotificationMessage& message) {
  state_ = 0;
  value_ = 0;
  // A message without data still parses, with state and value 0, so Handle goes on to Notify.
  if ((message.flags & onvif::kMsgHasData) == 0 || message.data.simple.empty()) return true;
  const std::string& text = message.data.simple.front().value;
  // The state is 1 unless the text has "false" in any letter case or the character 0: "true" gives
  // 1, "FALSE" and "0" give 0.
  state_ = !ContainsNoCase(text, "false") && text.find('0') == std::string::npos ? 1 : 0;
  if (!text.empty()) {
    constexpr int kDecimal = 10;
    // Text with no leading number, such as "true", gives 0.
    const long number = std::strtol(text.c_str(), nullptr, kDecimal);
    value_ = static_cast<int32_t>(number);
  }
  return true;
}

int32_t PullMessageTopicBase::ChannelOfSourceToken(const std::string& token) {
  for (const char* prefix : kChannelTokenPrefixes) {
    int64_t number = 0;
    // video_source3 gives 2. video_source_config3 fails the first prefix at the underscore and
    // matches the second, also giving 2.
    if (MatchPrefixNumber(token, prefix, number)) return static_cast<int32_t>(number - 1);
  }
  return 0;
}

int32_t PullMessageTopicBase::GetChannel(const PullMessageRequest& request) {
  if (request.message == nullptr || request.message->source.simple.empty()) return 0;
  return ChannelOfSourceToken(request.message->source.simple.front().value);
}

void PullMessageTopicBase::BuildPacket(TopicEventPacket& packet, const PullMessageRequest& request, int32_t type) {
  packet = {};
  std::memcpy(packet.magic, kEventPacketMagic, sizeof packet.magic);
  packet.totalLength = kTopicPacketLength;
  packet.eventType = EVENT_TYPE_VA_PAYLOAD;
  packet.subtype = static_cast<uint32_t>(type);
  packet.lengthAfterHeader = kTopicPacketLength - kPacketHeadBytes;
  // Going through uint32_t keeps the low 32 bits positive: a stored -2147483648 becomes
  // 2147483648, not a time before 1970.
  time_ = MessageTimeToSystemTime(static_cast<std::time_t>(static_cast<uint32_t>(request.currentTime)));
  packet.time = PacketTimeOf(time_);
  packet.state = static_cast<uint32_t>(state_);
  packet.value = value_;
}

void PullMessageTopicBase::BuildCallbackInfo(int32_t type, int32_t channel, tagVR_STA_CALLBACK_INFO& info) {
  info.eventType = type;
  info.cameraNumber = static_cast<uint32_t>(channel);
  info.data = &packet_;
  info.dataLength = kTopicPacketLength;
  info.time = time_;
}

bool PullMessageTopicBase::Notify(PullMessageRequest* request) {
  // Must come before BuildCallbackInfo, which copies the time_ set here.
  BuildPacket(packet_, *request, type_);
  tagVR_STA_CALLBACK_INFO info{};
  BuildCallbackInfo(type_, GetChannel(*request), info);
  if (request->relay != nullptr) request->relay->EventCallback(&info, 0);
  return true;
}
