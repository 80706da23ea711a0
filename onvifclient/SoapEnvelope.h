// Builds SOAP 1.2 request envelopes with the ONVIF namespace declarations every body may use.
#pragma once

#include <string>
#include <string_view>

namespace onvif {

class SoapEnvelope {
 public:
  // Escapes &, <, >, " and ' so a value can sit in element text or an attribute.
  static std::string Escape(std::string_view value);
  // The whole envelope: header blocks (already XML) and the body content (already XML).
  static std::string Build(std::string_view headerBlocks, std::string_view bodyContent);
  // WS-Addressing header blocks for services that route on them (events, pull points).
  static std::string AddressingHeaders(std::string_view action, std::string_view to,
                                       std::string_view referenceParameters);
};

}  // namespace onvif
