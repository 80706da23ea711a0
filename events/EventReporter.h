// The JSON report of one PullMessages reply: the reply as compact JSON behind a 284-byte header,
// sent to the host as one analytics event of subtype 600 before the reply's messages are dispatched.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host/EventPackets.h"
#include "core/host/EventRecords.h"
#include "onvifclient/OnvifRecords.h"
#include "platform/Clock.h"

struct PullMessageRequest;
struct ONVIF_DEVICE_INDEX;

// The JSON text of a reply and its parts; members in a fixed order, no white space.
std::string BuildPullMessagesJson(const onvif::PullMessagesResponse& response);
std::string BuildNotifyMessagesJson(const std::vector<onvif::NotificationMessage>& messages);
std::string BuildNotificationMessageJson(const onvif::NotificationMessage& message);
std::string BuildMessageJson(const onvif::NotificationMessage& message);
std::string BuildItemListJson(const onvif::ItemList& items);
std::string BuildSimpleItemsJson(const std::vector<onvif::SimpleItem>& items);
std::string BuildElementItemsJson(const std::vector<onvif::ElementItem>& items);
// Appends text as a JSON string body (no quotes): control bytes escaped, bytes >= 128 unchanged.
void AppendEscapedJson(std::string& out, const std::string& text);
std::string EscapeJsonString(const std::string& text);

// The header for a JSON text of jsonLength bytes: time now, the camera's maker and model.
EventJsonPacket BuildEventJsonHeader(size_t jsonLength, const std::string& maker, const std::string& model);

class EventReporter {
 public:
  using SendEventInfo = std::function<void(tagVR_STA_CALLBACK_INFO*)>;
  explicit EventReporter(SendEventInfo send) : send_(std::move(send)) {}

  // Builds the packet of the reply and sends it once; always true.
  bool Report(const onvif::PullMessagesResponse& response, const PullMessageRequest& request);
  // The last packet built (header and JSON text); valid until the next report or the reporter's end.
  std::string_view Packet() const { return buffer_; }

 private:
  // Header and JSON text into the reporter's buffer; answers the time stamped in the header.
  platform::SystemTime BuildEventJsonPacket(const onvif::PullMessagesResponse& response,
                                            const ONVIF_DEVICE_INDEX* record);
  // The event record of the buffer.
  void FillJsonCallbackInfo(tagVR_STA_CALLBACK_INFO& info, const HostSystemTime& time) const;

  SendEventInfo send_;
  std::string buffer_;  // header and JSON text, built in place
};
