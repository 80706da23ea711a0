/*
 * Answers the administrative SOAP operations of the fake camera: relay settings, users, scopes,
 * network, firmware upgrade and the analytics configuration. Register enters the handlers in the
 * operation table by service and name. A handler that needs lasting data calls Locked, which finds
 * the camera's own AdminState, fills it on first use and returns the lock the handler holds until
 * its reply is built. Handlers that change users or relays check the request before they store
 * anything. The analytics handler can pass the request on to the handler that was in the table
 * before it.
 */
#include "tools/camera-sim/fakecam/DeviceAdminOperations.h"

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {

using soap::El;
using soap::Val;

// The first level is the one the camera's own user starts with, so it must stay first.
constexpr const char* kUserLevels[] = {"Administrator", "Operator", "User", "Anonymous", "Extended"};

struct RelaySettings {
  bool bistable = true;  // what the camera reports out of the box
  int64_t delayMs = 0;
  bool idleOpen = true;
};

// What one camera keeps beyond its model: accounts, relay settings, scopes.
struct AdminState {
  // Guards the fields below; handlers take it through Locked.
  std::mutex mutex;
  // Marks the defaults as filled. An empty user list could not serve as the mark: after
  // DeleteUsers removed the last account, the default user would come back.
  bool initialised = false;
  std::map<std::string, std::string> users;  // name -> level
  std::vector<RelaySettings> relays;
  std::vector<std::string> scopes;
};

// One state per camera of the process (tests may run several cameras at once).
AdminState& StateOf(const CameraModel& camera) {
  // This mutex guards only the map and is free again on return; the state's contents have their
  // own. Cameras therefore wait for each other during the lookup but not during an operation.
  static std::mutex mutex;
  static std::map<const CameraModel*, std::unique_ptr<AdminState>> states;
  std::lock_guard lock(mutex);
  // A camera seen for the first time gets a null pointer here, which the next line replaces. The
  // state lives on the heap, so the returned reference stays valid as the map grows.
  auto& state = states[&camera];
  if (!state) state = std::make_unique<AdminState>();
  return *state;
}

// Holds the state's lock; fills the defaults on first use.
std::unique_lock<std::mutex> Locked(OperationContext& c, AdminState*& state) {
  // The caller must keep the returned lock in a variable for as long as it uses state; dropping it
  // would unlock the mutex at once.
  state = &StateOf(c.camera);
  std::unique_lock lock(state->mutex);
  if (!state->initialised) {
    state->initialised = true;
    state->users[c.camera.User()] = kUserLevels[0];
    // Must come before the idle states are read, since the loop below is bounded by the number of
    // relays.
    state->relays.resize(c.camera.RelayStates().size());
    std::stringstream idle(c.camera.GetScenario().relayIdleStates);
    std::string word;
    // Words go to relays by position: "open,closed" leaves relay 0 open and sets relay 1 closed.
    // Relays without a word stay open, words beyond the last relay are ignored, and any word but
    // "closed" means open.
    for (size_t i = 0; std::getline(idle, word, ',') && i < state->relays.size(); ++i)
      state->relays[i].idleOpen = word != "closed";
  }
  return lock;
}

OperationReply Ok(std::string body) { return {200, std::move(body)}; }
std::string DeviceReply(const std::string& name, const std::string& inner) { return El("tds:" + name, inner); }

// The caller gives the subcode with its own prefix: "ter:RelayToken" becomes
// "ter:InvalidArgVal/ter:RelayToken".
OperationReply InvalidArg(const std::string& subcode, const std::string& reason) {
  return FaultReply("env:Sender", "ter:InvalidArgVal/" + subcode, reason);
}

// Looks at direct children only and compares names without their namespace prefix, so the client
// may choose its prefixes. The nodes are handles into the request's document and must not outlive
// it.
std::vector<pugi::xml_node> Children(pugi::xml_node node, std::string_view local) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node child : node.children())
    if (soap::LocalName(child) == local) out.push_back(child);
  return out;
}

// ---- relays ----

std::string RelayOutputs(OperationContext& c, const char* element) {
  // Both services report the same settings under different element names, so the caller passes the
  // name. The element is put together by hand because it carries a token attribute.
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  std::string out;
  for (size_t i = 0; i < state->relays.size(); ++i) {
    const RelaySettings& r = state->relays[i];
    out += std::string("<") + element + " token=\"" + CameraModel::RelayToken(i) + "\">" +
           El("tt:Properties", Val("tt:Mode", r.bistable ? "Bistable" : "Monostable") +
                                   Val("tt:DelayTime", "PT" + std::to_string(r.delayMs / 1000) + "S") +
                                   Val("tt:IdleState", r.idleOpen ? "open" : "closed")) +
           "</" + element + ">";
  }
  return out;
}

OperationReply GetRelayOutputs(OperationContext& c) {
  return Ok(DeviceReply("GetRelayOutputsResponse", RelayOutputs(c, "tds:RelayOutputs")));
}

OperationReply DeviceIoGetRelayOutputs(OperationContext& c) {
  return Ok(El("tmd:GetRelayOutputsResponse", RelayOutputs(c, "tmd:RelayOutputs")));
}

OperationReply SetRelayOutputSettings(OperationContext& c) {
  const std::string token = soap::ChildText(c.request, "RelayOutputToken");
  const pugi::xml_node properties = soap::Child(c.request, "Properties");
  const std::string mode = soap::ChildText(properties, "Mode");
  const std::string idle = soap::ChildText(properties, "IdleState");
  std::chrono::milliseconds delay{0};
  // Checked before the lock is taken, so a malformed request touches no state. ParseDuration also
  // fills delay, which is used only once this test has passed.
  if ((mode != "Bistable" && mode != "Monostable") || (idle != "open" && idle != "closed") ||
      !soap::ParseDuration(soap::ChildText(properties, "DelayTime"), delay))
    return InvalidArg("ter:RelayOutputSettings", "Mode, DelayTime or IdleState is not valid");
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  for (size_t i = 0; i < state->relays.size(); ++i) {
    // Relays store no token; it is derived from the index, as in RelayOutputs, so both must keep
    // using RelayToken.
    if (CameraModel::RelayToken(i) != token) continue;
    // Replaces all three settings at once. The values must follow the field order of
    // RelaySettings.
    state->relays[i] = {mode == "Bistable", delay.count(), idle == "open"};
    return Ok(DeviceReply("SetRelayOutputSettingsResponse", ""));
  }
  return InvalidArg("ter:RelayToken", "No such relay output");
}

// ---- users ----

OperationReply GetUsers(OperationContext& c) {
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  std::string users;
  // The map keeps the accounts sorted by name, so the reply's order does not depend on the order
  // of creation.
  for (const auto& [name, level] : state->users)
    users += El("tds:User", Val("tt:Username", name) + Val("tt:UserLevel", level));
  return Ok(DeviceReply("GetUsersResponse", users));
}

bool KnownLevel(const std::string& level) {
  for (const char* known : kUserLevels)
    if (level == known) return true;
  return false;
}

// CreateUsers adds accounts that must not exist; SetUser changes accounts that must.
OperationReply ChangeUsers(OperationContext& c, bool create) {
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  const auto users = Children(c.request, "User");
  // First pass: only checks. One bad user refuses the whole request, so creating a new user
  // together with an existing one adds neither.
  for (pugi::xml_node user : users) {
    const std::string name = soap::ChildText(user, "Username");
    const std::string level = soap::ChildText(user, "UserLevel");
    if (name.empty() || !KnownLevel(level)) return InvalidArg("ter:UserLevel", "Username or UserLevel is not valid");
    const bool exists = state->users.count(name) != 0;
    if (create && exists) return FaultReply("env:Sender", "ter:OperationProhibited/ter:UsernameClash", "User exists");
    if (!create && !exists) return InvalidArg("ter:UsernameMissing", "No such user");
  }
  // Second pass: nothing can be refused any more. The assignment adds or overwrites, which serves
  // both operations.
  for (pugi::xml_node user : users)
    state->users[soap::ChildText(user, "Username")] = soap::ChildText(user, "UserLevel");
  return Ok(DeviceReply(create ? "CreateUsersResponse" : "SetUserResponse", ""));
}

OperationReply CreateUsers(OperationContext& c) { return ChangeUsers(c, true); }
OperationReply SetUser(OperationContext& c) { return ChangeUsers(c, false); }

OperationReply DeleteUsers(OperationContext& c) {
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  const auto names = Children(c.request, "Username");
  // All names are checked before the first is erased, so an unknown name leaves every account in
  // place.
  for (pugi::xml_node name : names)
    if (state->users.count(name.text().get()) == 0) return InvalidArg("ter:UsernameMissing", "No such user");
  for (pugi::xml_node name : names) state->users.erase(name.text().get());
  return Ok(DeviceReply("DeleteUsersResponse", ""));
}

// ---- network and scopes ----

OperationReply SetNetworkInterfaces(OperationContext& c) {
  // Only the presence of a token is checked. The settings are confirmed but not kept, and the
  // client is told that no reboot is needed.
  if (soap::ChildText(c.request, "InterfaceToken").empty())
    return InvalidArg("ter:InvalidNetworkInterface", "No token");
  return Ok(DeviceReply("SetNetworkInterfacesResponse", Val("tds:RebootNeeded", "false")));
}

OperationReply SetScopes(OperationContext& c) {
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  // The request's scopes replace the earlier ones; a request without any leaves the list empty.
  state->scopes.clear();
  for (pugi::xml_node scope : Children(c.request, "Scopes")) state->scopes.emplace_back(scope.text().get());
  return Ok(DeviceReply("SetScopesResponse", ""));
}

OperationReply GetScopes(OperationContext& c) {
  AdminState* state = nullptr;
  auto lock = Locked(c, state);
  std::string scopes;
  // The list holds only what SetScopes stored, so it is empty until then, and each scope is
  // reported as configurable.
  for (const auto& scope : state->scopes)
    scopes += El("tds:Scopes", Val("tt:ScopeDef", "Configurable") + Val("tt:ScopeItem", scope));
  return Ok(DeviceReply("GetScopesResponse", scopes));
}

// ---- analytics with the scenario's cell layout ----

OperationHandler& CameraAnalyticsReply() {
  // One slot for the whole process, returned by reference so that Register can fill it. It is null
  // until then.
  static OperationHandler handler = nullptr;
  return handler;
}

OperationReply GetVideoAnalyticsConfigurations(OperationContext& c) {
  const Scenario& scenario = c.camera.GetScenario();
  // The earlier handler answers only when the scenario sets neither columns nor rows. One positive
  // value, or an empty slot, leads to the layout built below.
  if (scenario.cellMotionColumns <= 0 && scenario.cellMotionRows <= 0 && CameraAnalyticsReply() != nullptr)
    return CameraAnalyticsReply()(c);
  // A real camera's layout maps its cells onto the picture with one Translate and one Scale.
  constexpr std::string_view kTransformStep = "<tt:Translate x=\"-1.0\" y=\"-1.0\"/><tt:Scale x=\"0.1\" y=\"0.1\"/>";
  std::string transformation(kTransformStep);
  while (static_cast<int64_t>(transformation.size()) < scenario.cellMotionLayoutBytes) transformation += kTransformStep;
  const std::string layout = "<tt:CellLayout Columns=\"" + std::to_string(scenario.cellMotionColumns) + "\" Rows=\"" +
                             std::to_string(scenario.cellMotionRows) + "\">" + El("tt:Transformation", transformation) +
                             "</tt:CellLayout>";
  const std::string config =
      "<trt:Configurations token=\"" + std::string(CameraModel::kAnalyticsConfigToken) + "\">" +
      Val("tt:Name", "VideoAnalyticsConfig") + soap::Int("tt:UseCount", 2) +
      El("tt:AnalyticsEngineConfiguration",
         "<tt:AnalyticsModule Name=\"MyCellMotionModule\" Type=\"tt:CellMotionEngine\"><tt:Parameters>"
         "<tt:ElementItem Name=\"Layout\">" +
             layout + "</tt:ElementItem></tt:Parameters></tt:AnalyticsModule>") +
      El("tt:RuleEngineConfiguration",
         "<tt:Rule Name=\"MyMotionDetectorRule\" Type=\"tt:CellMotionDetector\"><tt:Parameters>"
         "<tt:SimpleItem Name=\"ActiveCells\" Value=\"" +
             soap::Escape(scenario.cellMotionActiveCells) + "\"/></tt:Parameters></tt:Rule>") +
      "</trt:Configurations>";
  return Ok(El("trt:GetVideoAnalyticsConfigurationsResponse", config));
}

// The camera takes the image at once and is down for a minute while it flashes it.
OperationReply StartFirmwareUpgrade(OperationContext& c) {
  // The upload address is the request's base URL with the upload path. The delay and down time are
  // only announced; this handler neither waits nor changes state.
  return Ok(El("tds:StartFirmwareUpgradeResponse", Val("tds:UploadUri", c.baseUrl + kFirmwareUploadPath) +
                                                       Val("tds:UploadDelay", "PT0S") +
                                                       Val("tds:ExpectedDownTime", "PT60S")));
}

struct Entry {
  const char* service;
  const char* operation;
  OperationHandler handler;
};
// An operation is identified by service and name together, since the same name appears under
// "device" and "deviceio".
constexpr Entry kEntries[] = {
    {"device", "GetRelayOutputs", GetRelayOutputs},
    {"deviceio", "GetRelayOutputs", DeviceIoGetRelayOutputs},
    {"device", "SetRelayOutputSettings", SetRelayOutputSettings},
    {"deviceio", "SetRelayOutputSettings", SetRelayOutputSettings},
    {"device", "GetUsers", GetUsers},
    {"device", "CreateUsers", CreateUsers},
    {"device", "DeleteUsers", DeleteUsers},
    {"device", "SetUser", SetUser},
    {"device", "SetNetworkInterfaces", SetNetworkInterfaces},
    {"device", "SetScopes", SetScopes},
    {"device", "GetScopes", GetScopes},
    {"device", "StartFirmwareUpgrade", StartFirmwareUpgrade},
    {"media", "GetVideoAnalyticsConfigurations", GetVideoAnalyticsConfigurations},
};

}  // namespace

void DeviceAdminOperations::Register(OperationTable& table) {
  // Must run before the loop adds this table's own analytics entry. Otherwise the slot could hold
  // GetVideoAnalyticsConfigurations itself, which would then call itself without end. For the same
  // reason the handler to fall back on must be in the table before Register is called.
  CameraAnalyticsReply() = table.Find("media", "GetVideoAnalyticsConfigurations");
  for (const auto& e : kEntries) table.Add(e.service, e.operation, e.handler);
}

}  // namespace fakecam
