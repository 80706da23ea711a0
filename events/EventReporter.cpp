/*
 * Turns one PullMessages reply into a single contiguous packet, header first and JSON text behind
 * it, and hands it to the send function. The Append functions nest along the shape of the reply,
 * each adding its part to one growing string, while the Build functions give a part as a string of
 * its own. Report drives the whole path: it lays the packet out in buffer_, points an event record
 * at that memory and sends it. The next report reuses the buffer, so the bytes behind a sent
 * record last only until then.
 */
#include "events/EventReporter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/DeviceRecord.h"
#include "events/PullMessageRequest.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kPacketHeadBytes = 16;  // magic, length, type and one word precede the counted part
constexpr size_t kUnicodeEscapeChars = 7;  // "\u" + four hexadecimal digits + NUL
// Sized for the longest value, sign included; std::to_chars writes no NUL, so none is counted.
constexpr size_t kInt64DecimalChars = 20;  // "-9223372036854775808"

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  AppendEscapedJson(out, text);
  out += '"';
}

void AppendNumber(std::string& out, int64_t value) {
  char digits[kInt64DecimalChars];
  // Cannot run out of room, since the array holds the longest int64_t; result.ptr marks the end of
  // the digits.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The name goes out unescaped, so it must hold nothing that JSON would need escaped. The value is
// the number 1 or 0, not true or false.
void AppendFlag(std::string& out, const char* name, uint32_t flags, uint32_t bit) {
  out += '"';
  out += name;
  out += "\":";
  out += (flags & bit) != 0 ? '1' : '0';
}

// Cuts the text to size - 1 bytes so that the NUL always fits; size must be at least 1, or the
// subtraction wraps. Bytes after the NUL are left as they were, which is why callers start from a
// zeroed header.
void CopyField(char* field, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

// Copies whole runs of plain bytes instead of single ones. For a"b the quote ends the run: a is
// appended, then the escaped quote, and b becomes the start of the next run.
void AppendEscapedJson(std::string& out, const std::string& text) {
  const char* run = text.data();  // start of the bytes that pass unchanged
  const char* end = text.data() + text.size();
  for (const char* p = run; p < end; ++p) {
    // As a signed char, a byte of 128 or more would be negative, compare below the space and be
    // escaped as a control byte.
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= ' ' && byte != '"' && byte != '\\') continue;
    // The pending run must go out before the escape, or the output would lose its order.
    out.append(run, p);
    run = p + 1;
    switch (byte) {
      case 0: return;  // the texts end at their first NUL
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: {
        char escape[kUnicodeEscapeChars];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
      }
    }
  }
  // Flushes what follows the last escaped byte; for a text without escapes this is the whole copy.
  out.append(run, end);
}

std::string EscapeJsonString(const std::string& text) {
  std::string out;
  AppendEscapedJson(out, text);
  return out;
}

namespace {

// A JSON array of items, each written by write(out, item).
template <class Item, class Write>
void AppendArray(std::string& out, const std::vector<Item>& items, Write write) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    // The comma goes before each item but the first, so an empty list gives [] and no comma
    // trails.
    if (i > 0) out += ',';
    write(out, items[i]);
  }
  out += ']';
}

// The builders append to one text; the Build* functions below wrap them.
void AppendSimpleItems(std::string& out, const std::vector<onvif::SimpleItem>& items) {
  AppendArray(out, items, [](std::string& text, const onvif::SimpleItem& item) {
    text += "{\"Name\":";
    AppendQuoted(text, item.name);
    text += ",\"Value\":";
    AppendQuoted(text, item.value);
    text += '}';
  });
}

void AppendElementItems(std::string& out, const std::vector<onvif::ElementItem>& items) {
  AppendArray(out, items, [](std::string& text, const onvif::ElementItem& item) {
    text += "{\"Name\":";
    AppendQuoted(text, item.name);
    text += ",\"Any\":";
    // An item without XML is reported as JSON null, not as an empty string.
    if (item.xml.empty()) {
      text += "null";
    } else {
      AppendQuoted(text, item.xml);
    }
    text += '}';
  });
}

void AppendItemList(std::string& out, const onvif::ItemList& items) {
  out += "{\"SimpleItems\":";
  AppendSimpleItems(out, items.simple);
  out += ",\"ElementItems\":";
  AppendElementItems(out, items.elements);
  out += '}';
}

void AppendMessage(std::string& out, const onvif::NotificationMessage& message) {
  out += "{\"UtcTime\":";
  AppendNumber(out, static_cast<int64_t>(message.utcTime));
  out += ",\"Flags\":{";
  AppendFlag(out, "PropertyOperationFlag", message.flags, onvif::kMsgHasPropertyOperation);
  out += ',';
  AppendFlag(out, "SourceFlag", message.flags, onvif::kMsgHasSource);
  out += ',';
  AppendFlag(out, "KeyFlag", message.flags, onvif::kMsgHasKey);
  out += ',';
  AppendFlag(out, "DataFlag", message.flags, onvif::kMsgHasData);
  // Source, Key and Data are written whatever the flags say; without items they appear as objects
  // with two empty arrays, so the members stay the same for every message.
  out += "},\"Source\":";
  AppendItemList(out, message.source);
  out += ",\"Key\":";
  AppendItemList(out, message.key);
  out += ",\"Data\":";
  AppendItemList(out, message.data);
  out += ",\"PropertyOperation\":";
  AppendNumber(out, onvif::PropertyOperationNumber(message.propertyOperation));
  out += '}';
}

void AppendNotificationMessage(std::string& out, const onvif::NotificationMessage& message) {
  out += "{\"ConsumerAddress\":";
  AppendQuoted(out, message.subscriptionReference);
  out += ",\"ProducterAddress\":";
  AppendQuoted(out, message.producerReference);
  out += ",\"Dialect\":";
  AppendQuoted(out, message.topicDialect);
  out += ",\"Topic\":";
  AppendQuoted(out, message.topic);
  out += ",\"Message\":";
  AppendMessage(out, message);
  out += '}';
}

void AppendNotifyMessages(std::string& out, const std::vector<onvif::NotificationMessage>& messages) {
  AppendArray(out, messages, AppendNotificationMessage);
}

void AppendPullMessagesJson(std::string& out, const onvif::PullMessagesResponse& response) {
  out += "{\"CurrentTime\":";
  AppendNumber(out, static_cast<int64_t>(response.currentTime));
  out += ",\"TerminationTime\":";
  AppendNumber(out, static_cast<int64_t>(response.terminationTime));
  out += ",\"NotifyMessages\":";
  AppendNotifyMessages(out, response.messages);
  out += '}';
}

// Only a starting size: a reply with 3 messages reserves (3 + 1) * 1024 = 4096 bytes, the extra
// share covering the outer members. A longer text still grows the string as usual.
constexpr size_t kJsonBytesPerMessageGuess = 1024;  // room reserved per message, to grow the text rarely

// The text one of the writers above gives on its own.
template <class Value>
std::string Written(void (*append)(std::string&, const Value&), const Value& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace

std::string BuildSimpleItemsJson(const std::vector<onvif::SimpleItem>& items) {
  return Written(AppendSimpleItems, items);
}

std::string BuildElementItemsJson(const std::vector<onvif::ElementItem>& items) {
  return Written(AppendElementItems, items);
}

std::string BuildItemListJson(const onvif::ItemList& items) { return Written(AppendItemList, items); }

std::string BuildMessageJson(const onvif::NotificationMessage& message) { return Written(AppendMessage, message); }

std::string BuildNotificationMessageJson(const onvif::NotificationMessage& message) {
  return Written(AppendNotificationMessage, message);
}

std::string BuildNotifyMessagesJson(const std::vector<onvif::NotificationMessage>& messages) {
  return Written(AppendNotifyMessages, messages);
}

std::string BuildPullMessagesJson(const onvif::PullMessagesResponse& response) {
  std::string out;
  out.reserve((response.messages.size() + 1) * kJsonBytesPerMessageGuess);
  AppendPullMessagesJson(out, response);
  return out;
}

namespace {

void StampLocalTime(EventJsonPacket& header, const platform::SystemTime& now) {
  header.time = PacketTimeOf(now);
  // Set after the assignment above, which replaces the whole time record.
  header.time.dayOfWeek = now.dayOfWeek;
}

// Everything of the header but the camera's texts, for a JSON text of jsonLength bytes.
void FillEventJsonHeader(EventJsonPacket& header, size_t jsonLength) {
  std::memcpy(header.magic, kEventPacketMagic, sizeof header.magic);
  header.totalLength = static_cast<uint32_t>(jsonLength + kEventJsonHeaderSize);
  header.eventType = EVENT_TYPE_VA_PAYLOAD;
  header.subtype = EVENT_SUBTYPE_ONVIF_JSON;
  // With 100 bytes of JSON behind the 284-byte header, totalLength is 384 and this field 384 - 16
  // = 368.
  header.lengthAfterHeader = static_cast<uint32_t>(jsonLength + kEventJsonHeaderSize - kPacketHeadBytes);
  StampLocalTime(header, platform::GetLocalTime());
  header.jsonLength = static_cast<uint32_t>(jsonLength);
}

}  // namespace

// Starts from a zeroed header, so the unused tail of the maker and model fields holds zeros.
EventJsonPacket BuildEventJsonHeader(size_t jsonLength, const std::string& maker, const std::string& model) {
  EventJsonPacket header{};
  FillEventJsonHeader(header, jsonLength);
  CopyField(header.maker, sizeof header.maker, maker);
  CopyField(header.model, sizeof header.model, model);
  return header;
}

void EventReporter::FillJsonCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const HostSystemTime& time) const {
  info = {};
  info.eventType = EVENT_TYPE_VA_PAYLOAD;
  // Points into buffer_ without copying, so the buffer must not change between this call and the
  // end of the send.
  info.data = buffer_.data();
  info.dataLength = static_cast<uint32_t>(buffer_.size());
  info.time = time;
}

platform::SystemTime EventReporter::BuildEventJsonPacket(const onvif::PullMessagesResponse& response,
                                                         const ONVIF_DEVICE_INDEX* record) {
  // The JSON text is written once, straight behind room for the header, which is filled in place
  // when the text's length is known.
  buffer_.clear();
  buffer_.reserve(kEventJsonHeaderSize + (response.messages.size() + 1) * kJsonBytesPerMessageGuess);
  // Holds the header's place with zero bytes, so the JSON text starts at its final offset and
  // never has to be moved.
  buffer_.resize(kEventJsonHeaderSize);
  AppendPullMessagesJson(buffer_, response);
  EventJsonPacket header{};
  // The text's length is the buffer's size less the room kept for the header.
  FillEventJsonHeader(header, buffer_.size() - kEventJsonHeaderSize);
  // Without a record the maker and model stay empty, as the header was zeroed.
  if (record != nullptr) {
    // Held only while the two strings are copied, and released before the packet is completed and
    // sent.
    auto lock = onvif::LockContext(record->context);
    CopyField(header.maker, sizeof header.maker, record->context.deviceInfo.manufacturer);
    CopyField(header.model, sizeof header.model, record->context.deviceInfo.model);
  }
  // The header's time is the moment the packet is assembled.
  const platform::SystemTime now = platform::GetLocalTime();
  // Replaces the time FillEventJsonHeader stamped, so that the header and the time returned for
  // the event record come from the same clock reading.
  StampLocalTime(header, now);
  std::memcpy(buffer_.data(), &header, kEventJsonHeaderSize);
  return now;
}

bool EventReporter::Report(const onvif::PullMessagesResponse& response, const PullMessageRequest& request) {
  const platform::SystemTime now = BuildEventJsonPacket(response, request.record);
  HostSystemTime time{};
  // The time is carried over byte by byte, so both types must agree in size and in the order of
  // their fields; the size is checked here, the order is not.
  static_assert(sizeof time == sizeof now);
  std::memcpy(&time, &now, sizeof time);
  tagVR_STA_CALLBACK_INFO info{};
  FillJsonCallbackInfo(info, time);
  // Calling an empty std::function would throw. The receiver gets the address of a local record,
  // which ends with this call.
  if (send_) send_(&info);
  return true;
}
