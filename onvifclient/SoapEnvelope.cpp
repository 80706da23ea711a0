/*
 * Assembles SOAP requests as plain text. SoapExchange joins the security and addressing header
 * blocks, then hands them with the request element to Build, which puts them into one envelope.
 * Build escapes nothing, so every plain value must have passed through Escape exactly once before
 * it gets there. The class holds no state.
 */
#include "onvifclient/SoapEnvelope.h"

#include <array>
#include <cstdio>

#include <openssl/rand.h>

namespace onvif {

namespace {
// Every prefix a request body of this library uses, declared once on the envelope.
constexpr std::string_view kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
    " xmlns:tan=\"http://www.onvif.org/ver20/analytics/wsdl\""
    " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""
    " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">";

constexpr std::size_t kUuidBytes = 16;  // random UUID for wsa:MessageID

std::string RandomUuid() {
  std::array<unsigned char, kUuidBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) bytes.fill(0);
  // The top four bits become 4 and the rest stay random: 0xAB turns into 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become binary 10, so 0xFF turns into 0xBF.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // The text is 32 hex digits and 4 hyphens, so 36 characters and the terminator fit.
  char text[40];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}
}  // namespace

// Each character is looked at once, so the ampersands of the entities added here are not escaped
// again. Calling it on its own result would escape them twice.
std::string SoapEnvelope::Escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Prefixes used in either part must be among those kEnvelopeOpen declares. Without header blocks
// the Header element is left out.
std::string SoapEnvelope::Build(std::string_view headerBlocks, std::string_view bodyContent) {
  std::string out(kEnvelopeOpen);
  if (!headerBlocks.empty()) {
    out += "<s:Header>";
    out += headerBlocks;
    out += "</s:Header>";
  }
  out += "<s:Body>";
  out += bodyContent;
  out += "</s:Body></s:Envelope>";
  return out;
}

// The blocks rely on the s and wsa prefixes of the envelope, so they are only valid inside Build's
// result. Each call makes a new message ID, so a retried request needs a new call.
std::string SoapEnvelope::AddressingHeaders(std::string_view action, std::string_view to,
                                            std::string_view referenceParameters) {
  std::string out = "<wsa:Action s:mustUnderstand=\"1\">" + Escape(action) + "</wsa:Action>";
  out += "<wsa:MessageID>urn:uuid:" + RandomUuid() + "</wsa:MessageID>";
  out += "<wsa:ReplyTo><wsa:Address>http://www.w3.org/2005/08/addressing/anonymous</wsa:Address></wsa:ReplyTo>";
  out += "<wsa:To s:mustUnderstand=\"1\">" + Escape(to) + "</wsa:To>";
  // Reference parameters travel as header blocks of their own; they are the camera's XML, kept well-formed.
  out += referenceParameters;
  return out;
}

}  // namespace onvif
