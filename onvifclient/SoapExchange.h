// The one request/reply path of every ONVIF operation: envelope, WS-Security, HTTP authentication
// with its bounded retries, reply classification, then the operation's own reply parser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "onvifclient/ClientSettings.h"
#include "onvifclient/OnvifDeviceContext.h"

namespace onvif {

enum class Service { Device, Media, Media2, Events, Ptz, Imaging, DeviceIO, PullPoint };

// What distinguishes one ONVIF operation on the wire.
struct SoapOperation {
  Service service;               // which announced address receives it
  const char* element;           // qualified request element, e.g. "tds:GetDeviceInformation"
  const char* action = nullptr;  // SOAP action URI; null: "<namespace of the prefix>/<operation>"
  bool addressing = false;       // add WS-Addressing headers (event service and pull points)
};

class SoapExchange {
 public:
  using ResponseParser = std::function<bool(const pugi::xml_node& response)>;
  // Sends <element>content</element> and hands the reply's response element to parse.
  static bool Run(OnvifDeviceContext& ctx, const SoapOperation& op, std::string_view content,
                  const ResponseParser& parse, long timeoutMs = kRequestTimeoutMs);
  // Address of the service for ctx (falls back to the device service when not announced).
  static std::string ServiceUrl(const OnvifDeviceContext& ctx, Service service);
};

}  // namespace onvif
