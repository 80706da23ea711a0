// The camera's one generic SOAP path: a table from (service, operation local name) to the handler
// that writes the reply's Body content. Services are told apart by the request element's namespace,
// as SOAP stacks on cameras do, so an operation is answered at whichever service path it reaches.
#pragma once

#include <pugixml.hpp>

#include <map>
#include <string>
#include <utility>

#include "tools/camera-sim/fakecam/Scenario.h"

namespace fakecam {

class CameraModel;
class PullPointBroker;
struct Options;

// A service the camera announces: its short name, path, namespace and the version GetServices reports.
struct ServiceEntry {
  const char* service;
  const char* path;
  const char* namespaceUri;
  int major;
  int minor;
};
inline constexpr ServiceEntry kServices[] = {
    {"device", "/onvif/device_service", "http://www.onvif.org/ver10/device/wsdl", 2, 60},
    {"media", "/onvif/media_service", "http://www.onvif.org/ver10/media/wsdl", 2, 60},
    {"media2", "/onvif/media2_service", "http://www.onvif.org/ver20/media/wsdl", 2, 60},
    {"events", "/onvif/events_service", "http://www.onvif.org/ver10/events/wsdl", 2, 60},
    {"ptz", "/onvif/ptz_service", "http://www.onvif.org/ver20/ptz/wsdl", 2, 60},
    {"imaging", "/onvif/imaging_service", "http://www.onvif.org/ver20/imaging/wsdl", 2, 60},
    {"deviceio", "/onvif/deviceio_service", "http://www.onvif.org/ver10/deviceIO/wsdl", 2, 60},
    {"analytics", "/onvif/analytics_service", "http://www.onvif.org/ver20/analytics/wsdl", 2, 60},
};
// Path of the subscription managers: <events path>/sub/<id>.
inline constexpr const char* kSubscriptionPathPrefix = "/onvif/events_service/sub/";

// What a handler sees of one request.
// Where StartFirmwareUpgrade tells a client to POST the image.
inline constexpr const char* kFirmwareUploadPath = "/onvif/firmware_upload";

struct OperationContext {
  pugi::xml_node request;   // the Body's first element
  pugi::xml_node envelope;  // the whole request envelope
  CameraModel& camera;
  PullPointBroker& events;
  const Options& options;
  std::string baseUrl;  // "http://127.0.0.1:<port>"
  std::string path;     // request path

  // Absolute address of a service ("media" -> "http://127.0.0.1:P/onvif/media_service").
  std::string ServiceUrl(const std::string& service) const;
  // Whether the scenario has the service (media2 and PTZ can be switched off).
  bool Announces(const std::string& service) const;
};

// Body content and HTTP status of a reply.
struct OperationReply {
  int status = 200;
  std::string body;
};

using OperationHandler = OperationReply (*)(OperationContext& context);

// A SOAP fault reply (status from the SOAP 1.2 HTTP binding unless the fault names one).
OperationReply FaultReply(const FaultSpec& fault);
OperationReply FaultReply(const std::string& code, const std::string& subcode, const std::string& reason);

class OperationTable {
 public:
  // The table with every operation of every service the camera implements.
  static const OperationTable& Instance();

  // Adds handler for operation of service ("device", "media", "media2", "events", ...).
  void Add(const std::string& service, const std::string& operation, OperationHandler handler);
  // The handler, or nullptr when the camera does not implement the operation.
  OperationHandler Find(const std::string& service, const std::string& operation) const;
  // Short service name of a request namespace ("" for one the camera does not know).
  static std::string ServiceOfNamespace(const std::string& namespaceUri);

 private:
  std::map<std::pair<std::string, std::string>, OperationHandler> handlers_;
};

}  // namespace fakecam
