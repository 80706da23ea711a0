/*
 * Runs an in-process HTTP server that plays an ONVIF camera, plus a socket that listens without
 * replying. The constructor registers the routes, binds a loopback port and starts a listener
 * thread. Each POST under /onvif/ goes to Handle, which finds the operation, logs the request,
 * applies scripted replies, answers the time query, checks credentials and then picks a canned
 * SOAP answer. The log, release flag and upload size are shared by server threads and the test
 * thread under one mutex, while the options are only read once the server runs.
 */
#include "tests/onvifclient/TestCamera.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <regex>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pugixml.hpp>

namespace onvif::test {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kRealm = "testcam";
// One constant nonce serves every challenge, so Authorized can compare the echoed value directly
// without keeping state.
constexpr const char* kNonce = "5f1c0a9d2b7e4c11";
constexpr long long kTokenWindowSeconds = 300;  // accepted skew of a UsernameToken's Created time

// Clients choose their own namespace prefixes, so matching uses the part after the last colon:
// "tds:GetServices" gives "GetServices", and a name without a colon comes back whole.
std::string LocalName(const char* name) {
  std::string text(name);
  const auto colon = text.rfind(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

// Looks at direct children only. When nothing matches, the result is a null pugixml node, on which
// further lookups and child_value() still work and give null nodes or empty text; callers chain on
// that without checking.
pugi::xml_node FindLocal(const pugi::xml_node& node, const std::string& local) {
  for (auto child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && LocalName(child.name()) == local) return child;
  return {};
}

// Depth-first search in document order, so a match nested in an earlier sibling wins over a later
// sibling. The starting node itself is not tested.
pugi::xml_node FindDeep(const pugi::xml_node& node, const std::string& local) {
  for (auto child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalName(child.name()) == local) return child;
    if (auto found = FindDeep(child, local)) return found;
  }
  return {};
}

// Gives lower-case hex, two characters a byte, so an MD5 sum becomes 32 characters. HTTP Digest
// hashes these hex strings again, so the letter case affects the final result.
std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string Base64(const unsigned char* data, std::size_t size) {
  // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a
  // terminating zero. A 20-byte SHA-1 sum needs 28 + 1 bytes; the returned length leaves out the
  // zero.
  std::vector<unsigned char> out(4 * ((size + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(out.data(), data, static_cast<int>(size));
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(length));
}

std::string Unbase64(const std::string& text) {
  std::vector<unsigned char> out(text.size());
  const int length =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return {};
  std::size_t size = static_cast<std::size_t>(length);
  // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is dropped for each trailing
  // '='. A 24-character text ending in "==" decodes to 18 bytes and is cut to 16; otherwise the
  // SHA-1 input would contain extra zeros.
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) --size;
  return std::string(reinterpret_cast<char*>(out.data()), size);
}

std::map<std::string, std::string> DigestParams(const std::string& header) {
  std::map<std::string, std::string> out;
  // Group 2 catches a quoted value, which may contain commas, and group 3 a bare one such as
  // nc=00000001. Testing whether group 2 matched, not whether it is empty, keeps an empty quoted
  // value distinct. The pattern is compiled once and then only read.
  static const std::regex kParam(R"re((\w+)=(?:"([^"]*)"|([^,\s]*)))re");
  for (std::sregex_iterator it(header.begin(), header.end(), kParam), end; it != end; ++it)
    out[(*it)[1]] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
  return out;
}

// The prefixes env, ns1 and wsa5 differ from the s, trt and wsa that the client's own envelopes
// declare, so a reply parser tied to fixed prefixes fails against this camera. The body is
// inserted as it is and must already be well-formed XML.
std::string Envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:ns1=\"http://www.onvif.org/ver10/media/wsdl\""
         " xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""
         " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
         " xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\" xmlns:ter=\"http://www.onvif.org/ver10/error\""
         " xmlns:tns1=\"http://www.onvif.org/ver10/topics\" xmlns:sub=\"urn:test:subscription\">"
         "<env:Body>" +
         body + "</env:Body></env:Envelope>";
}

std::string NotAuthorizedFault() {
  return Envelope(
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized"
      "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">Sender not Authorized"
      "</env:Text></env:Reason></env:Fault>");
}

// Formats in UTC to match the literal Z. gmtime_r fills a local struct, which matters because
// handlers can run on several threads at once.
std::string DateTimeText(std::time_t seconds) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

TestCamera::TestCamera(Options options) : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
  // One route serves all ONVIF services. The path is passed on because GetProfiles and
  // GetStreamUri answer differently for the media2 address.
  server_->Post(R"(/onvif/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    // Handle changes these two only when it refuses or cannot serve a request, so an untouched
    // status means success and an empty challenge means no header.
    int status = 200;
    std::string challenge;
    const std::string reply = Handle(req.path, req.body, req.get_header_value("Authorization"), status, challenge);
    res.status = status;
    if (!challenge.empty()) res.set_header("WWW-Authenticate", challenge);
    res.set_content(reply, "application/soap+xml; charset=utf-8");
  });
  server_->Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string authorization = req.get_header_value("Authorization");
    {
      // Logged before the credential check, so a refused first attempt and its retry both show up
      // in Requests(). The lock ends with this block, and the check below runs without it.
      std::lock_guard lock(mutex_);
      requests_.push_back({req.path, "upload", authorization, false});
    }
    // The upload body is a firmware image rather than SOAP, so credentials can only come from the
    // HTTP header. Only Digest mode asks for them; the other modes take the upload as it comes. A
    // refused attempt leaves uploadedBytes_ unchanged.
    if (options_.auth == CameraAuth::Digest && !Authorized(req.body, authorization)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" +
                                             kNonce + "\", algorithm=MD5");
      return;
    }
    std::lock_guard lock(mutex_);
    uploadedBytes_ = req.body.size();
    res.status = 200;
  });
  server_->set_tcp_nodelay(true);  // no Nagle wait between a reply's header and body writes
  // Binding happens before the thread starts, so port_ is already set when a handler builds
  // addresses from it and when the test calls Port().
  port_ = server_->bind_to_any_port(kHost);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // httplib offers no readiness event and its stop() is lost before the accept loop runs, so wait
  // (bounded) for the loop; connections made meanwhile would queue in the listen backlog anyway.
  constexpr auto kStartBound = std::chrono::seconds(2);
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters. Held PullMessages handlers are woken first, since the listener waits for
// running handlers before it returns and the join would otherwise last up to pullHold. Joining
// before the members go away also protects the handlers' captured this pointer.
TestCamera::~TestCamera() {
  ReleaseHeldRequests();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

// Returns a copy taken under the lock, so a test can walk through it while the server keeps adding
// entries.
std::vector<CameraRequest> TestCamera::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestCamera::UploadedBytes() const {
  std::lock_guard lock(mutex_);
  return uploadedBytes_;
}

// The flag is not set back, so after one call later PullMessages requests also return without
// waiting. Setting it under the mutex closes the gap in which a handler has tested the flag but is
// not yet asleep and would miss the wake-up.
void TestCamera::ReleaseHeldRequests() {
  {
    std::lock_guard lock(mutex_);
    release_ = true;
  }
  released_.notify_all();
}

// Reads only the options and its arguments, so it needs no lock, and both routes call it without
// holding one.
bool TestCamera::Authorized(const std::string& body, const std::string& authorization) const {
  switch (options_.auth) {
    case CameraAuth::None: return true;
    case CameraAuth::Basic: {
      const std::string pair = options_.user + ":" + options_.password;
      // The whole header value is compared, so the scheme's spelling and the single space must
      // match exactly.
      return authorization == "Basic " + Base64(reinterpret_cast<const unsigned char*>(pair.data()), pair.size());
    }
    case CameraAuth::Digest: {
      if (authorization.rfind("Digest ", 0) != 0) return false;
      // Indexing the map adds an empty string for an absent parameter, so an incomplete header
      // ends in a mismatch instead of an exception. This is why the map is not const.
      auto p = DigestParams(authorization);
      const std::string ha1 = Md5Hex(options_.user + ":" + kRealm + ":" + options_.password);
      // Standard Digest with qop=auth: the second hash covers method and uri. The method can be
      // fixed because both routes accept only POST.
      const std::string ha2 = Md5Hex("POST:" + p["uri"]);
      const std::string expected =
          Md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
      return p["username"] == options_.user && p["nonce"] == kNonce && p["response"] == expected;
    }
    case CameraAuth::WsSecurity: {
      pugi::xml_document doc;
      if (!doc.load_string(body.c_str())) return false;
      const auto token = FindDeep(doc, "UsernameToken");
      if (!token) return false;
      const std::string user = FindLocal(token, "Username").child_value();
      const std::string digest = FindLocal(token, "Password").child_value();
      const std::string nonce = Unbase64(FindLocal(token, "Nonce").child_value());
      const std::string created = FindLocal(token, "Created").child_value();
      // The same recipe as WsSecurity::PasswordDigest: decoded nonce bytes, then the Created text
      // exactly as received, then the password. Reformatting the time first would change the hash.
      std::string input = nonce + created + options_.password;
      unsigned char sha[SHA_DIGEST_LENGTH];
      SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), sha);
      std::tm tm{};
      // Accepts whole seconds followed by Z; a time with a fraction fails to parse and is refused.
      if (!strptime(created.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return false;
      const long long cameraNow = static_cast<long long>(std::time(nullptr)) + options_.clockOffsetSeconds;
      // timegm reads the fields as UTC. With a clock offset of 3600, a client stamping real time
      // gets a skew of about -3600 and is refused, while one that adds the offset lands near 0.
      // The limits are exclusive: 299 passes, 300 does not.
      const long long skew = static_cast<long long>(timegm(&tm)) - cameraNow;
      return user == options_.user && digest == Base64(sha, sizeof sha) && skew > -kTokenWindowSeconds &&
             skew < kTokenWindowSeconds;
    }
  }
  return false;
}

// The order of steps is the behaviour: logging, scripted replies, the time query, credentials,
// then the operations. The caller presets status to 200 and challenge to empty.
std::string TestCamera::Handle(const std::string& path, const std::string& body, const std::string& authorization,
                               int& status, std::string& challenge) {
  pugi::xml_document doc;
  // The parse result is not tested. If no Body can be found, the null nodes make the loop below
  // run zero times and the operation stays empty.
  doc.load_string(body.c_str());
  const auto soapBody = FindLocal(doc.document_element(), "Body");
  std::string operation;
  for (auto child = soapBody.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) {
      operation = LocalName(child.name());
      break;
    }
  {
    // Entries are added before any reply is chosen, so tests also see refused and overridden
    // requests. The lock must end here because PullMessages locks the same non-recursive mutex
    // further down.
    std::lock_guard lock(mutex_);
    requests_.push_back({path, operation, authorization, static_cast<bool>(FindDeep(doc, "UsernameToken"))});
  }
  // Comes before the credential check, so a scripted reply reaches the client whatever it sent.
  if (!options_.replyOverride.empty()) return options_.replyOverride;
  // The count applies to the filler characters alone; the tags and envelope come on top, so the
  // reply is somewhat larger than the option.
  if (options_.oversizeBytes) {
    std::string big = "<x>";
    big.append(options_.oversizeBytes, 'a');
    return Envelope(big + "</x>");
  }

  // Service addresses carry the port actually bound, so a client that follows them comes back to
  // this server.
  const std::string base = "http://" + std::string(kHost) + ":" + std::to_string(port_);
  // Every time in the replies comes from this shifted clock, the same one Authorized measures
  // Created against.
  const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(options_.clockOffsetSeconds);
  // Answered without credentials, because a client must learn the camera's clock before it can
  // build a Created time that is accepted.
  if (operation == "GetSystemDateAndTime") {
    // The offset is applied before splitting into fields, so the date rolls over too: 23:30 plus
    // 3600 seconds reports 00:30 on the next day. Years count from 1900 and months from 0, hence
    // the additions below.
    std::tm tm{};
    gmtime_r(&now, &tm);
    return Envelope(
        "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
        "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>"
        "<tt:UTCDateTime><tt:Time><tt:Hour>" +
        std::to_string(tm.tm_hour) + "</tt:Hour><tt:Minute>" + std::to_string(tm.tm_min) + "</tt:Minute><tt:Second>" +
        std::to_string(tm.tm_sec) + "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(tm.tm_year + 1900) +
        "</tt:Year><tt:Month>" + std::to_string(tm.tm_mon + 1) + "</tt:Month><tt:Day>" + std::to_string(tm.tm_mday) +
        "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>");
  }
  if (!Authorized(body, authorization)) {
    // An HTTP scheme is refused with 401, a challenge and an empty body, which prompts the client
    // to retry with an Authorization header.
    if (options_.auth == CameraAuth::Digest) {
      status = 401;
      challenge = std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" + kNonce + "\", algorithm=MD5";
      return {};
    }
    if (options_.auth == CameraAuth::Basic) {
      status = 401;
      challenge = std::string("Basic realm=\"") + kRealm + "\"";
      return {};
    }
    // WS-Security has no HTTP challenge, so the refusal is a SOAP fault with status 400.
    status = 400;
    return NotAuthorizedFault();
  }
  if (operation == "GetDeviceInformation")
    return Envelope(
        "<tds:GetDeviceInformationResponse><tds:Manufacturer>Tarnovale</tds:Manufacturer>"
        "<tds:Model>ZX-200</tds:Model><tds:FirmwareVersion>V1.0.2_2023_05_10</tds:FirmwareVersion>"
        "<tds:SerialNumber>SN42</tds:SerialNumber><tds:HardwareId>HW1</tds:HardwareId>"
        "</tds:GetDeviceInformationResponse>");
  if (operation == "GetCapabilities")
    return Envelope(
        "<tds:GetCapabilitiesResponse><tds:Capabilities>"
        "<tt:Device><tt:XAddr>" +
        base +
        "/onvif/device_service</tt:XAddr></tt:Device>"
        "<tt:Events><tt:XAddr>" +
        base +
        "/onvif/events_service</tt:XAddr>"
        "<tt:WSPullPointSupport>true</tt:WSPullPointSupport></tt:Events>"
        "<tt:Media><tt:XAddr>" +
        base +
        "/onvif/media_service</tt:XAddr></tt:Media>"
        "<tt:PTZ><tt:XAddr>" +
        base +
        "/onvif/ptz_service</tt:XAddr></tt:PTZ>"
        "</tds:Capabilities></tds:GetCapabilitiesResponse>");
  // The media2 address appears only here; GetCapabilities lists the older media service alone, so
  // a client has to ask for services to find media2.
  if (operation == "GetServices")
    return Envelope(
        "<tds:GetServicesResponse>"
        "<tds:Service><tds:Namespace>http://www.onvif.org/ver10/media/wsdl</tds:Namespace>"
        "<tds:XAddr>" +
        base +
        "/onvif/media_service</tds:XAddr></tds:Service>"
        "<tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace>"
        "<tds:XAddr>" +
        base +
        "/onvif/media2_service</tds:XAddr></tds:Service>"
        "</tds:GetServicesResponse>");
  // Must stay ahead of the plain GetProfiles test, which matches on any path. The token m2main and
  // H265, against main and H264 below, show which service answered.
  if (operation == "GetProfiles" && path == "/onvif/media2_service")
    return Envelope(
        "<tr2:GetProfilesResponse><tr2:Profiles token=\"m2main\" fixed=\"true\"><tr2:Name>Main2</tr2:Name>"
        "<tr2:Configurations><tr2:VideoEncoder token=\"ve0\" GovLength=\"50\" Profile=\"Main\">"
        "<tt:Name>enc</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H265</tt:Encoding>"
        "<tt:Resolution><tt:Width>2560</tt:Width><tt:Height>1440</tt:Height></tt:Resolution>"
        "<tt:RateControl ConstantBitRate=\"true\"><tt:FrameRateLimit>25</tt:FrameRateLimit>"
        "<tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl><tt:Quality>4</tt:Quality>"
        "</tr2:VideoEncoder></tr2:Configurations></tr2:Profiles></tr2:GetProfilesResponse>");
  // The second profile carries only a token and a name, so clients also meet a profile without any
  // configurations.
  if (operation == "GetProfiles")
    return Envelope(
        "<ns1:GetProfilesResponse><ns1:Profiles token=\"main\" fixed=\"true\"><tt:Name>MainStream</tt:Name>"
        "<tt:VideoSourceConfiguration token=\"vsc0\"><tt:Name>vs</tt:Name><tt:UseCount>2</tt:UseCount>"
        "<tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>"
        "</tt:VideoSourceConfiguration><tt:VideoEncoderConfiguration token=\"ve0\"><tt:Name>enc</tt:Name>"
        "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width>"
        "<tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality><tt:RateControl>"
        "<tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval>"
        "<tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl><tt:H264><tt:GovLength>50</tt:GovLength>"
        "<tt:H264Profile>High</tt:H264Profile></tt:H264></tt:VideoEncoderConfiguration>"
        "<tt:PTZConfiguration token=\"ptz0\"><tt:Name>ptz</tt:Name><tt:NodeToken>n0</tt:NodeToken>"
        "</tt:PTZConfiguration></ns1:Profiles>"
        "<ns1:Profiles token=\"sub\"><tt:Name>SubStream</tt:Name></ns1:Profiles></ns1:GetProfilesResponse>");
  if (operation == "GetStreamUri") {
    // The requested token is echoed into the address, so a test can see which profile was asked
    // for: "main" gives a path of /main here and /m2/main through media2.
    const std::string token = FindDeep(soapBody, "ProfileToken").child_value();
    if (path == "/onvif/media2_service")
      return Envelope("<tr2:GetStreamUriResponse><tr2:Uri>rtsp://127.0.0.1:8554/m2/" + token +
                      "</tr2:Uri></tr2:GetStreamUriResponse>");
    return Envelope("<ns1:GetStreamUriResponse><ns1:MediaUri><tt:Uri>rtsp://127.0.0.1:8554/" + token +
                    "</tt:Uri></ns1:MediaUri></ns1:GetStreamUriResponse>");
  }
  // The subscription gets its own address plus a reference parameter, which WS-Addressing clients
  // send back as a header. It ends 60 seconds after the camera's time, not the real time.
  if (operation == "CreatePullPointSubscription")
    return Envelope("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa5:Address>" + base +
                    "/onvif/pullpoint/1</wsa5:Address><wsa5:ReferenceParameters><sub:Id>7</sub:Id>"
                    "</wsa5:ReferenceParameters></tev:SubscriptionReference><wsnt:CurrentTime>" +
                    DateTimeText(now) + "</wsnt:CurrentTime><wsnt:TerminationTime>" + DateTimeText(now + 60) +
                    "</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>");
  if (operation == "PullMessages") {
    if (options_.pullHold.count() > 0) {
      std::unique_lock lock(mutex_);
      // Waiting gives up the mutex, so other requests can still be logged meanwhile. The predicate
      // covers spurious wake-ups and a release that came before the wait. The times in the reply
      // were taken on arrival, before the hold.
      released_.wait_for(lock, options_.pullHold, [this] { return release_; });
    }
    return Envelope("<tev:PullMessagesResponse><tev:CurrentTime>" + DateTimeText(now) +
                    "</tev:CurrentTime>"
                    "<tev:TerminationTime>" +
                    DateTimeText(now + 60) +
                    "</tev:TerminationTime><wsnt:NotificationMessage>"
                    "<wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">"
                    "tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic><wsnt:Message><tt:Message UtcTime=\"" +
                    DateTimeText(now) +
                    "\" PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem Name=\"VideoSourceToken\""
                    " Value=\"vs0\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"true\"/></tt:Data>"
                    "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>");
  }
  if (operation == "Unsubscribe") return Envelope("<wsnt:UnsubscribeResponse/>");
  // The upload address lies outside /onvif/ and leads to the separate upload route; a delay of
  // PT0S lets the client send at once.
  if (operation == "StartFirmwareUpgrade")
    return Envelope("<tds:StartFirmwareUpgradeResponse><tds:UploadUri>" + base +
                    "/upload</tds:UploadUri>"
                    "<tds:UploadDelay>PT0S</tds:UploadDelay><tds:ExpectedDownTime>PT60S</tds:ExpectedDownTime>"
                    "</tds:StartFirmwareUpgradeResponse>");
  // Reached by any operation not matched above, including an empty one, once the credentials have
  // passed.
  status = 500;
  return Envelope(
      "<env:Fault><env:Code><env:Value>env:Receiver</env:Value><env:Subcode><env:Value>"
      "ter:ActionNotSupported</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">"
      "Optional Action Not Implemented</env:Text></env:Reason></env:Fault>");
}

// No accept call is made. The kernel completes handshakes for the listen queue, so a client
// connects normally and then waits for a reply until its own timeout.
SilentPort::SilentPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd_, 8);
  // The port was left at 0, so the kernel picked a free one; getsockname writes it back into
  // address, in network byte order.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

SilentPort::~SilentPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace onvif::test
