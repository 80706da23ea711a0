// What the fake camera is and how it misbehaves: its identity, its profiles, and per-operation
// faults, delays, silences and broken replies. Built in C++ or read from a JSON file.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fakecam {

// Name/value pairs of a notification's Source, Key or Data, in document order.
using SimpleItems = std::vector<std::pair<std::string, std::string>>;

struct Notification {
  std::string topic = "tns1:RuleEngine/CellMotionDetector/Motion";  // concrete-set topic expression
  std::string propertyOperation = "Changed";  // "Initialized", "Changed", "Deleted" or "" (no attribute)
  SimpleItems source{{"VideoSourceConfigurationToken", "VideoSourceConfig_1"},
                     {"VideoAnalyticsConfigurationToken", "VideoAnalyticsConfig_1"},
                     {"Rule", "MyMotionDetectorRule"}};
  SimpleItems key;
  SimpleItems data{{"IsMotion", "true"}};
  int64_t atMs = 0;      // due this long after a subscription was created (scripted notifications)
  int64_t repeatMs = 0;  // > 0: due again every repeatMs after that
};

struct FaultSpec {
  std::string code = "env:Receiver";   // env:Sender or env:Receiver
  std::string subcode = "ter:Action";  // e.g. ter:NotAuthorized; nested levels as "ter:InvalidArgVal/ter:NoProfile"
  std::string reason = "The requested action failed";
  int httpStatus = 0;  // 0: 400 for env:Sender, 500 otherwise (SOAP 1.2 HTTP binding)
  int times = 0;       // 0: every request; n: only the first n requests
  std::string detail;  // XML inside env:Detail (none when empty)
};

struct ProfileSpec {
  std::string token;
  std::string name;
  std::string encoding = "H264";  // "H264", "H265", "JPEG", "MPEG4"
  int width = 1920;
  int height = 1080;
  int frameRate = 25;
  int bitrateKbps = 4096;
  int govLength = 50;
  int quality = 4;                  // media1 Quality (higher is better, 1..6 on the options)
  bool constantBitRate = false;     // media2 RateControl ConstantBitRate
  std::string streamPath = "h264";  // path of the RTSP URI ("h264" -> rtsp://host:port/h264)
};

struct DeviceIdentity {
  std::string manufacturer = "FakeCam";
  std::string model = "FC-200";
  std::string firmwareVersion = "V5.2.1.3";
  std::string serialNumber = "FC20000000001";
  std::string hardwareId = "1.0";
  std::string hostname = "fakecam";
  std::string hwAddress = "00:1A:2B:3C:4D:5E";
  std::string ipv4Address = "127.0.0.1";
  std::string gateway = "127.0.0.254";
  std::string dns = "127.0.0.53";
};

struct Scenario {
  DeviceIdentity device;
  std::vector<ProfileSpec> profiles = DefaultProfiles();
  bool media2 = true;  // media2 service announced and answered
  bool ptz = true;     // PTZ service announced and answered
  bool audio = true;   // audio encoder configuration, output and back-channel decoder
  int relayOutputs = 2;
  int digitalInputs = 2;
  bool basicAuth = false;  // also offer and accept HTTP Basic (few cameras still do)
  bool basicOnly = false;  // challenge with HTTP Basic alone and take no Digest answer (old camera servers)
  int videoSources = 1;    // sensors VideoSource_1..N, each with its own imaging settings
  // Video source configurations VideoSourceConfig_1..M; configuration i uses source (i mod N) + 1.
  int videoSourceConfigs = 1;
  bool rotation = false;  // the source configurations carry a Rotate element (Mode OFF at start)
  // > 0 width: the fish-eye parameter list at /cgi-bin/<user>/param.cgi?action=list (maker web interface).
  struct FishEye {
    std::string view = "Panorama";
    int width = 0, height = 0, centerX = 0, centerY = 0, diameter = 0;
  } fishEye;
  // HTTP authentication the way some embedded camera servers do it.
  bool closeOnBodilessPost = false;    // a POST without a body ends the connection without a reply
  bool singleUseDigestNonces = false;  // a nonce takes one answer; a second right one gets 401 stale=true
  bool refuseDigest = false;           // challenges with Digest, refuses every answer; a UsernameToken logs in
  bool hangUpOnDigest = false;         // a request with a Digest answer ends the connection without a reply
  // Operations served without credentials (GetSystemDateAndTime is pre-authentication on cameras).
  std::set<std::string> unauthenticated{"GetSystemDateAndTime"};

  // Misbehaviour. Keys are an operation's local name ("GetProfiles") or service/operation
  // ("media2/GetProfiles"); the qualified key wins.
  std::map<std::string, FaultSpec> faults;
  std::map<std::string, int64_t> delaysMs;  // answer late by this much
  std::set<std::string> neverAnswer;        // hold the request until the camera stops
  std::set<std::string> malformed;          // reply with a cut-off, unparsable envelope
  std::set<std::string> oversized;          // reply padded to oversizedBytes
  std::set<std::string> closeConnection;    // close the connection instead of answering
  // Services answered only at their own path (e.g. "media2"): a request of such a service that
  // reaches another service's path gets a SOAP fault, as camera servers that route by path answer.
  std::set<std::string> ownPathOnly;
  // Answer with this text (status 200) instead of the operation's reply: what a camera whose SOAP
  // stack is broken or sits behind a web page sends.
  std::map<std::string, std::string> replies;
  int64_t oversizedBytes = 4 * 1024 * 1024;  // big enough to exceed any sane reply buffer
  bool refuseTcp = false;                    // nothing listens on the ONVIF port
  int dropSubscriptionAfterPulls = 0;        // > 0: a subscription lapses after this many pulls
  std::string relayIdleStates;               // "closed,open,...": the relays' idle states (unlisted ones open)
  int64_t pullHoldLimitMs = 0;               // > 0: a quiet PullMessages is answered after at most this long
  // Renew is answered with the termination time asked for, but the subscription keeps its first
  // one and ends then (its pull replies give that one): what some camera servers do.
  bool renewIgnored = false;
  // > 0: the analytics configuration's cell layout and active cells (Base64 of the PackBits cells).
  int64_t cellMotionColumns = 0;
  int64_t cellMotionRows = 0;
  std::string cellMotionActiveCells;
  // > 0: the layout runs on to about this many bytes, all on one line, with Translate and Scale
  // elements in its Transformation (a camera whose layout carries a long vendor description).
  int64_t cellMotionLayoutBytes = 0;

  std::vector<Notification> notifications;  // scripted, per subscription

  // Plain HTTP pages of the maker's web interface (GET, behind the camera's HTTP authentication),
  // keyed by path or by path?query ("/cgi-bin/admin/param.cgi?action=list"); the query key wins.
  std::map<std::string, std::string> httpPages;
  // The web interface of the maker the Manufacturer names (TVT, Milesight, RaySharp, Lilin, Ability)
  // is served; false: none, as on a camera whose web server is switched off.
  bool makerWeb = true;
  // The maker's LAPI resources (path under "/LAPI/V1.0/" to the JSON text of its Data member), read
  // with GET and replaced with PUT behind the camera's HTTP authentication; served when not empty.
  std::map<std::string, std::string> lapiDocuments;

  static std::vector<ProfileSpec> DefaultProfiles();
};

// Reads a scenario from JSON text; members left out keep their defaults. False with a reason on
// malformed JSON or a member of the wrong type.
bool ParseScenario(const std::string& jsonText, Scenario& scenario, std::string& error);
// Same from a file.
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error);

}  // namespace fakecam
