// SOAP 1.2 text of the fake camera: envelopes with the namespace prefixes cameras use, faults,
// XML escaping, xs:dateTime and xs:duration texts, and namespace-aware lookups in requests.
#pragma once

#include <pugixml.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam::soap {

inline constexpr const char* kEnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char* kMediaNs = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr const char* kMedia2Ns = "http://www.onvif.org/ver20/media/wsdl";
inline constexpr const char* kEventsNs = "http://www.onvif.org/ver10/events/wsdl";
inline constexpr const char* kNotificationNs = "http://docs.oasis-open.org/wsn/b-2";
inline constexpr const char* kPtzNs = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr const char* kImagingNs = "http://www.onvif.org/ver20/imaging/wsdl";
inline constexpr const char* kDeviceIoNs = "http://www.onvif.org/ver10/deviceIO/wsdl";
inline constexpr const char* kAnalyticsNs = "http://www.onvif.org/ver20/analytics/wsdl";
inline constexpr const char* kSchemaNs = "http://www.onvif.org/ver10/schema";
inline constexpr const char* kSecurityNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* kUtilityNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

// A whole envelope around body (and an optional header) with every prefix the replies use declared.
std::string Envelope(const std::string& body, const std::string& header = {});
// Body content of a SOAP 1.2 fault.
std::string FaultBody(const FaultSpec& fault);
// HTTP status of a fault: its own, else 400 for env:Sender and 500 otherwise (SOAP 1.2 HTTP binding).
int FaultStatus(const FaultSpec& fault);
std::string Escape(std::string_view text);
// <name>inner</name> with inner taken as XML.
std::string El(std::string_view name, std::string_view inner);
// <name>text</name> with text escaped.
std::string Val(std::string_view name, std::string_view text);
// <name>true|false</name>
std::string Bool(std::string_view name, bool value);
// <name>number</name>
std::string Int(std::string_view name, int64_t value);

// "2026-12-26T04:03:09Z"
std::string IsoTime(std::chrono::system_clock::time_point time);
// xs:dateTime with optional fraction and Z or +hh:mm offset; false when it does not parse.
bool ParseIsoTime(const std::string& text, std::chrono::system_clock::time_point& time);
// xs:duration such as "PT30S", "PT1M", "PT1H30M", "P1D"; false when it does not parse.
bool ParseDuration(const std::string& text, std::chrono::milliseconds& duration);

// Namespace URI of an element (resolving its prefix through the ancestors' declarations).
std::string NamespaceOf(pugi::xml_node node);
// Name without its prefix.
std::string_view LocalName(pugi::xml_node node);
// First child element with this local name (any namespace), or an empty node.
pugi::xml_node Child(pugi::xml_node node, std::string_view localName);
// Text of Child(node, localName), trimmed; "" when absent.
std::string ChildText(pugi::xml_node node, std::string_view localName);

}  // namespace fakecam::soap
