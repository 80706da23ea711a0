/*
 * Answers a SOAP client's requests about the camera itself: its clock, capabilities, services,
 * identity, network settings, relays and digital inputs. Register enters the handlers into the
 * operation table under a service and an operation name, and a handler receives an
 * OperationContext with the parsed request and the shared CameraModel. Replies are put together as
 * text from the model's scenario and from fixed values. Setting the clock or a relay checks the
 * request first, so a refused one leaves the model as it was. The handlers keep no state of their
 * own, so what one request sets reaches the next only through the model.
 */
#include "tools/camera-sim/fakecam/DeviceOperations.h"

#include <cstdio>
#include <ctime>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
using soap::Bool;
using soap::El;
using soap::Int;
using soap::Val;

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr int kPrefixLength = 24;  // IPv4 prefix of the camera's one interface
constexpr int kMtu = 1500;         // Ethernet MTU reported for the interface
constexpr int kHttpPort = 80;      // ports reported by GetNetworkProtocols
constexpr int kHttpsPort = 443;
constexpr int kRtspPort = 554;
constexpr int kFirstYear = 1970;   // SetSystemDateAndTime accepts dates from here ...
constexpr int kLastYear = 2037;    // ... to here (32-bit camera firmware)
constexpr int kMaxProfiles = 10;   // profiles the camera can hold
constexpr int kVideoSources = 1;   // one sensor
constexpr int kAudioChannels = 1;  // one microphone input and one speaker output when audio is on

// Response elements of the device service carry the tds prefix, so callers pass the name without
// one. The device I/O handlers call El with a full tmd name instead.
std::string Reply(const std::string& name, const std::string& inner) { return El("tds:" + name, inner); }

OperationReply Ok(std::string body) { return {200, std::move(body)}; }

// Seconds east of UTC of a POSIX TZ text ("CST-8" is UTC+8, "UTC0" is UTC); 0 when unreadable.
int64_t PosixZoneEastSeconds(const std::string& tz) {
  size_t pos = 0;
  // A zone name in angle brackets, such as +08, may itself hold digits and signs, so it is skipped
  // up to the closing bracket and not letter by letter. If that bracket is missing, pos goes to
  // the end, nothing is left to read and the result is 0.
  if (pos < tz.size() && tz[pos] == '<') {
    pos = tz.find('>');
    pos = pos == std::string::npos ? tz.size() : pos + 1;
  } else {
    while (pos < tz.size() && std::isalpha(static_cast<unsigned char>(tz[pos]))) ++pos;
  }
  // An offset without a sign counts as positive, which in POSIX means west of UTC.
  int sign = 1;
  if (pos < tz.size() && (tz[pos] == '+' || tz[pos] == '-')) sign = tz[pos++] == '-' ? -1 : 1;
  int hours = 0, minutes = 0;
  // Minutes are optional and stay 0 when absent. Scanning stops at the first character that does
  // not fit, so "CET-1CEST" reads as one hour and gives 3600.
  const int read = std::sscanf(tz.c_str() + pos, "%d:%d", &hours, &minutes);
  if (read < 1) return 0;
  // POSIX counts west as positive while the result counts east, hence the minus. "CST-8" gives
  // sign -1 and hours 8, so the result is 28800; "IST-5:30" gives 18000 + 1800 = 19800, because
  // the sign covers the minutes too.
  return -sign * (static_cast<int64_t>(hours) * kSecondsPerHour + minutes * kSecondsPerMinute);
}

// Serves both UTC and local time: the caller shifts the time point beforehand, and gmtime_r then
// splits it without adding the host's own zone. With localtime_r the host's offset would be added
// on top.
std::string DateTimeBlock(const std::string& name, std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  // The tm struct counts years from 1900 and months from 0, so a stored 124 and 0 go out as 2024
  // and 1.
  return El(name,
            El("tt:Time", Int("tt:Hour", tm.tm_hour) + Int("tt:Minute", tm.tm_min) + Int("tt:Second", tm.tm_sec)) +
                El("tt:Date",
                   Int("tt:Year", tm.tm_year + 1900) + Int("tt:Month", tm.tm_mon + 1) + Int("tt:Day", tm.tm_mday)));
}

OperationReply GetSystemDateAndTime(OperationContext& c) {
  // The clock is read once, so the UTC and local blocks describe the same instant. With "CST-8",
  // 20:00 UTC is reported as 04:00 local time on the next day.
  const auto now = c.camera.Now();
  const auto time = c.camera.GetTimeSettings();
  const auto local = now + std::chrono::seconds(PosixZoneEastSeconds(time.timeZone));
  return Ok(
      Reply("GetSystemDateAndTimeResponse",
            El("tds:SystemDateAndTime",
               Val("tt:DateTimeType", time.manual ? "Manual" : "NTP") +
                   Bool("tt:DaylightSavings", time.daylightSavings) + El("tt:TimeZone", Val("tt:TZ", time.timeZone)) +
                   DateTimeBlock("tt:UTCDateTime", now) + DateTimeBlock("tt:LocalDateTime", local))));
}

// Works on a local settings object and stores it as the last step, and moves the clock only after
// its checks, so a refusal on the way changes neither. In NTP mode a UTCDateTime in the request is
// not looked at and the clock stays untouched.
OperationReply SetSystemDateAndTime(OperationContext& c) {
  CameraModel::TimeSettings settings = c.camera.GetTimeSettings();
  const std::string type = soap::ChildText(c.request, "DateTimeType");
  if (type != "Manual" && type != "NTP")
    return FaultReply("env:Sender", "ter:InvalidArgVal", "DateTimeType must be Manual or NTP");
  settings.manual = type == "Manual";
  settings.daylightSavings = soap::ChildText(c.request, "DaylightSavings") == "true";
  // A request without a TimeZone element keeps the present zone; one that has the element must
  // bring a TZ text that is not empty.
  if (pugi::xml_node zone = soap::Child(c.request, "TimeZone")) {
    const std::string tz = soap::ChildText(zone, "TZ");
    if (tz.empty()) return FaultReply("env:Sender", "ter:InvalidArgVal", "The time zone is not valid");
    settings.timeZone = tz;
  }
  if (settings.manual) {
    pugi::xml_node utc = soap::Child(c.request, "UTCDateTime");
    if (!utc) return FaultReply("env:Sender", "ter:InvalidArgVal", "Manual time needs UTCDateTime");
    pugi::xml_node date = soap::Child(utc, "Date");
    pugi::xml_node clock = soap::Child(utc, "Time");
    std::tm tm{};
    tm.tm_year = soap::Child(date, "Year").text().as_int() - 1900;
    tm.tm_mon = soap::Child(date, "Month").text().as_int() - 1;
    tm.tm_mday = soap::Child(date, "Day").text().as_int();
    // Hour, minute and second default to -1 because 0 is valid for each of them: a missing one has
    // to fail the check below and not pass as midnight. A missing year, month or day reads as 0,
    // which is already out of range.
    tm.tm_hour = soap::Child(clock, "Hour").text().as_int(-1);
    tm.tm_min = soap::Child(clock, "Minute").text().as_int(-1);
    tm.tm_sec = soap::Child(clock, "Second").text().as_int(-1);
    // timegm normalises the struct it is given, so it gets a copy, and comparing that copy with
    // the untouched tm reveals values that do not exist. February 30 of 2023 comes back as March
    // 2, and hour 24 comes back as 0, so both are refused; so is second 60.
    std::tm check = tm;
    const std::time_t seconds = timegm(&check);
    // Upper limits need no tests of their own except for the year. Month 13 is held as 12 and
    // normalises to 0 of the following year, so the month comparison fails.
    const bool valid = tm.tm_year + 1900 >= kFirstYear && tm.tm_year + 1900 <= kLastYear && tm.tm_mon >= 0 &&
                       tm.tm_hour >= 0 && tm.tm_min >= 0 && tm.tm_sec >= 0 && check.tm_mday == tm.tm_mday &&
                       check.tm_mon == tm.tm_mon && check.tm_hour == tm.tm_hour && check.tm_min == tm.tm_min &&
                       check.tm_sec == tm.tm_sec;
    if (!valid) return FaultReply("env:Sender", "ter:InvalidArgVal", "The date or time is not valid");
    c.camera.SetClock(std::chrono::system_clock::from_time_t(seconds));
  }
  c.camera.SetTimeSettings(settings);
  return Ok(Reply("SetSystemDateAndTimeResponse", ""));
}

// The network and system flags here also stand in kDeviceServiceCapabilities, which GetServices
// and GetServiceCapabilities send. Change a shared flag in both places, or the camera contradicts
// itself depending on which operation the client uses.
std::string DeviceCapabilities(OperationContext& c) {
  const Scenario& s = c.camera.GetScenario();
  // SupportedVersions takes its numbers from the first entry of kServices, so reordering that
  // table changes the version reported here.
  return El("tt:Device",
            Val("tt:XAddr", c.ServiceUrl("device")) +
                El("tt:Network", Bool("tt:IPFilter", false) + Bool("tt:ZeroConfiguration", false) +
                                     Bool("tt:IPVersion6", false) + Bool("tt:DynDNS", false)) +
                El("tt:System", Bool("tt:DiscoveryResolve", false) + Bool("tt:DiscoveryBye", true) +
                                    Bool("tt:RemoteDiscovery", false) + Bool("tt:SystemBackup", false) +
                                    Bool("tt:SystemLogging", false) + Bool("tt:FirmwareUpgrade", true) +
                                    El("tt:SupportedVersions",
                                       Int("tt:Major", kServices[0].major) + Int("tt:Minor", kServices[0].minor))) +
                El("tt:IO", Int("tt:InputConnectors", s.digitalInputs) + Int("tt:RelayOutputs", s.relayOutputs)) +
                El("tt:Security", Bool("tt:TLS1.1", false) + Bool("tt:TLS1.2", false) +
                                      Bool("tt:OnboardKeyGeneration", false) + Bool("tt:AccessPolicyConfig", false) +
                                      Bool("tt:X.509Token", false) + Bool("tt:SAMLToken", false) +
                                      Bool("tt:KerberosToken", false) + Bool("tt:RELToken", false)));
}

// One capability block per category of GetCapabilities, in schema order.
struct CapabilityCategory {
  // Compared as it stands with the Category text of the request, including upper and lower case.
  const char* category;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get what
  // they need from the context. An empty result means that the camera does not offer the category.
  std::string (*block)(OperationContext&);
};

constexpr CapabilityCategory kCapabilityCategories[] = {
    {"Analytics",
     [](OperationContext& c) {
       return El("tt:Analytics", Val("tt:XAddr", c.ServiceUrl("analytics")) + Bool("tt:RuleSupport", true) +
                                     Bool("tt:AnalyticsModuleSupport", true));
     }},
    {"Device", DeviceCapabilities},
    {"Events",
     [](OperationContext& c) {
       return El("tt:Events", Val("tt:XAddr", c.ServiceUrl("events")) + Bool("tt:WSSubscriptionPolicySupport", false) +
                                  Bool("tt:WSPullPointSupport", true) +
                                  Bool("tt:WSPausableSubscriptionManagerInterfaceSupport", false));
     }},
    {"Imaging", [](OperationContext& c) { return El("tt:Imaging", Val("tt:XAddr", c.ServiceUrl("imaging"))); }},
    {"Media",
     [](OperationContext& c) {
       return El("tt:Media",
                 Val("tt:XAddr", c.ServiceUrl("media")) +
                     El("tt:StreamingCapabilities",
                        Bool("tt:RTPMulticast", false) + Bool("tt:RTP_TCP", true) + Bool("tt:RTP_RTSP_TCP", true)) +
                     El("tt:Extension", El("tt:ProfileCapabilities", Int("tt:MaximumNumberOfProfiles", kMaxProfiles))));
     }},
    {"PTZ",
     [](OperationContext& c) {
       // Without an announced ptz service the block is empty: it is simply absent from an "All"
       // reply, while a request for PTZ alone ends in the ActionNotSupported fault of
       // GetCapabilities.
       return c.Announces("ptz") ? El("tt:PTZ", Val("tt:XAddr", c.ServiceUrl("ptz"))) : std::string();
     }},
};

// This block goes into the Extension element and has no row in the category table, so it is sent
// only for "All", after the other blocks. Audio sources and outputs are both 1 or both 0,
// depending on the scenario's audio flag.
std::string DeviceIoCapabilities(OperationContext& c) {
  const Scenario& s = c.camera.GetScenario();
  return El("tt:Extension",
            El("tt:DeviceIO", Val("tt:XAddr", c.ServiceUrl("deviceio")) + Int("tt:VideoSources", kVideoSources) +
                                  Int("tt:VideoOutputs", 0) + Int("tt:AudioSources", s.audio ? kAudioChannels : 0) +
                                  Int("tt:AudioOutputs", s.audio ? kAudioChannels : 0) +
                                  Int("tt:RelayOutputs", s.relayOutputs)));
}

OperationReply GetCapabilities(OperationContext& c) {
  // A request without a Category counts as "All". The loop overwrites the value at each Category
  // it finds, so the last one decides when there are several.
  std::string category = "All";
  for (pugi::xml_node n = c.request.first_child(); n; n = n.next_sibling())
    if (soap::LocalName(n) == "Category") category = n.text().as_string();
  std::string blocks;
  for (const auto& entry : kCapabilityCategories)
    if (category == "All" || category == entry.category) blocks += entry.block(c);
  if (category == "All") blocks += DeviceIoCapabilities(c);
  // Reached with a category name that the table does not have, or with PTZ when it is not
  // announced. "All" does not end here, since it includes the Device block.
  if (blocks.empty())
    return FaultReply("env:Receiver", "ter:ActionNotSupported", "The requested capability category is not supported");
  return Ok(Reply("GetCapabilitiesResponse", El("tds:Capabilities", blocks)));
}

// The device service's own capabilities (GetServiceCapabilities; wrapped once more in GetServices).
constexpr const char* kDeviceServiceCapabilities =
    "<tds:Capabilities><tds:Network IPFilter=\"false\" ZeroConfiguration=\"false\" IPVersion6=\"false\" "
    "DynDNS=\"false\"/><tds:Security UsernameToken=\"true\" HttpDigest=\"true\"/><tds:System "
    "DiscoveryResolve=\"false\" DiscoveryBye=\"true\" RemoteDiscovery=\"false\" SystemBackup=\"false\" "
    "SystemLogging=\"false\" FirmwareUpgrade=\"true\"/></tds:Capabilities>";

// Capabilities element of a GetServices entry (IncludeCapability), in the service's own namespace.
std::string ServiceCapabilities(const std::string& service, OperationContext& c) {
  // The texts below spell out the profile limit of 10, the one video source and the audio counts.
  // They have to be kept equal to kMaxProfiles, kVideoSources and kAudioChannels, which
  // GetCapabilities reports, because the compiler does not tie them together.
  const Scenario& s = c.camera.GetScenario();
  if (service == "device")
    return "<tds:Capabilities>" + std::string(kDeviceServiceCapabilities) + "</tds:Capabilities>";
  if (service == "media")
    return "<trt:Capabilities SnapshotUri=\"true\" Rotation=\"false\"><trt:ProfileCapabilities "
           "MaximumNumberOfProfiles=\"10\"/><trt:StreamingCapabilities RTPMulticast=\"false\" RTP_TCP=\"true\" "
           "RTP_RTSP_TCP=\"true\"/></trt:Capabilities>";
  if (service == "media2")
    return "<tr2:Capabilities SnapshotUri=\"false\" Rotation=\"false\"><tr2:ProfileCapabilities "
           "MaximumNumberOfProfiles=\"10\"/><tr2:StreamingCapabilities RTSPStreaming=\"true\" RTPMulticast=\"false\" "
           "RTP_RTSP_TCP=\"true\"/></tr2:Capabilities>";
  if (service == "events")
    return "<tev:Capabilities WSSubscriptionPolicySupport=\"false\" WSPullPointSupport=\"true\" "
           "WSPausableSubscriptionManagerInterfaceSupport=\"false\" MaxNotificationProducers=\"0\" "
           "MaxPullPoints=\"10\" PersistentNotificationStorage=\"false\"/>";
  if (service == "ptz") return "<tptz:Capabilities EFlip=\"false\" Reverse=\"false\"/>";
  if (service == "imaging") return "<timg:Capabilities ImageStabilization=\"false\"/>";
  if (service == "deviceio")
    return "<tmd:Capabilities VideoSources=\"1\" VideoOutputs=\"0\" AudioSources=\"" + std::to_string(s.audio ? 1 : 0) +
           "\" AudioOutputs=\"" + std::to_string(s.audio ? 1 : 0) + "\" RelayOutputs=\"" +
           std::to_string(s.relayOutputs) + "\" DigitalInputs=\"" + std::to_string(s.digitalInputs) +
           "\" SerialPorts=\"0\"/>";
  if (service == "analytics") return "<tan:Capabilities RuleSupport=\"true\" AnalyticsModuleSupport=\"true\"/>";
  // A service with no text above still gets its entry in GetServices, only without a Capabilities
  // element.
  return {};
}

OperationReply GetServices(OperationContext& c) {
  const bool include = soap::ChildText(c.request, "IncludeCapability") == "true";
  std::string services;
  for (const auto& entry : kServices) {
    // A service that is not announced is left out as a whole, address and version included. The
    // others appear in the order of kServices.
    if (!c.Announces(entry.service)) continue;
    services +=
        El("tds:Service", Val("tds:Namespace", entry.namespaceUri) + Val("tds:XAddr", c.ServiceUrl(entry.service)) +
                              (include ? ServiceCapabilities(entry.service, c) : std::string()) +
                              El("tds:Version", Int("tt:Major", entry.major) + Int("tt:Minor", entry.minor)));
  }
  return Ok(Reply("GetServicesResponse", services));
}

OperationReply GetServiceCapabilities(OperationContext&) {
  return Ok(Reply("GetServiceCapabilitiesResponse", kDeviceServiceCapabilities));
}

OperationReply GetDeviceInformation(OperationContext& c) {
  const DeviceIdentity& d = c.camera.GetScenario().device;
  return Ok(Reply("GetDeviceInformationResponse", Val("tds:Manufacturer", d.manufacturer) + Val("tds:Model", d.model) +
                                                      Val("tds:FirmwareVersion", d.firmwareVersion) +
                                                      Val("tds:SerialNumber", d.serialNumber) +
                                                      Val("tds:HardwareId", d.hardwareId)));
}

// Describes a single interface with a manual IPv4 address. The IP and hardware addresses come from
// the scenario, while the prefix length, the MTU and the name are fixed.
OperationReply GetNetworkInterfaces(OperationContext& c) {
  const DeviceIdentity& d = c.camera.GetScenario().device;
  const std::string ipv4 =
      El("tt:IPv4",
         Bool("tt:Enabled", true) +
             El("tt:Config", El("tt:Manual", Val("tt:Address", d.ipv4Address) + Int("tt:PrefixLength", kPrefixLength)) +
                                 Bool("tt:DHCP", false)));
  // The outer element is written out by hand because it carries a token attribute. The same "eth0"
  // serves as the token and as the interface name.
  return Ok(Reply("GetNetworkInterfacesResponse",
                  "<tds:NetworkInterfaces token=\"eth0\">" + Bool("tt:Enabled", true) +
                      El("tt:Info", Val("tt:Name", "eth0") + Val("tt:HwAddress", d.hwAddress) + Int("tt:MTU", kMtu)) +
                      ipv4 + "</tds:NetworkInterfaces>"));
}

OperationReply GetHostname(OperationContext& c) {
  return Ok(Reply("GetHostnameResponse",
                  El("tds:HostnameInformation",
                     Bool("tt:FromDHCP", false) + Val("tt:Name", c.camera.GetScenario().device.hostname))));
}

OperationReply GetDNS(OperationContext& c) {
  return Ok(Reply(
      "GetDNSResponse",
      El("tds:DNSInformation",
         Bool("tt:FromDHCP", false) +
             El("tt:DNSManual", Val("tt:Type", "IPv4") + Val("tt:IPv4Address", c.camera.GetScenario().device.dns)))));
}

OperationReply GetNetworkProtocols(OperationContext&) {
  // The ports come from the constants above and neither from the scenario nor from the request, so
  // a server listening elsewhere does not change this answer.
  auto protocol = [](const char* name, int port) {
    return El("tds:NetworkProtocols", Val("tt:Name", name) + Bool("tt:Enabled", true) + Int("tt:Port", port));
  };
  return Ok(Reply("GetNetworkProtocolsResponse",
                  protocol("HTTP", kHttpPort) + protocol("HTTPS", kHttpsPort) + protocol("RTSP", kRtspPort)));
}

OperationReply GetNetworkDefaultGateway(OperationContext& c) {
  return Ok(Reply("GetNetworkDefaultGatewayResponse",
                  El("tds:NetworkGateway", Val("tt:IPv4Address", c.camera.GetScenario().device.gateway))));
}

// The element name comes with its prefix because the device and device I/O services send the same
// list, once as tds:RelayOutputs and once as tmd:RelayOutputs. With no relays the result is empty
// and the response has no entries.
std::string RelayOutputs(OperationContext& c, const char* element) {
  std::string out;
  // Just the number of states is used here; whether a relay is on is not part of the reply.
  const auto states = c.camera.RelayStates();
  for (size_t i = 0; i < states.size(); ++i) {
    // The token is derived from the index, and SetRelayOutputState finds a relay by deriving it
    // again in the same way. Both must go on using RelayToken with the same numbering, or clients
    // would be refused the tokens they were given.
    out += std::string("<") + element + " token=\"" + CameraModel::RelayToken(i) + "\">" +
           El("tt:Properties", Val("tt:Mode", "Bistable") + Val("tt:DelayTime", "PT0S") + Val("tt:IdleState", "open")) +
           "</" + element + ">";
  }
  return out;
}

OperationReply GetRelayOutputs(OperationContext& c) {
  return Ok(Reply("GetRelayOutputsResponse", RelayOutputs(c, "tds:RelayOutputs")));
}

OperationReply SetRelayOutputState(OperationContext& c) {
  const std::string token = soap::ChildText(c.request, "RelayOutputToken");
  const std::string state = soap::ChildText(c.request, "LogicalState");
  // The state is checked before the token, so a request that is wrong in both gets this fault.
  // Past this point anything but "active" can only be "inactive", which is why one comparison is
  // enough for SetRelay.
  if (state != "active" && state != "inactive")
    return FaultReply("env:Sender", "ter:InvalidArgVal", "LogicalState must be active or inactive");
  const auto states = c.camera.RelayStates();
  // Compares the requested token with the one derived for each index, and hands the matching index
  // to the model. An unknown token, or a camera without relays, runs through to the fault at the
  // end.
  for (size_t i = 0; i < states.size(); ++i) {
    if (CameraModel::RelayToken(i) == token) {
      c.camera.SetRelay(i, state == "active");
      return Ok(Reply("SetRelayOutputStateResponse", ""));
    }
  }
  return FaultReply("env:Sender", "ter:InvalidArgVal", "No such relay output");
}

OperationReply SystemReboot(OperationContext& c) {
  // Tells the model about the request and does nothing else here: no restart is begun, and the 30
  // seconds in the message are text without a timer behind them.
  c.camera.CountReboot();
  return Ok(Reply("SystemRebootResponse", Val("tds:Message", "Rebooting in 30 seconds")));
}

OperationReply SetSystemFactoryDefault(OperationContext& c) {
  const std::string kind = soap::ChildText(c.request, "FactoryDefault");
  if (kind != "Hard" && kind != "Soft")
    return FaultReply("env:Sender", "ter:InvalidArgVal", "FactoryDefault must be Hard or Soft");
  return Ok(Reply("SetSystemFactoryDefaultResponse", ""));
}

OperationReply GetDigitalInputs(OperationContext& c) {
  std::string inputs;
  // Tokens are numbered from index 0 up to the scenario's count. A count of 0 gives an empty
  // response element and not a fault.
  for (int i = 0; i < c.camera.GetScenario().digitalInputs; ++i)
    inputs += "<tmd:DigitalInputs token=\"" + CameraModel::DigitalInputToken(static_cast<size_t>(i)) +
              "\" IdleState=\"open\"/>";
  return Ok(El("tmd:GetDigitalInputsResponse", inputs));
}

OperationReply DeviceIoGetRelayOutputs(OperationContext& c) {
  return Ok(El("tmd:GetRelayOutputsResponse", RelayOutputs(c, "tmd:RelayOutputs")));
}

struct Entry {
  const char* service;
  const char* operation;
  OperationHandler handler;
};
// The service is part of the key: GetRelayOutputs has a row for device and another for deviceio,
// with different handlers that send different prefixes. A new handler in this namespace gets
// registered only once it has a row here.
constexpr Entry kEntries[] = {
    {"device", "GetSystemDateAndTime", GetSystemDateAndTime},
    {"device", "SetSystemDateAndTime", SetSystemDateAndTime},
    {"device", "GetCapabilities", GetCapabilities},
    {"device", "GetServices", GetServices},
    {"device", "GetServiceCapabilities", GetServiceCapabilities},
    {"device", "GetDeviceInformation", GetDeviceInformation},
    {"device", "GetNetworkInterfaces", GetNetworkInterfaces},
    {"device", "GetHostname", GetHostname},
    {"device", "GetDNS", GetDNS},
    {"device", "GetNetworkProtocols", GetNetworkProtocols},
    {"device", "GetNetworkDefaultGateway", GetNetworkDefaultGateway},
    {"device", "GetRelayOutputs", GetRelayOutputs},
    {"device", "SetRelayOutputState", SetRelayOutputState},
    {"device", "SystemReboot", SystemReboot},
    {"device", "SetSystemFactoryDefault", SetSystemFactoryDefault},
    {"deviceio", "GetDigitalInputs", GetDigitalInputs},
    {"deviceio", "GetRelayOutputs", DeviceIoGetRelayOutputs},
};
}  // namespace

void DeviceOperations::Register(OperationTable& table) {
  for (const auto& e : kEntries) table.Add(e.service, e.operation, e.handler);
}

}  // namespace fakecam
