/*
 * Builds SOAP 1.2 replies as plain strings and takes values out of requests. Replies grow from the
 * inside out: El wraps content that is already XML, Val escapes plain text first, and Envelope
 * puts the finished body under shared prefix declarations, so fragments can use those prefixes
 * without declaring them. The two parsers return false for text they do not accept and write their
 * result just before returning true. LocalName, Child and ChildText disregard prefixes, which each
 * client chooses for itself, while NamespaceOf resolves a prefix to its URI.
 */
#include "tools/camera-sim/fakecam/SoapText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace fakecam::soap {

namespace {
// Prefixes declared on every reply envelope, the set ONVIF cameras send.
constexpr const char* kDeclarations =
    " xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\""
    " xmlns:wsrf-bf=\"http://docs.oasis-open.org/wsrf/bf-2\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
    " xmlns:tan=\"http://www.onvif.org/ver20/analytics/wsdl\""
    " xmlns:ter=\"http://www.onvif.org/ver10/error\""
    " xmlns:tns1=\"http://www.onvif.org/ver10/topics\"";

constexpr int kFaultSenderStatus = 400;    // SOAP 1.2 HTTP binding: the sender's fault
constexpr int kFaultReceiverStatus = 500;  // SOAP 1.2 HTTP binding: the receiver's fault
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerDay = 86400;
constexpr int kMillisPerSecond = 1000;

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text that is empty or all white space ends here; without this the substr below would get npos
  // as its start and throw.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}
}  // namespace

// Body and header are inserted as they are, so callers must pass well-formed XML with its text
// already escaped.
std::string Envelope(const std::string& body, const std::string& header) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope";
  out += kDeclarations;
  out += ">";
  if (!header.empty()) out += "<env:Header>" + header + "</env:Header>";
  out += "<env:Body>" + body + "</env:Body></env:Envelope>\n";
  return out;
}

std::string FaultBody(const FaultSpec& fault) {
  // Nested subcodes are written "outer/inner" (ter:InvalidArgVal/ter:NoProfile).
  std::vector<std::string> subcodes;
  // For "ter:InvalidArgVal/ter:NoProfile" the first round takes the part before the slash and the
  // second the rest, after which start is size + 1 and the loop ends. Empty parts are skipped, so
  // an empty subcode gives no Subcode element.
  for (size_t start = 0; start <= fault.subcode.size();) {
    const size_t slash = fault.subcode.find('/', start);
    const size_t end = slash == std::string::npos ? fault.subcode.size() : slash;
    if (end > start) subcodes.push_back(fault.subcode.substr(start, end - start));
    start = end + 1;
  }
  // SOAP nests each finer subcode inside the coarser one, so the string is built from the last
  // part outwards: NoProfile is wrapped first and then becomes the inner content of InvalidArgVal.
  std::string nested;
  for (auto it = subcodes.rbegin(); it != subcodes.rend(); ++it)
    nested = "<env:Subcode><env:Value>" + Escape(*it) + "</env:Value>" + nested + "</env:Subcode>";
  // Code and reason are escaped as text, but detail goes in unescaped because it is XML itself.
  return "<env:Fault><env:Code><env:Value>" + Escape(fault.code) + "</env:Value>" + nested +
         "</env:Code><env:Reason><env:Text xml:lang=\"en\">" + Escape(fault.reason) + "</env:Text></env:Reason>" +
         (fault.detail.empty() ? std::string() : "<env:Detail>" + fault.detail + "</env:Detail>") + "</env:Fault>";
}

int FaultStatus(const FaultSpec& fault) {
  if (fault.httpStatus != 0) return fault.httpStatus;
  return fault.code == "env:Sender" ? kFaultSenderStatus : kFaultReceiverStatus;
}

// Works on single characters, so the ampersands it writes are not escaped again. Text that is
// already escaped does change: "&amp;" becomes "&amp;amp;", so apply it once per value.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string El(std::string_view name, std::string_view inner) {
  std::string out;
  // The 5 counts the markup characters around the two names: "<", ">", "</" and ">".
  out.reserve(2 * name.size() + inner.size() + 5);
  out.append("<").append(name).append(">").append(inner).append("</").append(name).append(">");
  return out;
}

std::string Val(std::string_view name, std::string_view text) { return El(name, Escape(text)); }

std::string Bool(std::string_view name, bool value) { return El(name, value ? "true" : "false"); }

std::string Int(std::string_view name, int64_t value) { return El(name, std::to_string(value)); }

std::string IsoTime(std::chrono::system_clock::time_point time) {
  // Whole seconds are all that is kept, so a time with milliseconds does not survive a round trip
  // through ParseIsoTime exactly.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool ParseIsoTime(const std::string& raw, std::chrono::system_clock::time_point& time) {
  const std::string text = Trim(raw);
  std::tm tm{};
  int consumed = 0;
  // %n stores how many characters were read and does not count towards the result, so 6 means
  // every date and time field was found. The fraction or zone is then looked for at that position.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec, &consumed) != 6)
    return false;
  // struct tm counts years from 1900 and months from zero.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  size_t pos = static_cast<size_t>(consumed);
  int64_t millis = 0;
  if (pos < text.size() && text[pos] == '.') {
    // The digits weigh 100, 10 and 1, so ".25" gives 200 + 50 = 250 ms. After the third digit the
    // scale is 0, and further digits are passed over without effect.
    int64_t scale = 100;
    for (++pos; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
      millis += (text[pos] - '0') * scale;
      scale /= 10;
    }
  }
  int64_t offsetSeconds = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int hours = 0, minutes = 0;
    if (std::sscanf(text.c_str() + pos + 1, "%d:%d", &hours, &minutes) != 2) return false;
    // The offset is how far local time is ahead of UTC and is subtracted below: 12:00:00+02:00
    // gives 7200 seconds and thus 10:00:00 UTC. A time without a zone is taken as UTC.
    offsetSeconds = (hours * kSecondsPerHour + minutes * kSecondsPerMinute) * (text[pos] == '+' ? 1 : -1);
  } else if (pos < text.size() && text[pos] != 'Z') {
    return false;
  }
  // timegm reads the fields as UTC; mktime would apply the time zone of the host.
  const std::time_t seconds = timegm(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  time = std::chrono::system_clock::from_time_t(seconds - offsetSeconds) + std::chrono::milliseconds(millis);
  return true;
}

// Adds up the components in seconds and converts once at the end: "PT1M30S" is 60 + 30 = 90
// seconds, or 90000 ms, and "P1DT2H" is 86400 + 7200 = 93600 seconds. Years and months are
// refused, as they have no fixed length.
bool ParseDuration(const std::string& raw, std::chrono::milliseconds& duration) {
  const std::string text = Trim(raw);
  if (text.size() < 3 || text[0] != 'P') return false;
  double total = 0;
  bool inTime = false;
  bool any = false;
  size_t pos = 1;
  while (pos < text.size()) {
    if (text[pos] == 'T') {
      // What a letter means depends on this flag: M is accepted as minutes after the T, while
      // before it, where it would be months, it fails.
      inTime = true;
      ++pos;
      continue;
    }
    size_t used = 0;
    double value = 0;
    try {
      // stod throws when no number starts here, which the catch turns into false; used tells where
      // the unit letter stands.
      value = std::stod(text.substr(pos), &used);
    } catch (...) {
      return false;
    }
    pos += used;
    if (pos >= text.size()) return false;
    const char unit = text[pos++];
    if (unit == 'D' && !inTime)
      total += value * kSecondsPerDay;
    else if (unit == 'H' && inTime)
      total += value * kSecondsPerHour;
    else if (unit == 'M' && inTime)
      total += value * kSecondsPerMinute;
    else if (unit == 'S' && inTime)
      total += value;
    else
      return false;
    any = true;
  }
  // Catches text such as "PTT", which passes the length check and the loop without a single
  // component.
  if (!any) return false;
  duration = std::chrono::milliseconds(static_cast<int64_t>(total * kMillisPerSecond));
  return true;
}

std::string NamespaceOf(pugi::xml_node node) {
  const std::string name = node.name();
  const auto colon = name.find(':');
  const std::string attribute = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
  // Goes from the node up through its ancestors, so the nearest declaration wins, as XML scoping
  // requires. For tds:GetProfiles it looks for xmlns:tds, for an unprefixed name for xmlns; an
  // undeclared prefix gives "".
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(attribute.c_str())) return a.value();
  }
  return {};
}

// The view points into the name stored in the document, so it must not be used after the document
// is gone or the node renamed.
std::string_view LocalName(pugi::xml_node node) {
  std::string_view name = node.name();
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children and returns the first match, or an empty node. An empty node is also
// accepted as input, so calls can be chained without checks between them.
pugi::xml_node Child(pugi::xml_node node, std::string_view localName) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == localName) return child;
  }
  return {};
}

std::string ChildText(pugi::xml_node node, std::string_view localName) {
  // A missing child and an empty one both give "", because pugixml's empty node yields empty text;
  // a caller that must tell them apart has to use Child.
  return Trim(Child(node, localName).text().as_string());
}

}  // namespace fakecam::soap
