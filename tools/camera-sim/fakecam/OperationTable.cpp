/*
 * Resolves a request to its handler in two steps: ServiceOfNamespace turns a namespace URI into a
 * service name, and Find looks up that name together with the operation. Instance builds the table
 * once, on first use, from the operation classes and hands it out as const. The context helpers
 * and fault builders here serve those handlers.
 */
#include "tools/camera-sim/fakecam/OperationTable.h"

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/DeviceAdminOperations.h"
#include "tools/camera-sim/fakecam/DeviceOperations.h"
#include "tools/camera-sim/fakecam/EventOperations.h"
#include "tools/camera-sim/fakecam/Media2Operations.h"
#include "tools/camera-sim/fakecam/MediaOperations.h"
#include "tools/camera-sim/fakecam/PtzImagingOperations.h"
#include "tools/camera-sim/fakecam/PtzService.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
struct NamespaceService {
  const char* uri;
  const char* service;
};
// Two namespaces lead to events, so operations from either one share a single group of handlers.
constexpr NamespaceService kNamespaceServices[] = {
    {soap::kDeviceNs, "device"},   {soap::kMediaNs, "media"},         {soap::kMedia2Ns, "media2"},
    {soap::kEventsNs, "events"},   {soap::kNotificationNs, "events"}, {soap::kPtzNs, "ptz"},
    {soap::kImagingNs, "imaging"}, {soap::kDeviceIoNs, "deviceio"},   {soap::kAnalyticsNs, "analytics"},
};
}  // namespace

// An unknown service gives an empty string, not the bare base URL.
std::string OperationContext::ServiceUrl(const std::string& service) const {
  for (const auto& entry : kServices)
    if (service == entry.service) return baseUrl + entry.path;
  return {};
}

// Only media2 and ptz depend on the scenario; other names, even unknown ones, count as announced.
bool OperationContext::Announces(const std::string& service) const {
  const Scenario& scenario = camera.GetScenario();
  if (service == "media2") return scenario.media2;
  if (service == "ptz") return scenario.ptz;
  return true;
}

OperationReply FaultReply(const FaultSpec& fault) { return {soap::FaultStatus(fault), soap::FaultBody(fault)}; }

OperationReply FaultReply(const std::string& code, const std::string& subcode, const std::string& reason) {
  FaultSpec fault;
  fault.code = code;
  fault.subcode = subcode;
  fault.reason = reason;
  return FaultReply(fault);
}

const OperationTable& OperationTable::Instance() {
  // Initialisation of a local static is thread-safe, so concurrent first calls build one table.
  static const OperationTable table = [] {
    OperationTable t;
    DeviceOperations::Register(t);
    MediaOperations::Register(t);
    Media2Operations::Register(t);
    EventOperations::Register(t);
    PtzImagingOperations::Register(t);
    DeviceAdminOperations::Register(t);  // after the device and media operations it refines
    PtzService::Register(t);             // the PTZ head: moves, presets, status and focus
    return t;
  }();
  return table;
}

// A later registration of the same pair replaces the earlier one, which makes the order in
// Instance significant.
void OperationTable::Add(const std::string& service, const std::string& operation, OperationHandler handler) {
  handlers_[{service, operation}] = handler;
}

// Returns null for an unknown pair, so callers must check before calling.
OperationHandler OperationTable::Find(const std::string& service, const std::string& operation) const {
  auto it = handlers_.find({service, operation});
  return it == handlers_.end() ? nullptr : it->second;
}

std::string OperationTable::ServiceOfNamespace(const std::string& namespaceUri) {
  for (const auto& entry : kNamespaceServices)
    if (namespaceUri == entry.uri) return entry.service;
  return {};
}

}  // namespace fakecam
