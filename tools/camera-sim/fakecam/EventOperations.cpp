/*
 * Answers the event side of the fake camera: it advertises the topics, opens pull-point
 * subscriptions, and pulls from, renews and ends them. The handlers take an OperationContext with
 * the parsed request, its path, the camera clock and the event broker, and return a status with a
 * body fragment that the server wraps in an envelope. A subscription's identity travels in the
 * URL: creation writes the broker's id into the returned address, and later requests have it
 * parsed back out of their path. Registration files the handlers under one service name, by which
 * the server looks them up.
 */
#include "tools/camera-sim/fakecam/EventOperations.h"

#include <algorithm>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/PullPointBroker.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::El;
using soap::Val;

constexpr std::chrono::seconds kDefaultSubscription{60};         // lifetime when the client asks for none
constexpr std::chrono::seconds kMaxSubscription{86400};          // longest lifetime the camera grants
constexpr std::chrono::milliseconds kMaxPullTimeout{60000};      // longest a PullMessages is held
constexpr std::chrono::milliseconds kDefaultPullTimeout{10000};  // when the request gives none or an unreadable one
constexpr int kDefaultMessageLimit = 10;
constexpr const char* kConcreteSetDialect = "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet";

OperationReply Ok(std::string body) { return {200, std::move(body)}; }

// What cameras answer for a subscription that lapsed, was unsubscribed or never existed: the ONVIF
// subcode with the WS-ResourceFramework fault as its detail.
OperationReply UnknownSubscription(const OperationContext& c) {
  FaultSpec fault;
  fault.code = "env:Sender";
  fault.subcode = "ter:InvalidArgVal/ter:ResourceUnknown";
  fault.reason = "The subscription does not exist or has expired";
  // The timestamp comes from the camera clock, not the host's, so the fault agrees with the other
  // times a client gets from a camera whose clock is skewed.
  fault.detail =
      "<wsrf-rw:ResourceUnknownFault xmlns:wsrf-rw=\"http://docs.oasis-open.org/wsrf/rw-2\""
      " xmlns:wsrf-bf=\"http://docs.oasis-open.org/wsrf/bf-2\"><wsrf-bf:Timestamp>" +
      soap::IsoTime(c.camera.Now()) + "</wsrf-bf:Timestamp></wsrf-rw:ResourceUnknownFault>";
  return FaultReply(fault);
}

// Id of the subscription addressed by the request path, or -1.
int SubscriptionId(const OperationContext& c) {
  const std::string prefix = kSubscriptionPathPrefix;
  if (c.path.compare(0, prefix.size(), prefix) != 0) return -1;
  try {
    size_t used = 0;
    // stoi throws on text without digits and on overflow, and stops quietly at the first odd
    // character. Comparing the consumed length with the tail rejects the latter: "12" gives 12,
    // while "12/x" consumes 2 of 4 characters and gives -1. A tail of "-5" yields -5, which is why
    // callers test for a negative id rather than for -1.
    const int id = std::stoi(c.path.substr(prefix.size()), &used);
    return used == c.path.size() - prefix.size() ? id : -1;
  } catch (...) {
    return -1;
  }
}

// Termination asked for: an xs:duration or an absolute xs:dateTime, limited to what the camera grants.
std::chrono::seconds RequestedLifetime(const std::string& text, std::chrono::system_clock::time_point now) {
  // This value stands when the text parses neither as a duration nor as a date, so unreadable
  // input gets 60 seconds instead of a fault.
  std::chrono::seconds lifetime = kDefaultSubscription;
  std::chrono::milliseconds duration;
  std::chrono::system_clock::time_point absolute;
  if (soap::ParseDuration(text, duration))
    lifetime = std::chrono::duration_cast<std::chrono::seconds>(duration);
  else if (soap::ParseIsoTime(text, absolute))
    lifetime = std::chrono::duration_cast<std::chrono::seconds>(absolute - now);
  // Zero, negative and past times are raised to one second and long ones cut to a day: an absolute
  // time 90 s ahead of now gives 90 s, one already past gives 1 s, and a two-day duration (172800
  // s) gives 86400 s.
  return std::clamp(lifetime, std::chrono::seconds(1), kMaxSubscription);
}

// An empty list yields no element at all, so a notification without keys carries no tt:Key. Names
// and values are escaped here because they go straight into attributes.
std::string Items(const char* element, const SimpleItems& items) {
  if (items.empty()) return {};
  std::string out = std::string("<") + element + ">";
  for (const auto& [name, value] : items)
    out += "<tt:SimpleItem Name=\"" + soap::Escape(name) + "\" Value=\"" + soap::Escape(value) + "\"/>";
  return out + "</" + element + ">";
}

// Builds one message of a pull reply. The subscription reference repeats the request's own path,
// which is the address the client is pulling from, and UtcTime is the time stored with the
// message, not the time of this reply.
std::string NotificationXml(const OperationContext& c, const PullPointBroker::Message& m) {
  const Notification& n = m.notification;
  std::string message = "<tt:Message UtcTime=\"" + soap::IsoTime(m.utcTime) + "\"";
  if (!n.propertyOperation.empty()) message += " PropertyOperation=\"" + soap::Escape(n.propertyOperation) + "\"";
  message += ">" + Items("tt:Source", n.source) + Items("tt:Key", n.key) + Items("tt:Data", n.data) + "</tt:Message>";
  return El("wsnt:NotificationMessage",
            El("wsnt:SubscriptionReference", Val("wsa:Address", c.baseUrl + c.path)) + "<wsnt:Topic Dialect=\"" +
                std::string(kConcreteSetDialect) + "\">" + soap::Escape(n.topic) + "</wsnt:Topic>" +
                El("wsnt:ProducerReference", Val("wsa:Address", c.ServiceUrl("events"))) + El("wsnt:Message", message));
}

// The reply is fixed text. Nodes marked wstop:topic="true" are the ones that carry events; the
// "false" ones merely group them. NotificationXml does not check topics or item names against this
// set, so a test that notifies about something else must extend it here to keep the two in step.
OperationReply GetEventProperties(OperationContext&) {
  const std::string motion =
      "<tns1:RuleEngine wstop:topic=\"false\"><CellMotionDetector wstop:topic=\"false\"><Motion wstop:topic=\"true\">"
      "<tt:MessageDescription IsProperty=\"true\"><tt:Source>"
      "<tt:SimpleItemDescription Name=\"VideoSourceConfigurationToken\" Type=\"tt:ReferenceToken\"/>"
      "<tt:SimpleItemDescription Name=\"VideoAnalyticsConfigurationToken\" Type=\"tt:ReferenceToken\"/>"
      "<tt:SimpleItemDescription Name=\"Rule\" Type=\"xs:string\"/></tt:Source><tt:Data>"
      "<tt:SimpleItemDescription Name=\"IsMotion\" Type=\"xs:boolean\"/></tt:Data></tt:MessageDescription>"
      "</Motion></CellMotionDetector></tns1:RuleEngine>";
  const std::string device =
      "<tns1:Device wstop:topic=\"false\"><Trigger wstop:topic=\"false\"><DigitalInput wstop:topic=\"true\">"
      "<tt:MessageDescription IsProperty=\"true\"><tt:Source>"
      "<tt:SimpleItemDescription Name=\"InputToken\" Type=\"tt:ReferenceToken\"/></tt:Source><tt:Data>"
      "<tt:SimpleItemDescription Name=\"LogicalState\" Type=\"xs:boolean\"/></tt:Data></tt:MessageDescription>"
      "</DigitalInput><Relay wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"true\"><tt:Source>"
      "<tt:SimpleItemDescription Name=\"RelayToken\" Type=\"tt:ReferenceToken\"/></tt:Source><tt:Data>"
      "<tt:SimpleItemDescription Name=\"LogicalState\" Type=\"tt:RelayLogicalState\"/></tt:Data>"
      "</tt:MessageDescription></Relay></Trigger></tns1:Device>";
  return Ok(
      El("tev:GetEventPropertiesResponse",
         Val("tev:TopicNamespaceLocation", "http://www.onvif.org/onvif/ver10/topics/topicns.xml") +
             Val("wsnt:FixedTopicSet", "true") + El("wstop:TopicSet", motion + device) +
             Val("wsnt:TopicExpressionDialect", kConcreteSetDialect) +
             Val("wsnt:TopicExpressionDialect", "http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete") +
             Val("tev:MessageContentFilterDialect", "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter") +
             Val("tev:MessageContentSchemaLocation", "http://www.onvif.org/onvif/ver10/schema/onvif.xsd")));
}

OperationReply GetServiceCapabilities(OperationContext&) {
  return Ok(El("tev:GetServiceCapabilitiesResponse",
               "<tev:Capabilities WSSubscriptionPolicySupport=\"false\" WSPullPointSupport=\"true\" "
               "WSPausableSubscriptionManagerInterfaceSupport=\"false\" MaxNotificationProducers=\"0\" "
               "MaxPullPoints=\"10\" PersistentNotificationStorage=\"false\"/>"));
}

OperationReply CreatePullPointSubscription(OperationContext& c) {
  // The clock is read once, so an absolute termination time is turned into a lifetime against the
  // same instant that the reply reports as CurrentTime.
  const auto now = c.camera.Now();
  const auto lifetime = RequestedLifetime(soap::ChildText(c.request, "InitialTerminationTime"), now);
  std::chrono::system_clock::time_point termination;
  const int id = c.events.Create(lifetime, termination);
  // This address is the client's handle on the subscription. It must be built with the same prefix
  // that SubscriptionId strips, as in "/onvif/events_service/sub/1" for id 1.
  const std::string address = c.baseUrl + kSubscriptionPathPrefix + std::to_string(id);
  return Ok(El("tev:CreatePullPointSubscriptionResponse", El("tev:SubscriptionReference", Val("wsa:Address", address)) +
                                                              Val("wsnt:CurrentTime", soap::IsoTime(now)) +
                                                              Val("wsnt:TerminationTime", soap::IsoTime(termination))));
}

OperationReply PullMessages(OperationContext& c) {
  const int id = SubscriptionId(c);
  if (id < 0) return UnknownSubscription(c);
  std::chrono::milliseconds timeout = kDefaultPullTimeout;
  // The default is assigned again on failure, so the result does not depend on what a failed parse
  // left in the variable.
  if (!soap::ParseDuration(soap::ChildText(c.request, "Timeout"), timeout)) timeout = kDefaultPullTimeout;
  timeout = std::clamp(timeout, std::chrono::milliseconds(0), kMaxPullTimeout);
  // The scenario can shorten the wait but not lengthen it: a request for five minutes is clamped
  // to 60000 ms, then a limit of 2000 makes it 2000. Zero or a negative limit means no extra cut.
  if (const int64_t holdLimit = c.camera.GetScenario().pullHoldLimitMs; holdLimit > 0)
    timeout = std::min(timeout, std::chrono::milliseconds(holdLimit));
  const int limit = soap::Child(c.request, "MessageLimit").text().as_int(kDefaultMessageLimit);
  std::vector<PullPointBroker::Message> messages;
  std::chrono::system_clock::time_point termination;
  // This call can hold the worker thread for the whole timeout. Any result other than Messages is
  // answered with the unknown-subscription fault.
  if (c.events.Pull(id, timeout, limit, messages, termination) != PullPointBroker::PullResult::Messages)
    return UnknownSubscription(c);
  // The clock is read after the wait, so CurrentTime is the moment of the answer and not that of
  // the request.
  std::string body =
      Val("tev:CurrentTime", soap::IsoTime(c.camera.Now())) + Val("tev:TerminationTime", soap::IsoTime(termination));
  for (const auto& m : messages) body += NotificationXml(c, m);
  return Ok(El("tev:PullMessagesResponse", body));
}

OperationReply Renew(OperationContext& c) {
  const int id = SubscriptionId(c);
  const auto now = c.camera.Now();
  const auto lifetime = RequestedLifetime(soap::ChildText(c.request, "TerminationTime"), now);
  std::chrono::system_clock::time_point termination;
  // The broker takes an absolute time here, whereas Create takes a lifetime. A negative id
  // short-circuits before the broker is asked.
  if (id < 0 || !c.events.Renew(id, now + lifetime, termination)) return UnknownSubscription(c);
  return Ok(El("wsnt:RenewResponse",
               Val("wsnt:TerminationTime", soap::IsoTime(termination)) + Val("wsnt:CurrentTime", soap::IsoTime(now))));
}

OperationReply Unsubscribe(OperationContext& c) {
  const int id = SubscriptionId(c);
  if (id < 0 || !c.events.Unsubscribe(id)) return UnknownSubscription(c);
  return Ok(El("wsnt:UnsubscribeResponse", ""));
}

OperationReply SetSynchronizationPoint(OperationContext& c) {
  if (SubscriptionId(c) < 0) return UnknownSubscription(c);
  return Ok(El("tev:SetSynchronizationPointResponse", ""));
}

struct Entry {
  const char* operation;
  OperationHandler handler;
};
// The names must equal the local name of the request's Body element, since the server searches the
// table with exactly that text.
constexpr Entry kEntries[] = {
    {"GetEventProperties", GetEventProperties},
    {"GetServiceCapabilities", GetServiceCapabilities},
    {"CreatePullPointSubscription", CreatePullPointSubscription},
    {"PullMessages", PullMessages},
    {"SetSynchronizationPoint", SetSynchronizationPoint},
    {"Renew", Renew},
    {"Unsubscribe", Unsubscribe},
};
}  // namespace

void EventOperations::Register(OperationTable& table) {
  // Renew and Unsubscribe belong to the wsnt namespace but are filed under "events" too, the
  // service name that requests in that namespace are given on lookup.
  for (const auto& e : kEntries) table.Add("events", e.operation, e.handler);
}

}  // namespace fakecam
