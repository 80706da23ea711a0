/*
 * Fills a scenario from JSON on top of what the caller's object already holds. LoadScenarioFile
 * reads a file into text and hands it to ParseScenario, which parses it and reads the known
 * members of the root in turn. One Reader goes through all the section functions and keeps the
 * first type error, which decides the result at the end. Tables of names and member pointers drive
 * the text and integer members of the device and the profiles. A name that no reader asks for is
 * ignored without an error.
 */
#include "tools/camera-sim/fakecam/Scenario.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace fakecam {

// The first profile keeps the ProfileSpec defaults. At 25 frames per second its GOV length of 50
// means a key frame every two seconds, and the 25 of the second profile means one every second.
// Both share the default encoding and stream path.
std::vector<ProfileSpec> Scenario::DefaultProfiles() {
  ProfileSpec main;
  main.token = "Profile_1";
  main.name = "mainStream";
  ProfileSpec sub;
  sub.token = "Profile_2";
  sub.name = "subStream";
  sub.width = 640;
  sub.height = 360;
  sub.bitrateKbps = 512;
  sub.govLength = 25;
  return {main, sub};
}

namespace {

// A text member of the device identity under its JSON names (ours and the ONVIF element name).
struct DeviceField {
  const char* jsonName;
  const char* onvifName;
  std::string DeviceIdentity::*member;
};

constexpr DeviceField kDeviceFields[] = {
    {"manufacturer", "Manufacturer", &DeviceIdentity::manufacturer},
    {"model", "Model", &DeviceIdentity::model},
    {"firmware_version", "FirmwareVersion", &DeviceIdentity::firmwareVersion},
    {"serial_number", "SerialNumber", &DeviceIdentity::serialNumber},
    {"hardware_id", "HardwareId", &DeviceIdentity::hardwareId},
    {"hostname", "Hostname", &DeviceIdentity::hostname},
    {"hw_address", "HwAddress", &DeviceIdentity::hwAddress},
    {"ipv4_address", "IPv4Address", &DeviceIdentity::ipv4Address},
    {"gateway", "Gateway", &DeviceIdentity::gateway},
    {"dns", "DNS", &DeviceIdentity::dns},
};

struct ProfileTextField {
  const char* name;
  std::string ProfileSpec::*member;
};
constexpr ProfileTextField kProfileTextFields[] = {
    {"token", &ProfileSpec::token},
    {"name", &ProfileSpec::name},
    {"encoding", &ProfileSpec::encoding},
    {"stream_path", &ProfileSpec::streamPath},
};
struct ProfileIntField {
  const char* name;
  int ProfileSpec::*member;
};
// The member pointers are to int, so a bool does not fit this table and ReadProfiles reads
// constant_bit_rate on its own.
constexpr ProfileIntField kProfileIntFields[] = {
    {"width", &ProfileSpec::width},          {"height", &ProfileSpec::height},
    {"frame_rate", &ProfileSpec::frameRate}, {"bitrate_kbps", &ProfileSpec::bitrateKbps},
    {"gov_length", &ProfileSpec::govLength}, {"quality", &ProfileSpec::quality},
};

// Collects the first type error; every reader below leaves its target alone when the member is absent.
class Reader {
 public:
  // The caller's string must be empty at first: text left in it would make Ok() false and keep
  // Fail from storing the real reason.
  explicit Reader(std::string& error) : error_(error) {}

  bool Ok() const { return error_.empty(); }

  void Text(const Json::Value& obj, const char* name, std::string& out) {
    if (!obj.isMember(name)) return;
    // An explicit null counts as present, so it fails here instead of selecting the default.
    if (!obj[name].isString()) return Fail(name, "a string");
    out = obj[name].asString();
  }
  void Bool(const Json::Value& obj, const char* name, bool& out) {
    if (!obj.isMember(name)) return;
    if (!obj[name].isBool()) return Fail(name, "true or false");
    out = obj[name].asBool();
  }
  // Int follows from the target, so the same code fills int counts and int64_t times. isIntegral
  // also takes 25.0, while 25.5 and the text "25" fail.
  template <typename Int>
  void Integer(const Json::Value& obj, const char* name, Int& out) {
    if (!obj.isMember(name)) return;
    if (!obj[name].isIntegral()) return Fail(name, "an integer");
    out = static_cast<Int>(obj[name].asInt64());
  }
  // A list that is present replaces the set instead of adding to it: "unauthenticated":
  // ["GetHostname"] drops the default GetSystemDateAndTime, and an empty array leaves the set
  // empty.
  void TextSet(const Json::Value& obj, const char* name, std::set<std::string>& out) {
    if (!obj.isMember(name)) return;
    const Json::Value& list = obj[name];
    if (!list.isArray()) return Fail(name, "an array of operation names");
    out.clear();
    for (const auto& item : list) {
      if (!item.isString()) return Fail(name, "an array of operation names");
      out.insert(item.asString());
    }
  }
  void Items(const Json::Value& obj, const char* name, SimpleItems& out) {
    if (!obj.isMember(name)) return;
    const Json::Value& items = obj[name];
    if (!items.isObject()) return Fail(name, "an object of name/value texts");
    out.clear();
    // getMemberNames gives sorted names, so the pairs follow that order and not the one in the
    // JSON text. After the clear() above, an empty object leaves no items, not even the defaults.
    for (const auto& member : items.getMemberNames()) {
      if (!items[member].isString()) return Fail(name, "an object of name/value texts");
      out.emplace_back(member, items[member].asString());
    }
  }
  // Later errors are dropped, so callers can go on reading without a check after each member. The
  // message carries just the name passed in: a bad width reads the same from a profile and from
  // fish_eye.
  void Fail(const std::string& name, const char* expected) {
    if (error_.empty()) error_ = "\"" + name + "\" must be " + expected;
  }

 private:
  std::string& error_;
};

void ReadDevice(Reader& r, const Json::Value& device, DeviceIdentity& out) {
  if (!device.isObject()) return r.Fail("device", "an object");
  for (const auto& field : kDeviceFields) {
    r.Text(device, field.jsonName, out.*field.member);
    // Read second, so the ONVIF spelling wins when both are given: "model": "A" with "Model": "B"
    // yields B.
    r.Text(device, field.onvifName, out.*field.member);
  }
}

void ReadProfiles(Reader& r, const Json::Value& list, std::vector<ProfileSpec>& out) {
  if (!list.isArray() || list.empty()) return r.Fail("profiles", "a non-empty array");
  out.clear();
  for (const auto& item : list) {
    if (!item.isObject()) return r.Fail("profiles", "an array of objects");
    // Each item starts from the ProfileSpec defaults, not from the default profile in the same
    // place: a second item without a size is 1920x1080, not 640x360.
    ProfileSpec profile;
    for (const auto& field : kProfileTextFields) r.Text(item, field.name, profile.*field.member);
    for (const auto& field : kProfileIntFields) r.Integer(item, field.name, profile.*field.member);
    r.Bool(item, "constant_bit_rate", profile.constantBitRate);
    // out holds the profiles before this one, so a second item without a token becomes Profile_2.
    // An empty text counts as missing. The name comes after the token because it falls back to it.
    if (profile.token.empty()) profile.token = "Profile_" + std::to_string(out.size() + 1);
    if (profile.name.empty()) profile.name = profile.token;
    out.push_back(profile);
  }
}

void ReadFaults(Reader& r, const Json::Value& faults, std::map<std::string, FaultSpec>& out) {
  if (!faults.isObject()) return r.Fail("faults", "an object keyed by operation");
  for (const auto& op : faults.getMemberNames()) {
    const Json::Value& spec = faults[op];
    if (!spec.isObject()) return r.Fail("faults." + op, "an object");
    FaultSpec fault;
    r.Text(spec, "code", fault.code);
    r.Text(spec, "subcode", fault.subcode);
    r.Text(spec, "reason", fault.reason);
    r.Integer(spec, "http_status", fault.httpStatus);
    r.Integer(spec, "times", fault.times);
    r.Text(spec, "detail", fault.detail);
    // An empty object is already a complete fault, env:Receiver with ter:Action. An earlier entry
    // under the same key is replaced whole, not merged.
    out[op] = fault;
  }
}

void ReadDelays(Reader& r, const Json::Value& delays, std::map<std::string, int64_t>& out) {
  if (!delays.isObject()) return r.Fail("delays_ms", "an object keyed by operation");
  for (const auto& op : delays.getMemberNames()) {
    if (!delays[op].isIntegral()) return r.Fail("delays_ms." + op, "an integer");
    out[op] = delays[op].asInt64();
  }
}

// Entries are added to those already in the list, whereas ReadProfiles replaces its list. With
// at_ms 1000 and repeat_ms 500 a notification is due at 1000, 1500, 2000 ms and so on.
void ReadNotifications(Reader& r, const Json::Value& list, std::vector<Notification>& out) {
  if (!list.isArray()) return r.Fail("notifications", "an array");
  for (const auto& item : list) {
    if (!item.isObject()) return r.Fail("notifications", "an array of objects");
    Notification n;
    r.Text(item, "topic", n.topic);
    r.Text(item, "property_operation", n.propertyOperation);
    r.Items(item, "source", n.source);
    r.Items(item, "key", n.key);
    r.Items(item, "data", n.data);
    r.Integer(item, "at_ms", n.atMs);
    r.Integer(item, "repeat_ms", n.repeatMs);
    out.push_back(n);
  }
}

// An object of key/text pairs (pages by path, replies by operation).
void ReadTexts(Reader& r, const std::string& name, const Json::Value& texts, std::map<std::string, std::string>& out) {
  if (!texts.isObject()) {
    r.Fail(name, "an object of key/text pairs");
    return;
  }
  for (const auto& key : texts.getMemberNames()) {
    // A bad entry is reported and skipped, while the entries after it are still read.
    if (!texts[key].isString())
      r.Fail(name + "." + key, "a string");
    else
      out[key] = texts[key].asString();
  }
}

}  // namespace

bool ParseScenario(const std::string& jsonText, Scenario& scenario, std::string& error) {
  error.clear();
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
  std::string parseErrors;
  if (!parser->parse(jsonText.data(), jsonText.data() + jsonText.size(), &root, &parseErrors)) {
    error = "scenario is not valid JSON: " + parseErrors;
    return false;
  }
  // The parser's default settings accept an array or a bare number as a document, and jsoncpp
  // allows no member lookup by name on those, so this check must come before the first reader.
  if (!root.isObject()) {
    error = "scenario must be a JSON object";
    return false;
  }
  Reader r(error);
  // The presence test has to be made here because ReadDevice gets the value, not its name: root is
  // not const, so root["device"] on an absent name would add a null member and pass that on.
  if (root.isMember("device")) ReadDevice(r, root["device"], scenario.device);
  if (root.isMember("profiles")) ReadProfiles(r, root["profiles"], scenario.profiles);
  r.Bool(root, "media2", scenario.media2);
  r.Bool(root, "ptz", scenario.ptz);
  r.Bool(root, "audio", scenario.audio);
  r.Integer(root, "relay_outputs", scenario.relayOutputs);
  r.Integer(root, "digital_inputs", scenario.digitalInputs);
  r.Bool(root, "basic_auth", scenario.basicAuth);
  r.Bool(root, "maker_web", scenario.makerWeb);
  r.Bool(root, "basic_only", scenario.basicOnly);
  r.Integer(root, "video_sources", scenario.videoSources);
  r.Integer(root, "video_source_configs", scenario.videoSourceConfigs);
  r.Bool(root, "rotation", scenario.rotation);
  if (root.isMember("fish_eye")) {
    const Json::Value& fishEye = root["fish_eye"];
    r.Text(fishEye, "view", scenario.fishEye.view);
    r.Integer(fishEye, "width", scenario.fishEye.width);
    r.Integer(fishEye, "height", scenario.fishEye.height);
    r.Integer(fishEye, "center_x", scenario.fishEye.centerX);
    r.Integer(fishEye, "center_y", scenario.fishEye.centerY);
    r.Integer(fishEye, "diameter", scenario.fishEye.diameter);
  }
  r.Bool(root, "close_on_bodiless_post", scenario.closeOnBodilessPost);
  r.Bool(root, "single_use_digest_nonces", scenario.singleUseDigestNonces);
  r.Bool(root, "refuse_digest", scenario.refuseDigest);
  r.Bool(root, "hang_up_on_digest", scenario.hangUpOnDigest);
  r.TextSet(root, "unauthenticated", scenario.unauthenticated);
  if (root.isMember("faults")) ReadFaults(r, root["faults"], scenario.faults);
  if (root.isMember("delays_ms")) ReadDelays(r, root["delays_ms"], scenario.delaysMs);
  r.TextSet(root, "never_answer", scenario.neverAnswer);
  r.TextSet(root, "malformed", scenario.malformed);
  r.TextSet(root, "oversized", scenario.oversized);
  r.TextSet(root, "close_connection", scenario.closeConnection);
  r.TextSet(root, "own_path_only", scenario.ownPathOnly);
  r.Integer(root, "oversized_bytes", scenario.oversizedBytes);
  r.Bool(root, "refuse_tcp", scenario.refuseTcp);
  r.Integer(root, "drop_subscription_after_pulls", scenario.dropSubscriptionAfterPulls);
  r.Integer(root, "pull_hold_limit_ms", scenario.pullHoldLimitMs);
  r.Bool(root, "renew_ignored", scenario.renewIgnored);
  r.Text(root, "relay_idle_states", scenario.relayIdleStates);
  if (root.isMember("cell_motion")) {
    r.Integer(root["cell_motion"], "columns", scenario.cellMotionColumns);
    r.Integer(root["cell_motion"], "rows", scenario.cellMotionRows);
    r.Text(root["cell_motion"], "active_cells", scenario.cellMotionActiveCells);
    r.Integer(root["cell_motion"], "layout_bytes", scenario.cellMotionLayoutBytes);
  }
  if (root.isMember("notifications")) ReadNotifications(r, root["notifications"], scenario.notifications);
  if (root.isMember("replies")) ReadTexts(r, "replies", root["replies"], scenario.replies);
  if (root.isMember("http_pages")) ReadTexts(r, "http_pages", root["http_pages"], scenario.httpPages);
  if (root.isMember("lapi_documents")) {
    const Json::Value& documents = root["lapi_documents"];
    if (!documents.isObject()) {
      r.Fail("lapi_documents", "an object of path/document pairs");
    } else {
      // Each document may be any JSON value and is stored as text again. The empty indentation
      // puts it on one line without added spaces, so {"a": 1} becomes {"a":1}.
      Json::StreamWriterBuilder compact;
      compact["indentation"] = "";
      for (const auto& path : documents.getMemberNames())
        scenario.lapiDocuments[path] = Json::writeString(compact, documents[path]);
    }
  }
  // The readers write straight into scenario and go on after an error, so on false it already
  // holds the members that did read well.
  return r.Ok();
}

// Binary mode hands the bytes to the parser unchanged. An empty file is reported as invalid JSON;
// a path that cannot be opened leaves the scenario as it was.
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read scenario file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), scenario, error);
}

}  // namespace fakecam
