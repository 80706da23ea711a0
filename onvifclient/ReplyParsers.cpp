/*
 * Turns the response elements of ONVIF device, media, imaging, PTZ and event calls into plain
 * structs. A Reply function takes the response element, finds its children by local name, converts
 * their text and reports through its bool whether the reply can be used. The Of helpers read one
 * block and are shared, so that media1 and media2 replies, which spell much the same data
 * differently, end in the same types. Vectors handed in by the caller are appended to and not
 * cleared, so a reused vector keeps its old entries. A false result does not promise an untouched
 * output, since some functions check a value only after storing it. Nothing is kept between calls;
 * the only shared data are constant tables.
 */
#include "onvifclient/ReplyParsers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "onvifclient/XmlNav.h"

namespace onvif::parse {

using namespace onvif::xml;

namespace {

// The limit counts bytes, as std::string does. A text of 300 bytes with a limit of 255 keeps its
// first 255, and a shorter one passes through unchanged. It suits display and record fields, where
// a shortened text still serves; CreatePullPointReply refuses overlong values instead.
std::string Cut(std::string text, std::size_t maxChars) {
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

// Date and Time are sibling blocks, each with its own three numbers. The numbers are stored as
// sent, with no range check here; SystemDateAndTimeReply tests the year afterwards.
DateTimeUtc DateTimeOf(const pugi::xml_node& node) {
  DateTimeUtc out;
  const auto date = Child(node, "Date");
  const auto time = Child(node, "Time");
  out.year = ToInt(ChildText(date, "Year"));
  out.month = ToInt(ChildText(date, "Month"));
  out.day = ToInt(ChildText(date, "Day"));
  out.hour = ToInt(ChildText(time, "Hour"));
  out.minute = ToInt(ChildText(time, "Minute"));
  out.second = ToInt(ChildText(time, "Second"));
  return out;
}

// A missing block gives a default ServiceAddress without going through FromUrl, so callers can
// pass the result of Child straight in.
ServiceAddress AddressOf(const pugi::xml_node& block) {
  if (!block) return {};
  return ServiceAddress::FromUrl(ChildText(block, "XAddr"));
}

// Bounds are taken as the device sends them; nothing here checks that the minimum lies below the
// maximum.
IntRange IntRangeOf(const pugi::xml_node& node) {
  return {ToInt(ChildText(node, "Min")), ToInt(ChildText(node, "Max"))};
}
FloatRange FloatRangeOf(const pugi::xml_node& node) {
  return {ToFloat(ChildText(node, "Min")), ToFloat(ChildText(node, "Max"))};
}

// The element repeats, once per size, so a device that lists none gives an empty vector and not an
// error.
std::vector<Resolution> ResolutionsOf(const pugi::xml_node& node) {
  std::vector<Resolution> out;
  for (const auto& res : Children(node, "ResolutionsAvailable"))
    out.push_back({ToInt(ChildText(res, "Width")), ToInt(ChildText(res, "Height"))});
  return out;
}

// Collects a repeated element, such as several Mode entries, into one string per occurrence. Empty
// texts and duplicates are kept.
std::vector<std::string> TextsOf(const pugi::xml_node& node, std::string_view local) {
  std::vector<std::string> out;
  for (const auto& child : Children(node, local)) out.push_back(Text(child));
  return out;
}

// The values are matched to the members by position: token, name, source token, use count. The
// first three are all strings, so reordering them in the struct would still compile and silently
// swap them.
AudioSourceConfig AudioSourceConfigOf(const pugi::xml_node& node) {
  return {AttrText(node, "token"), ChildText(node, "Name"), ChildText(node, "SourceToken"),
          ToInt(ChildText(node, "UseCount"))};
}

AudioEncoderConfig AudioEncoderConfigOf(const pugi::xml_node& node) {
  AudioEncoderConfig out;
  out.token = AttrText(node, "token");
  out.name = ChildText(node, "Name");
  out.encoding = ChildText(node, "Encoding");
  out.useCount = ToInt(ChildText(node, "UseCount"));
  out.bitrate = ToInt(ChildText(node, "Bitrate"));
  out.sampleRate = ToInt(ChildText(node, "SampleRate"));
  return out;
}

// Filled by position like AudioSourceConfigOf, with the node token in third place, so the member
// order of PtzConfig matters here too.
PtzConfig PtzConfigOf(const pugi::xml_node& node) {
  return {AttrText(node, "token"), ChildText(node, "Name"), ChildText(node, "NodeToken"),
          ToInt(ChildText(node, "UseCount"))};
}

// Works for a config type that has token, name and useCount members; other members keep their
// defaults. AnalyticsConfigsReply relies on this and adds modules and rules afterwards, whereas a
// profile gets the analytics configuration without them.
template <class Config>
Config NamedConfigOf(const pugi::xml_node& node) {
  Config config;
  config.token = AttrText(node, "token");
  config.name = ChildText(node, "Name");
  config.useCount = ToInt(ChildText(node, "UseCount"));
  return config;
}

// The token, fixed flag and name, which media1 and media2 profiles spell alike.
void NameProfile(const pugi::xml_node& node, MediaProfile& profile) {
  profile.token = AttrText(node, "token");
  profile.fixed = ToBool(AttrText(node, "fixed"));
  profile.name = ChildText(node, "Name");
}

// The configurations a profile holds, by the element names of its media version.
void ConfigurationsOf(const pugi::xml_node& holder, MediaProfile& profile, std::string_view videoSource,
                      std::string_view videoEncoder, std::string_view audioSource, std::string_view audioEncoder,
                      std::string_view analytics, std::string_view ptz, std::string_view metadata) {
  // A member is assigned only when its element exists, so a profile without, say, a PTZ
  // configuration keeps ptz as it was constructed. The seven names share one type, so the compiler
  // can't catch two of them swapped at a call.
  if (auto n = Child(holder, videoSource)) profile.videoSource = VideoSourceConfigOf(n);
  if (auto n = Child(holder, videoEncoder)) profile.videoEncoder = VideoEncoderConfigOf(n);
  if (auto n = Child(holder, audioSource)) profile.audioSource = AudioSourceConfigOf(n);
  if (auto n = Child(holder, audioEncoder)) profile.audioEncoder = AudioEncoderConfigOf(n);
  if (auto n = Child(holder, analytics)) profile.analytics = NamedConfigOf<AnalyticsConfig>(n);
  if (auto n = Child(holder, ptz)) profile.ptz = PtzConfigOf(n);
  if (auto n = Child(holder, metadata)) profile.metadata = NamedConfigOf<MetadataConfig>(n);
}

// A null node has no children in pugixml, so a missing parent element gives two empty lists.
ItemList ItemListOf(const pugi::xml_node& node) {
  ItemList out;
  // One walk over the children; simple items and element items each keep their own order.
  for (auto item = node.first_child(); item; item = item.next_sibling()) {
    // Skips whitespace text and comments between the items, which pugixml may hold as nodes of
    // their own.
    if (item.type() != pugi::node_element) continue;
    const std::string_view local = LocalName(item.name());
    if (local == "SimpleItem") {
      out.simple.push_back({AttrText(item, "Name"), AttrText(item, "Value")});
    } else if (local == "ElementItem") {
      // An element item holds markup instead of a plain value, so its content is kept as XML text
      // for a later reader to parse.
      out.elements.push_back({AttrText(item, "Name"), InnerXml(item)});
    }
  }
  return out;
}

// Namespace prefixes of the element names and attribute names in a subtree ("" for unprefixed elements).
std::vector<std::string> PrefixesUsed(const pugi::xml_node& node) {
  // Walks the subtree depth first and lists each prefix once, in order of first use. For an
  // element a:b with the attributes c and d:e, the result is a and d; c adds nothing.
  std::vector<std::string> out;
  auto add = [&out](const char* name, bool element) {
    const std::string_view text(name);
    const auto colon = text.find(':');
    // In XML a default namespace applies to unprefixed elements but never to unprefixed
    // attributes. So a bare element name counts as the empty prefix, while a bare attribute name,
    // a plain xmlns included, needs no declaration.
    if (colon == std::string_view::npos && !element) return;
    std::string prefix(colon == std::string_view::npos ? std::string_view() : text.substr(0, colon));
    // Attributes such as xmlns:a are declarations and not uses, and the xml prefix is bound by the
    // XML standard itself, so neither has to be looked up.
    if (prefix == "xmlns" || prefix == "xml") return;
    if (std::find(out.begin(), out.end(), prefix) == out.end()) out.push_back(prefix);
  };
  add(node.name(), true);
  for (auto attr = node.first_attribute(); attr; attr = attr.next_attribute()) add(attr.name(), false);
  for (auto child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element)
      for (auto& prefix : PrefixesUsed(child))
        if (std::find(out.begin(), out.end(), prefix) == out.end()) out.push_back(prefix);
  return out;
}

// Pairs a namespace with a pointer to the Capabilities member that takes its address, so
// ServicesReply can fill the right member by a table lookup. A further service needs only a new
// row and a larger array size.
struct ServiceSlot {
  std::string_view ns;
  ServiceAddress Capabilities::*address;
};
// Namespaces of GetServices entries and where their addresses go.
constexpr std::array<ServiceSlot, 10> kServiceSlots = {{
    {"http://www.onvif.org/ver10/device/wsdl", &Capabilities::device},
    {"http://www.onvif.org/ver10/media/wsdl", &Capabilities::media},
    {"http://www.onvif.org/ver20/media/wsdl", &Capabilities::media2},
    {"http://www.onvif.org/ver10/events/wsdl", &Capabilities::events},
    {"http://www.onvif.org/ver20/ptz/wsdl", &Capabilities::ptz},
    {"http://www.onvif.org/ver20/imaging/wsdl", &Capabilities::imaging},
    {"http://www.onvif.org/ver10/deviceIO/wsdl", &Capabilities::deviceIO},
    {"http://www.onvif.org/ver20/analytics/wsdl", &Capabilities::analytics},
    {"http://www.onvif.org/ver10/recording/wsdl", &Capabilities::recording},
    {"http://www.onvif.org/ver10/replay/wsdl", &Capabilities::replay},
}};

}  // namespace

// Has external linkage, and ConfigurationsOf calls it above this point, so its declaration has to
// stay in the header. It serves media1 and media2 alike, because both use the same child names for
// this block.
VideoSourceConfig VideoSourceConfigOf(const pugi::xml_node& node) {
  VideoSourceConfig out;
  out.token = AttrText(node, "token");
  out.name = ChildText(node, "Name");
  out.useCount = ToInt(ChildText(node, "UseCount"));
  out.sourceToken = ChildText(node, "SourceToken");
  const auto bounds = Child(node, "Bounds");
  out.bounds = {ToInt(AttrText(bounds, "x")), ToInt(AttrText(bounds, "y")), ToInt(AttrText(bounds, "width")),
                ToInt(AttrText(bounds, "height"))};
  // The rotation stays unset when the device sends no Rotate element, which keeps "not offered"
  // apart from "offered but switched off".
  if (const auto rotate = Child(Child(node, "Extension"), "Rotate")) {
    VideoSourceRotation rotation;
    rotation.mode = ChildText(rotate, "Mode");
    // Degree is optional inside Rotate. It is set only when sent, so a missing angle is not
    // mistaken for an angle of 0.
    if (const auto degree = Child(rotate, "Degree")) rotation.degree = ToInt(Text(degree));
    out.rotate = rotation;
  }
  return out;
}

// Reads both media versions with one pass: fields spelled alike come first, then the media2
// attributes, then the media1 codec blocks, which override them. The order of these steps decides
// which value wins.
VideoEncoderConfig VideoEncoderConfigOf(const pugi::xml_node& node) {
  VideoEncoderConfig out;
  out.token = AttrText(node, "token");
  out.name = ChildText(node, "Name");
  out.useCount = ToInt(ChildText(node, "UseCount"));
  // The original text is kept next to the enum, so an encoding name can still be shown or compared
  // as the device wrote it.
  out.encodingText = ChildText(node, "Encoding");
  out.encoding = VideoEncodingFromText(out.encodingText);
  const auto resolution = Child(node, "Resolution");
  out.width = ToInt(ChildText(resolution, "Width"));
  out.height = ToInt(ChildText(resolution, "Height"));
  out.quality = ToFloat(ChildText(node, "Quality"));
  const auto rate = Child(node, "RateControl");
  // Records whether the block was there at all, since limits of 0 alone would not tell a missing
  // RateControl from one that sends zeros.
  out.hasRateControl = static_cast<bool>(rate);
  out.frameRateLimit = ToInt(ChildText(rate, "FrameRateLimit"));
  out.encodingInterval = ToInt(ChildText(rate, "EncodingInterval"));
  out.bitrateLimit = ToInt(ChildText(rate, "BitrateLimit"));
  out.constantBitRate = ToBool(AttrText(rate, "ConstantBitRate"));
  // media2 carries GOP and profile as attributes; media1 in the codec's own block.
  out.govLength = ToInt(AttrText(node, "GovLength"));
  out.profile = AttrText(node, "Profile");
  // A codec block, when present, replaces both attribute values. With a GovLength attribute of 30
  // and an H264 block saying 50, the result is 50. H264 is tried first, so an MPEG4 block next to
  // it is ignored and hasMpeg4 keeps its default.
  if (const auto h264 = Child(node, "H264")) {
    out.hasH264 = true;
    out.govLength = ToInt(ChildText(h264, "GovLength"));
    out.profile = ChildText(h264, "H264Profile");
  } else if (const auto mpeg4 = Child(node, "MPEG4")) {
    out.hasMpeg4 = true;
    out.govLength = ToInt(ChildText(mpeg4, "GovLength"));
    out.profile = ChildText(mpeg4, "Mpeg4Profile");
  }
  // The flag may come as a child element or as an attribute; either one being true is enough.
  out.guaranteedFrameRate =
      ToBool(ChildText(node, "GuaranteedFrameRate")) || ToBool(AttrText(node, "GuaranteedFrameRate"));
  // Assigned only when sent, so the default of the struct survives a reply without a timeout.
  if (const auto timeout = Child(node, "SessionTimeout")) out.sessionTimeout = Text(timeout);
  if (const auto multicast = Child(node, "Multicast")) {
    const auto address = Child(multicast, "Address");
    out.multicast.addressType = ChildText(address, "Type");
    // Only the exact type IPv6 selects the IPv6 element; an empty or other type reads the IPv4
    // one. That is why the type can be defaulted to IPv4 after this choice without changing the
    // address.
    out.multicast.address =
        out.multicast.addressType == "IPv6" ? ChildText(address, "IPv6Address") : ChildText(address, "IPv4Address");
    if (out.multicast.addressType.empty()) out.multicast.addressType = "IPv4";
    // Members inside a Multicast block never end up with an empty address; without the block, the
    // multicast defaults of the struct stay.
    if (out.multicast.address.empty()) out.multicast.address = "0.0.0.0";
    out.multicast.port = ToInt(ChildText(multicast, "Port"));
    out.multicast.ttl = ToInt(ChildText(multicast, "TTL"));
    out.multicast.autoStart = ToBool(ChildText(multicast, "AutoStart"));
  }
  return out;
}

// UTC is required and local time is optional.
bool SystemDateAndTimeReply(const pugi::xml_node& r, SystemDateAndTime& out) {
  const auto info = Child(r, "SystemDateAndTime");
  const auto utc = Child(info, "UTCDateTime");
  if (!info || !utc) return false;
  // Anything but NTP counts as manual, a missing type included.
  out.manual = ChildText(info, "DateTimeType") != "NTP";
  out.daylightSavings = ToBool(ChildText(info, "DaylightSavings"));
  out.timeZone = PathText(info, {"TimeZone", "TZ"});
  out.utc = DateTimeOf(utc);
  out.local = DateTimeOf(Child(info, "LocalDateTime"));
  // Rejects a date whose year did not convert to a positive number. The output has been filled by
  // then, so the caller must look at the result before using it.
  return out.utc.year > 0;
}

// The main addresses are overwritten even when their block is missing, while deviceIO, recording
// and replay are touched only when present. ServicesReply differs: it replaces an address only
// when it has a new one. So on a shared Capabilities object the order of the two calls affects the
// result.
bool CapabilitiesReply(const pugi::xml_node& r, Capabilities& out) {
  const auto caps = Child(r, "Capabilities");
  if (!caps) return false;
  out.device = AddressOf(Child(caps, "Device"));
  out.media = AddressOf(Child(caps, "Media"));
  out.events = AddressOf(Child(caps, "Events"));
  out.ptz = AddressOf(Child(caps, "PTZ"));
  out.imaging = AddressOf(Child(caps, "Imaging"));
  out.analytics = AddressOf(Child(caps, "Analytics"));
  // Keeps an earlier true: a PTZ service already found is not forgotten because this reply lacks
  // one.
  out.hasPtz = out.hasPtz || out.ptz.present;
  out.wsPullPointSupport = ToBool(ChildText(Child(caps, "Events"), "WSPullPointSupport"));
  out.inputConnectorCount = ToInt(PathText(caps, {"Device", "IO", "InputConnectors"}));
  out.relayOutputCount = ToInt(PathText(caps, {"Device", "IO", "RelayOutputs"}));
  const auto extension = Child(caps, "Extension");
  if (const auto io = Child(extension, "DeviceIO")) {
    out.deviceIO = AddressOf(io);
    out.videoSourceCount = ToInt(ChildText(io, "VideoSources"));
    // The DeviceIO count takes precedence over the one read from Device/IO above. With 1 there and
    // 4 here the result is 4; without this element the 1 stays.
    if (const auto relays = Child(io, "RelayOutputs")) out.relayOutputCount = ToInt(Text(relays));
  }
  if (const auto recording = Child(extension, "Recording")) out.recording = AddressOf(recording);
  if (const auto replay = Child(extension, "Replay")) out.replay = AddressOf(replay);
  return true;
}

// Compares whole namespace strings, so a service with a namespace outside the table is skipped.
// When a namespace appears twice, the last entry with a usable address wins. A reply with no
// Service element still succeeds and leaves the addresses as they were.
bool ServicesReply(const pugi::xml_node& r, Capabilities& out) {
  for (const auto& service : Children(r, "Service")) {
    const std::string ns = ChildText(service, "Namespace");
    for (const auto& slot : kServiceSlots) {
      if (slot.ns != ns) continue;
      const ServiceAddress address = ServiceAddress::FromUrl(ChildText(service, "XAddr"));
      // The presence test stops an entry with an unusable XAddr from wiping out an address that is
      // already known.
      if (address.present) out.*slot.address = address;
    }
  }
  // Both flags are worked out after the loop, from the addresses as they now stand, so addresses
  // stored before this call count as well.
  out.hasMedia2 = out.media2.present;
  out.hasPtz = out.ptz.present;
  return true;
}

// Missing fields do not fail the reply; each value is limited separately to kMaxDeviceInfoChars
// bytes.
bool DeviceInformationReply(const pugi::xml_node& r, DeviceInformation& out) {
  out.manufacturer = Cut(ChildText(r, "Manufacturer"), kMaxDeviceInfoChars);
  out.model = Cut(ChildText(r, "Model"), kMaxDeviceInfoChars);
  out.firmwareVersion = Cut(ChildText(r, "FirmwareVersion"), kMaxDeviceInfoChars);
  out.serialNumber = Cut(ChildText(r, "SerialNumber"), kMaxDeviceInfoChars);
  out.hardwareId = Cut(ChildText(r, "HardwareId"), kMaxDeviceInfoChars);
  return true;
}

bool NetworkInterfacesReply(const pugi::xml_node& r, std::vector<NetworkInterface>& out) {
  for (const auto& node : Children(r, "NetworkInterfaces")) {
    NetworkInterface item;
    item.token = AttrText(node, "token");
    item.enabled = ToBool(ChildText(node, "Enabled"));
    const auto info = Child(node, "Info");
    item.name = ChildText(info, "Name");
    item.hwAddress = ChildText(info, "HwAddress");
    item.mtu = ToInt(ChildText(info, "MTU"));
    const auto ipv4 = Child(node, "IPv4");
    item.ipv4Enabled = ToBool(ChildText(ipv4, "Enabled"));
    const auto config = Child(ipv4, "Config");
    item.ipv4Dhcp = ToBool(ChildText(config, "DHCP"));
    // The DHCP flag picks the preferred block, then the two fallbacks take whichever exists. With
    // DHCP on but only a Manual block sent, the manual address is used; with DHCP off and only
    // FromDHCP sent, that one is. ipv4Dhcp still reports the flag as sent, so it need not match
    // the block used.
    auto address = Child(config, item.ipv4Dhcp ? "FromDHCP" : "Manual");
    if (!address) address = Child(config, "Manual");
    if (!address) address = Child(config, "FromDHCP");
    item.ipv4Address = ChildText(address, "Address");
    item.ipv4PrefixLength = ToInt(ChildText(address, "PrefixLength"));
    out.push_back(std::move(item));
  }
  return true;
}

// Requires the information block but not a name, so true can come with an empty name.
bool HostnameReply(const pugi::xml_node& r, HostnameInformation& out) {
  const auto info = Child(r, "HostnameInformation");
  if (!info) return false;
  out.fromDhcp = ToBool(ChildText(info, "FromDHCP"));
  out.name = ChildText(info, "Name");
  return true;
}

bool DnsReply(const pugi::xml_node& r, DnsInformation& out) {
  const auto info = Child(r, "DNSInformation");
  if (!info) return false;
  out.fromDhcp = ToBool(ChildText(info, "FromDHCP"));
  out.searchDomains = TextsOf(info, "SearchDomain");
  // Walks the children directly instead of searching for one name at a time, so DHCP and manual
  // servers stay in the order the device lists them.
  for (auto child = info.first_child(); child; child = child.next_sibling()) {
    const auto local = LocalName(child.name());
    if (local != "DNSFromDHCP" && local != "DNSManual") continue;
    std::string address = ChildText(child, "IPv4Address");
    // IPv4 wins when an entry carries both kinds, and an entry with neither is dropped, so this
    // loop adds no empty server names.
    if (address.empty()) address = ChildText(child, "IPv6Address");
    if (!address.empty()) out.servers.push_back(address);
  }
  return true;
}

bool NetworkProtocolsReply(const pugi::xml_node& r, std::vector<NetworkProtocol>& out) {
  for (const auto& node : Children(r, "NetworkProtocols")) {
    NetworkProtocol item;
    item.name = ChildText(node, "Name");
    item.enabled = ToBool(ChildText(node, "Enabled"));
    // One protocol may list several ports; all are kept under the same entry.
    for (const auto& port : Children(node, "Port")) item.ports.push_back(ToInt(Text(port)));
    out.push_back(std::move(item));
  }
  return true;
}

// Both address lists may come back empty with a true result; only a missing NetworkGateway block
// fails.
bool NetworkGatewayReply(const pugi::xml_node& r, NetworkGateway& out) {
  const auto gateway = Child(r, "NetworkGateway");
  if (!gateway) return false;
  out.ipv4 = TextsOf(gateway, "IPv4Address");
  out.ipv6 = TextsOf(gateway, "IPv6Address");
  return true;
}

bool RelayOutputsReply(const pugi::xml_node& r, std::vector<RelayOutput>& out) {
  for (const auto& node : Children(r, "RelayOutputs")) {
    RelayOutput item;
    item.token = AttrText(node, "token");
    const auto properties = Child(node, "Properties");
    // Mode and IdleState are compared exactly, upper and lower case included. A missing or unknown
    // value reads as false, that is, not bistable and not idle open. The delay stays in its text
    // form.
    item.bistable = ChildText(properties, "Mode") == "Bistable";
    item.delayTime = ChildText(properties, "DelayTime");
    item.idleOpen = ChildText(properties, "IdleState") == "open";
    out.push_back(std::move(item));
  }
  return true;
}

bool DigitalInputsReply(const pugi::xml_node& r, std::vector<DigitalInput>& out) {
  for (const auto& node : Children(r, "DigitalInputs"))
    out.push_back({AttrText(node, "token"), AttrText(node, "IdleState") == "open"});
  return true;
}

// The message is optional, so an empty one still counts as an accepted reboot.
bool SystemRebootReply(const pugi::xml_node& r, std::string& message) {
  message = ChildText(r, "Message");
  return true;
}

bool AnyReply(const pugi::xml_node&) { return true; }

// In media1 the configurations are direct children of the profile element, so the profile node
// itself serves as the holder.
bool ProfilesReply(const pugi::xml_node& r, std::vector<MediaProfile>& out) {
  for (const auto& node : Children(r, "Profiles")) {
    MediaProfile profile;
    NameProfile(node, profile);
    ConfigurationsOf(node, profile, "VideoSourceConfiguration", "VideoEncoderConfiguration", "AudioSourceConfiguration",
                     "AudioEncoderConfiguration", "VideoAnalyticsConfiguration", "PTZConfiguration",
                     "MetadataConfiguration");
    out.push_back(std::move(profile));
  }
  return true;
}

bool Media2ProfilesReply(const pugi::xml_node& r, std::vector<Media2Profile>& out) {
  for (const auto& node : Children(r, "Profiles")) {
    Media2Profile profile;
    NameProfile(node, profile);
    // In media2 the configurations sit one level deeper and drop the Configuration suffix, hence
    // the other holder and the shorter names. Passing this profile to the shared helpers works
    // because Media2Profile derives from MediaProfile.
    const auto configurations = Child(node, "Configurations");
    ConfigurationsOf(configurations, profile, "VideoSource", "VideoEncoder", "AudioSource", "AudioEncoder", "Analytics",
                     "PTZ", "Metadata");
    // Only the presence of these two is recorded; their contents are not read.
    profile.hasAudioOutput = static_cast<bool>(Child(configurations, "AudioOutput"));
    profile.hasAudioDecoder = static_cast<bool>(Child(configurations, "AudioDecoder"));
    out.push_back(std::move(profile));
  }
  return true;
}

bool StreamUriReply(const pugi::xml_node& r, std::string& uri) {
  // media1 nests the address in MediaUri, while media2 puts Uri directly under the response. The
  // nested form is tried first, and only when both are empty does the call fail.
  uri = PathText(r, {"MediaUri", "Uri"});
  if (uri.empty()) uri = ChildText(r, "Uri");
  return !uri.empty();
}

bool VideoSourceConfigsReply(const pugi::xml_node& r, std::vector<VideoSourceConfig>& out) {
  for (const auto& node : Children(r, "Configurations")) out.push_back(VideoSourceConfigOf(node));
  return true;
}

bool VideoEncoderConfigsReply(const pugi::xml_node& r, std::vector<VideoEncoderConfig>& out) {
  for (const auto& node : Children(r, "Configurations")) out.push_back(VideoEncoderConfigOf(node));
  return true;
}

// media1 sends a single Options element with a block per codec; this splits it into one entry per
// codec found, the shape media2 delivers directly. If no known codec block is present, the call
// succeeds and adds nothing.
bool VideoEncoderOptionsReply(const pugi::xml_node& r, std::vector<VideoEncoderOptions>& out) {
  const auto options = Child(r, "Options");
  if (!options) return false;
  struct Block {
    std::string_view element;
    std::string_view profiles;
  };
  // The codec blocks of media1 options, each with its profile list element.
  constexpr std::array<Block, 3> kBlocks = {
      {{"JPEG", ""}, {"MPEG4", "Mpeg4ProfilesSupported"}, {"H264", "H264ProfilesSupported"}}};
  // The quality range stands outside the codec blocks, so it is read once and copied into every
  // entry.
  const IntRange quality = IntRangeOf(Child(options, "QualityRange"));
  const auto extension = Child(options, "Extension");
  for (const auto& block : kBlocks) {
    const auto node = Child(options, block.element);
    if (!node) continue;
    VideoEncoderOptions item;
    item.encodingText = std::string(block.element);
    item.encoding = VideoEncodingFromText(item.encodingText);
    item.quality = quality;
    item.resolutions = ResolutionsOf(node);
    item.frameRate = IntRangeOf(Child(node, "FrameRateRange"));
    item.encodingInterval = IntRangeOf(Child(node, "EncodingIntervalRange"));
    item.govLength = IntRangeOf(Child(node, "GovLengthRange"));
    // The empty name in the JPEG row marks a codec without a profile list, so no lookup is made
    // for it.
    if (!block.profiles.empty()) item.profiles = TextsOf(node, block.profiles);
    // The bitrate range is not in the codec block itself but in a block of the same name under
    // Extension.
    item.bitrate = IntRangeOf(Child(Child(extension, block.element), "BitrateRange"));
    out.push_back(std::move(item));
  }
  return true;
}

// Each Options element already describes one encoding, so it maps to one entry. Several values
// that media1 sends as child elements are attributes here.
bool Media2EncoderOptionsReply(const pugi::xml_node& r, std::vector<VideoEncoderOptions>& out) {
  for (const auto& node : Children(r, "Options")) {
    VideoEncoderOptions item;
    item.encodingText = ChildText(node, "Encoding");
    item.encoding = VideoEncodingFromText(item.encodingText);
    item.quality = IntRangeOf(Child(node, "QualityRange"));
    item.resolutions = ResolutionsOf(node);
    item.bitrate = IntRangeOf(Child(node, "BitrateRange"));
    const auto gov = SplitList(AttrText(node, "GovLengthRange"));
    // The attribute holds a list with the minimum first: the two items 1 and 60 give a range from
    // 1 to 60. With fewer than two items the range keeps its default, and items after the second
    // are ignored.
    if (gov.size() >= 2) item.govLength = {ToInt(gov[0]), ToInt(gov[1])};
    // media2 lists the single rates it supports, so they go to a list of their own and the
    // frameRate range, which media1 fills, is left at its default.
    for (const auto& rate : SplitList(AttrText(node, "FrameRatesSupported")))
      item.frameRatesSupported.push_back(ToFloat(rate));
    item.profiles = SplitList(AttrText(node, "ProfilesSupported"));
    item.constantBitRateSupported = ToBool(AttrText(node, "ConstantBitRateSupported"));
    out.push_back(std::move(item));
  }
  return true;
}

bool AudioEncoderConfigsReply(const pugi::xml_node& r, std::vector<AudioEncoderConfig>& out) {
  for (const auto& node : Children(r, "Configurations")) out.push_back(AudioEncoderConfigOf(node));
  return true;
}

bool AudioOutputsReply(const pugi::xml_node& r, std::vector<AudioOutput>& out) {
  for (const auto& node : Children(r, "AudioOutputs")) out.push_back({AttrText(node, "token")});
  return true;
}

// Both forms are checked for each Options element, so no media version has to be passed in. One
// media1 element can add several encodings, and repeated ones are not merged.
bool AudioDecoderOptionsReply(const pugi::xml_node& r, std::vector<std::string>& encodings) {
  struct Block {
    std::string_view element;
    const char* encoding;
  };
  // media1 names one block per decoder; media2 lists Options with an Encoding each.
  constexpr std::array<Block, 3> kBlocks = {
      {{"AACDecOptions", "AAC"}, {"G711DecOptions", "G711"}, {"G726DecOptions", "G726"}}};
  for (const auto& options : Children(r, "Options")) {
    const std::string encoding = ChildText(options, "Encoding");
    if (!encoding.empty()) encodings.push_back(encoding);
    for (const auto& block : kBlocks)
      if (Child(options, block.element)) encodings.push_back(block.encoding);
  }
  return true;
}

// Modules and rules of an analytics configuration, each with its Parameters items.
std::vector<AnalyticsEntry> AnalyticsEntriesOf(const pugi::xml_node& holder, std::string_view local) {
  std::vector<AnalyticsEntry> out;
  for (const auto& node : Children(holder, local))
    out.push_back({AttrText(node, "Name"), AttrText(node, "Type"), ItemListOf(Child(node, "Parameters"))});
  return out;
}

bool AnalyticsConfigsReply(const pugi::xml_node& r, std::vector<AnalyticsConfig>& out) {
  for (const auto& node : Children(r, "Configurations")) {
    AnalyticsConfig config = NamedConfigOf<AnalyticsConfig>(node);
    // Modules and rules have the same layout but different parents, so one helper reads both,
    // given the parent and the element name.
    config.modules = AnalyticsEntriesOf(Child(node, "AnalyticsEngineConfiguration"), "AnalyticsModule");
    config.rules = AnalyticsEntriesOf(Child(node, "RuleEngineConfiguration"), "Rule");
    out.push_back(std::move(config));
  }
  return true;
}

bool UsersReply(const pugi::xml_node& r, std::vector<OnvifUser>& out) {
  for (const auto& node : Children(r, "User")) {
    OnvifUser user;
    user.name = ChildText(node, "Username");
    const std::string level = ChildText(node, "UserLevel");
    // The stored level is the index in kUserLevels, so the order of that array is part of the
    // meaning of the number. A level text that isn't in the array leaves user.level at its
    // default.
    for (size_t i = 0; i < std::size(kUserLevels); ++i)
      if (level == kUserLevels[i]) user.level = static_cast<int>(i);
    out.push_back(std::move(user));
  }
  return true;
}

bool PtzNodesReply(const pugi::xml_node& r, std::vector<PtzNode>& out) {
  for (const auto& node : Children(r, "PTZNode")) {
    PtzNode item;
    item.token = AttrText(node, "token");
    item.fixedHomePosition = ToBool(AttrText(node, "FixedHomePosition"));
    item.name = ChildText(node, "Name");
    item.maximumNumberOfPresets = ToInt(ChildText(node, "MaximumNumberOfPresets"));
    item.homeSupported = ToBool(ChildText(node, "HomeSupported"));
    const auto spaces = Child(node, "SupportedPTZSpaces");
    // A movement type counts as supported when its space element exists; its content is not
    // checked. Ranges are read below only for the continuous spaces, while
    // PtzConfigurationOptionsReply also reads the absolute ones.
    item.absolutePanTilt = static_cast<bool>(Child(spaces, "AbsolutePanTiltPositionSpace"));
    item.continuousPanTilt = static_cast<bool>(Child(spaces, "ContinuousPanTiltVelocitySpace"));
    item.relativePanTilt = static_cast<bool>(Child(spaces, "RelativePanTiltTranslationSpace"));
    item.absoluteZoom = static_cast<bool>(Child(spaces, "AbsoluteZoomPositionSpace"));
    item.continuousZoom = static_cast<bool>(Child(spaces, "ContinuousZoomVelocitySpace"));
    item.relativeZoom = static_cast<bool>(Child(spaces, "RelativeZoomTranslationSpace"));
    const auto velocity = Child(spaces, "ContinuousPanTiltVelocitySpace");
    item.continuousPanX = FloatRangeOf(Child(velocity, "XRange"));
    item.continuousTiltY = FloatRangeOf(Child(velocity, "YRange"));
    item.continuousZoomX = FloatRangeOf(Path(spaces, {"ContinuousZoomVelocitySpace", "XRange"}));
    out.push_back(std::move(item));
  }
  return true;
}

bool PtzConfigurationOptionsReply(const pugi::xml_node& r, PtzConfigurationOptions& out) {
  const auto options = Child(r, "PTZConfigurationOptions");
  if (!options) return false;
  const auto spaces = Child(options, "Spaces");
  const auto continuous = Child(spaces, "ContinuousPanTiltVelocitySpace");
  out.continuousPanX = FloatRangeOf(Child(continuous, "XRange"));
  out.continuousTiltY = FloatRangeOf(Child(continuous, "YRange"));
  out.continuousZoomX = FloatRangeOf(Path(spaces, {"ContinuousZoomVelocitySpace", "XRange"}));
  const auto absolute = Child(spaces, "AbsolutePanTiltPositionSpace");
  out.absolutePanX = FloatRangeOf(Child(absolute, "XRange"));
  out.absoluteTiltY = FloatRangeOf(Child(absolute, "YRange"));
  out.absoluteZoomX = FloatRangeOf(Path(spaces, {"AbsoluteZoomPositionSpace", "XRange"}));
  const auto timeout = Child(options, "PTZTimeout");
  // The timeout limits stay as text, unlike the ranges above, which become floats.
  out.timeoutMin = ChildText(timeout, "Min");
  out.timeoutMax = ChildText(timeout, "Max");
  return true;
}

// Only the ImagingOptions element is required. The lists of modes show what can be chosen, and the
// ranges give the limits for the matching values in ImagingSettings.
bool ImagingOptionsReply(const pugi::xml_node& r, ImagingOptions& out) {
  const auto options = Child(r, "ImagingOptions");
  if (!options) return false;
  const auto backlight = Child(options, "BacklightCompensation");
  out.backlightModes = TextsOf(backlight, "Mode");
  out.backlightLevel = FloatRangeOf(Child(backlight, "Level"));
  out.brightness = FloatRangeOf(Child(options, "Brightness"));
  out.colorSaturation = FloatRangeOf(Child(options, "ColorSaturation"));
  out.contrast = FloatRangeOf(Child(options, "Contrast"));
  out.sharpness = FloatRangeOf(Child(options, "Sharpness"));
  const auto exposure = Child(options, "Exposure");
  out.exposureModes = TextsOf(exposure, "Mode");
  out.exposurePriorities = TextsOf(exposure, "Priority");
  // Bounds of a value: its own range when given, else from the lowest minimum to the highest maximum.
  auto bounds = [&](std::string_view value, std::string_view low, std::string_view high) {
    if (const auto own = Child(exposure, value)) return FloatRangeOf(own);
    return FloatRange{ToFloat(PathText(exposure, {low, "Min"})), ToFloat(PathText(exposure, {high, "Max"}))};
  };
  // Take a MinExposureTime of 10 to 100 and a MaxExposureTime of 50 to 40000. Without an
  // ExposureTime element the result runs from 10 to 40000; with one, both are ignored and its own
  // range is used.
  out.exposureTime = bounds("ExposureTime", "MinExposureTime", "MaxExposureTime");
  out.gain = bounds("Gain", "MinGain", "MaxGain");
  out.iris = bounds("Iris", "MinIris", "MaxIris");
  out.irCutModes = TextsOf(options, "IrCutFilterModes");
  const auto wdr = Child(options, "WideDynamicRange");
  out.wdrModes = TextsOf(wdr, "Mode");
  out.wdrLevel = FloatRangeOf(Child(wdr, "Level"));
  const auto balance = Child(options, "WhiteBalance");
  out.whiteBalanceModes = TextsOf(balance, "Mode");
  out.yrGain = FloatRangeOf(Child(balance, "YrGain"));
  out.ybGain = FloatRangeOf(Child(balance, "YbGain"));
  return true;
}

// Optional values keep a setting the device does not report apart from one that is 0. Members of a
// missing group, such as Exposure, are not assigned at all, so the output should start out fresh;
// otherwise values of an earlier reply remain.
bool ImagingSettingsReply(const pugi::xml_node& r, ImagingSettings& out) {
  const auto settings = Child(r, "ImagingSettings");
  if (!settings) return false;
  // Gives no value when the element is missing and its text when it exists, the counterpart of
  // OptionalFloat for strings.
  auto text = [](const pugi::xml_node& node, std::string_view local) -> std::optional<std::string> {
    if (const auto child = Child(node, local)) return Text(child);
    return std::nullopt;
  };
  if (const auto backlight = Child(settings, "BacklightCompensation")) {
    // Once the group exists, the mode is assigned from ChildText even if the Mode element is
    // missing; the exposure mode below goes through the lambda and stays without a value in that
    // case.
    out.backlightMode = ChildText(backlight, "Mode");
    out.backlightLevel = OptionalFloat(backlight, "Level");
  }
  out.brightness = OptionalFloat(settings, "Brightness");
  out.colorSaturation = OptionalFloat(settings, "ColorSaturation");
  out.contrast = OptionalFloat(settings, "Contrast");
  out.sharpness = OptionalFloat(settings, "Sharpness");
  if (const auto exposure = Child(settings, "Exposure")) {
    out.exposureMode = text(exposure, "Mode");
    out.exposurePriority = text(exposure, "Priority");
    if (const auto window = Child(exposure, "Window"))
      out.exposureWindow = Bounds{ToInt(AttrText(window, "left")), ToInt(AttrText(window, "top")),
                                  ToInt(AttrText(window, "right")), ToInt(AttrText(window, "bottom"))};
    out.exposureTime = OptionalFloat(exposure, "ExposureTime");
    out.minExposureTime = OptionalFloat(exposure, "MinExposureTime");
    out.maxExposureTime = OptionalFloat(exposure, "MaxExposureTime");
    out.gain = OptionalFloat(exposure, "Gain");
    out.minGain = OptionalFloat(exposure, "MinGain");
    out.maxGain = OptionalFloat(exposure, "MaxGain");
    out.iris = OptionalFloat(exposure, "Iris");
    out.minIris = OptionalFloat(exposure, "MinIris");
    out.maxIris = OptionalFloat(exposure, "MaxIris");
  }
  if (const auto focus = Child(settings, "Focus")) out.focusAutoFocusMode = text(focus, "AutoFocusMode");
  out.irCutFilter = text(settings, "IrCutFilter");
  if (const auto wdr = Child(settings, "WideDynamicRange")) {
    out.wdrMode = ChildText(wdr, "Mode");
    out.wdrLevel = OptionalFloat(wdr, "Level");
  }
  if (const auto balance = Child(settings, "WhiteBalance")) {
    out.whiteBalanceMode = ChildText(balance, "Mode");
    out.crGain = OptionalFloat(balance, "CrGain");
    out.cbGain = OptionalFloat(balance, "CbGain");
  }
  return true;
}

bool VideoSourcesReply(const pugi::xml_node& r, std::vector<VideoSource>& out) {
  for (const auto& node : Children(r, "VideoSources")) {
    const auto resolution = Child(node, "Resolution");
    // Filled by position: token, frame rate, width, height. Changing the member order of
    // VideoSource would put numbers in the wrong fields.
    out.push_back({AttrText(node, "token"), ToFloat(ChildText(node, "Framerate")),
                   ToInt(ChildText(resolution, "Width")), ToInt(ChildText(resolution, "Height"))});
  }
  return true;
}

// An empty address is a failure, so a true result always comes with something in uri. The string
// is overwritten in either case.
bool SnapshotUriReply(const pugi::xml_node& r, std::string& uri) {
  uri = PathText(r, {"MediaUri", "Uri"});
  return !uri.empty();
}

bool PtzPresetsReply(const pugi::xml_node& r, std::vector<PtzPreset>& out) {
  for (const auto& node : Children(r, "Preset")) out.push_back({AttrText(node, "token"), ChildText(node, "Name")});
  return true;
}

// Succeeds even when no token was sent, so the caller has to check for an empty presetToken.
bool SetPresetReply(const pugi::xml_node& r, std::string& presetToken) {
  presetToken = ChildText(r, "PresetToken");
  return true;
}

bool PtzConfigurationsReply(const pugi::xml_node& r, std::vector<PtzConfig>& out) {
  for (const auto& node : Children(r, "PTZConfiguration")) out.push_back(PtzConfigOf(node));
  return true;
}

// The upload address is the one field the call can't do without; the delay and the expected down
// time are optional and stay as text.
bool FirmwareUpgradeReply(const pugi::xml_node& r, FirmwareUpgradeInfo& out) {
  out.uploadUri = ChildText(r, "UploadUri");
  out.uploadDelay = ChildText(r, "UploadDelay");
  out.expectedDownTime = ChildText(r, "ExpectedDownTime");
  return !out.uploadUri.empty();
}

// Address and reference parameters are built in local variables and checked first, so a refused
// reply leaves the output unchanged. The two times are stored without a check, unlike in
// RenewReply.
bool CreatePullPointReply(const pugi::xml_node& r, SubscriptionState& out) {
  const auto reference = Child(r, "SubscriptionReference");
  const std::string address = ChildText(reference, "Address");
  // An overlong address is refused and not cut, because a shortened one would no longer lead to
  // the subscription.
  if (address.empty() || address.size() > kMaxPullPointAddressChars) return false;
  std::string parameters;
  if (const auto params = Child(reference, "ReferenceParameters")) {
    // Each parameter goes back as a header block of its own: it takes along the declarations of
    // the prefixes it uses, found on its ancestors, so it stays well-formed on its own.
    for (auto child = params.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      // Works on a copy in a temporary document, so the declarations added below don't alter the
      // reply being read. The copy has no ancestors, which is why the search for scopes starts
      // from the original child.
      pugi::xml_document copy;
      auto element = copy.append_copy(child);
      for (const auto& prefix : PrefixesUsed(child)) {
        const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        // The element already declares this prefix itself; adding it again would produce a
        // duplicate attribute, which is not well-formed XML.
        if (element.attribute(declaration.c_str())) continue;
        // Climbs from the parent to the root and stops at the first match, because in XML the
        // nearest declaration is the one in force. For a:Id with xmlns:a declared on both the body
        // and the envelope, the value from the body is copied. A prefix found nowhere adds
        // nothing.
        for (auto scope = child.parent(); scope; scope = scope.parent())
          if (auto attr = scope.attribute(declaration.c_str())) {
            element.append_attribute(declaration.c_str()) = attr.value();
            break;
          }
      }
      parameters += OuterXml(element);
    }
  }
  // Measured after the declarations were added, so the limit applies to the text that is stored.
  // Cutting it would leave broken markup, so the reply is refused.
  if (parameters.size() > kMaxReferenceParamsChars) return false;
  out.address = address;
  out.referenceParameters = parameters;
  out.currentTime = ParseDateTime(ChildText(r, "CurrentTime"));
  out.terminationTime = ParseDateTime(ChildText(r, "TerminationTime"));
  return true;
}

bool RenewReply(const pugi::xml_node& r, SubscriptionState& out) {
  // Here the response element itself is checked by name, so another kind of element is turned down
  // before anything is written.
  if (LocalName(r.name()) != "RenewResponse") return false;
  out.terminationTime = ParseDateTime(ChildText(r, "TerminationTime"));
  out.currentTime = ParseDateTime(ChildText(r, "CurrentTime"));
  // A renewal is useful only with a new end time, so a time of 0 counts as failure. The output
  // already holds the parsed values by then.
  return out.terminationTime != 0;
}

// No messages is a normal outcome of a poll and returns true. The times are replaced on each call,
// while messages are added after those already in the output.
bool PullMessagesReply(const pugi::xml_node& r, PullMessagesResponse& out) {
  if (LocalName(r.name()) != "PullMessagesResponse") return false;
  out.currentTime = ParseDateTime(ChildText(r, "CurrentTime"));
  out.terminationTime = ParseDateTime(ChildText(r, "TerminationTime"));
  constexpr std::size_t kMaxTopicChars = 255;  // the topic fields of the event records
  for (auto node = r.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element || LocalName(node.name()) != "NotificationMessage") continue;
    NotificationMessage message;
    message.subscriptionReference = Cut(PathText(node, {"SubscriptionReference", "Address"}), kMaxTopicChars);
    message.producerReference = Cut(PathText(node, {"ProducerReference", "Address"}), kMaxTopicChars);
    const auto topic = Child(node, "Topic");
    message.topicDialect = Cut(AttrText(topic, "Dialect"), kMaxTopicChars);
    message.topic = Cut(Text(topic), kMaxTopicChars);
    // The outer Message belongs to the notification wrapper and the inner one carries the event.
    // Their local names are equal, so the path names Message twice.
    const auto inner = Path(node, {"Message", "Message"});
    message.utcTime = ParseDateTime(AttrText(inner, "UtcTime"));
    // Each flag records that a part was present, so a consumer can tell an empty Source, Key or
    // Data from one that was not sent. The flags are combined with OR, since a message may carry
    // several parts at once.
    if (const auto op = Attr(inner, "PropertyOperation")) {
      message.propertyOperation = op.value();
      message.flags |= kMsgHasPropertyOperation;
    }
    if (const auto source = Child(inner, "Source")) {
      message.source = ItemListOf(source);
      message.flags |= kMsgHasSource;
    }
    if (const auto key = Child(inner, "Key")) {
      message.key = ItemListOf(key);
      message.flags |= kMsgHasKey;
    }
    if (const auto data = Child(inner, "Data")) {
      message.data = ItemListOf(data);
      message.flags |= kMsgHasData;
    }
    out.messages.push_back(std::move(message));
  }
  return true;
}

}  // namespace onvif::parse
