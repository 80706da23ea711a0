#include "tools/camera-sim/fakecam/FakeCameraServer.h"

#include "tools/camera-sim/fakecam/SnapshotPicture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "tools/camera-sim/fakecam/ElasticTaskQueue.h"
#include "tools/camera-sim/fakecam/OperationTable.h"
#include "tools/camera-sim/fakecam/SoapText.h"
#include "tools/camera-sim/fakecam/WsSecurityVerifier.h"

namespace fakecam {

namespace {
constexpr time_t kKeepAliveSeconds = 1;  // idle keep-alive connections end quickly on Stop
// Pending connections the listening socket queues, as a camera's web server asks of its kernel
// (128, the classic SOMAXCONN). cpp-httplib asks for 5, too few for one simulator standing in for
// many cameras: a burst of connects would wait out SYN retransmissions no real camera imposes.
constexpr int kListenBacklog = 128;
constexpr size_t kMaxRequestBytes = 1024 * 1024;        // larger requests are refused like a camera's SOAP stack
constexpr std::chrono::milliseconds kStartBound{2000};  // longest wait for the accept loop to run
constexpr std::chrono::milliseconds kStartStep{1};      // cpp-httplib has no readiness event
constexpr std::chrono::milliseconds kLongestDelay{3600 * 1000};  // scripted delays beyond an hour are cut
constexpr const char* kSoapContentType = "application/soap+xml; charset=utf-8";
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusNotFound = 404;
constexpr int kStatusMethodNotAllowed = 405;
constexpr int kStatusUnavailable = 503;
constexpr int kCloseWithoutReply = -1;  // outcome status: drop the connection, send nothing

// Ports are stored in network byte order, hence ntohs. Other families, such as Unix sockets, give
// -1, which matches no request's port.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Shuts down the accepted socket that carries request, found by its two ports among the process's
// descriptors (cpp-httplib does not hand the socket to handlers). The server's write then fails and
// it closes the connection: the client sees it end without a byte of reply, as from some cameras.
void ShutDownConnectionOf(const httplib::Request& request) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return;
  while (const dirent* entry = ::readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor of the directory listing
    // itself.
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
    // Other threads open and close descriptors meanwhile: only address queries touch them (they fail
    // on what is not a socket), and the one shut down is this handler's own, open until it returns.
    sockaddr_storage local{}, peer{};
    // The lengths are set anew for each descriptor because the two calls below overwrite them.
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
      continue;
    // Both ports are needed: connections to this server share the local one, and the remote one
    // tells them apart. A client in the same process holds the mirrored pair. With the server on
    // 8080 and the client on 50000, the accepted socket is (8080, 50000) and the client's own is
    // (50000, 8080), so the latter is not hit.
    if (PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) {
      ::shutdown(static_cast<int>(fd), SHUT_RDWR);
      // The socket is shut down but not closed, because the descriptor still belongs to
      // cpp-httplib, which closes it after the handler returns.
      break;
    }
  }
  ::closedir(fds);
}

std::string SoapActionOf(const httplib::Request& request) {
  const std::string type = request.get_header_value("Content-Type");
  // Takes the value with or without quotes and stops at a quote or semicolon: for action="urn:x";
  // charset=utf-8 the capture is urn:x. SOAP 1.2 carries the action here; the header below is the
  // SOAP 1.1 way and the fallback.
  static const std::regex actionParam(R"(action\s*=\s*\"?([^\";]+))", std::regex::icase);
  std::smatch match;
  if (std::regex_search(type, match, actionParam)) return match[1];
  std::string action = request.get_header_value("SOAPAction");
  action.erase(std::remove(action.begin(), action.end(), '"'), action.end());
  return action;
}

// The path a service is announced at ("" for a service the camera does not announce).
std::string ServicePath(const std::string& service) {
  for (const auto& entry : kServices)
    if (service == entry.service) return entry.path;
  return {};
}

bool KnownPath(const std::string& path) {
  for (const auto& entry : kServices)
    if (path == entry.path) return true;
  const std::string prefix = kSubscriptionPathPrefix;
  // The bare prefix is not a known path, but any tail after it is. A tail that is no number passes
  // here and is turned down later by the event handlers with a SOAP fault.
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// The Body's first element, or an empty node.
pugi::xml_node BodyElement(pugi::xml_node envelope) {
  // Steps over text nodes in front of the element. A missing Body gives a null node, whose first
  // child is null too, so the loop ends at once.
  for (pugi::xml_node n = soap::Child(envelope, "Body").first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

// Request text for the log file: UsernameToken passwords and nonces blanked.
std::string RedactedBody(const std::string& body) {
  // Group 1 is the opening tag with any prefix and attributes, group 4 the start of the closing
  // tag; the text between them becomes "***". So <wsse:Nonce>abc</wsse:Nonce> is logged as
  // <wsse:Nonce>***</wsse:Nonce>. The word boundary keeps longer element names from matching.
  static const std::regex secret(R"((<([A-Za-z0-9_]+:)?(Password|Nonce)\b[^>]*>)[^<]*(</))");
  return std::regex_replace(body, secret, "$1***$4");
}

// Ends the connection that carries request without a reply, as camera servers do with a request
// they will not read. cpp-httplib hands handlers no socket: the accepted one is found by its ports
// (local = the server's, peer = the client's) and shut down; the server's late reply then fails.
void HangUp(const httplib::Request& request) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    // atoi gives 0 for "." and ".." as well, so 0 counts as a descriptor only when the entry is
    // really named "0".
    if (fd <= 0 && std::string(entry->d_name) != "0") continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    // Only IPv4 sockets are considered here, unlike in ShutDownConnectionOf, which also reads IPv6
    // ports.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
      continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (ntohs(local.sin_port) == request.local_port && ntohs(peer.sin_port) == request.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  ::closedir(dir);
}

bool ReservePort(const std::string& address, int requested, int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(requested));
  socklen_t length = sizeof addr;
  const bool ok = ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) == 1 &&
                  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
  ::close(fd);
  if (ok) port = ntohs(addr.sin_port);
  return ok;
}
// A request target with every run of slashes in its path (before any "?") made one slash.
std::string MergeSlashes(const std::string& target) {
  std::string merged;
  const size_t query = target.find('?');
  for (size_t i = 0; i < target.size(); ++i) {
    if (i < query && target[i] == '/' && !merged.empty() && merged.back() == '/') continue;
    merged += target[i];
  }
  return merged;
}
// The request target with the value of every "Pwd" query item left out: the log keeps no password,
// not even an encrypted one.
std::string WithoutPasswords(const std::string& target) {
  std::string kept = target;
  for (size_t at = kept.find("Pwd="); at != std::string::npos; at = kept.find("Pwd=", at + 4)) {
    if (at == 0 || (kept[at - 1] != '?' && kept[at - 1] != '&')) continue;
    const size_t end = kept.find('&', at);
    kept.replace(at + 4, (end == std::string::npos ? kept.size() : end) - at - 4, "");
  }
  return kept;
}
}  // namespace

FakeCameraServer::FakeCameraServer(const Options& options)
    : options_(options),
      camera_(options),
      events_(camera_.GetScenario(), [this] { return camera_.Now(); }),
      lapi_(camera_.GetScenario().lapiDocuments),
      maker_(camera_.GetScenario().makerWeb ? MakeMakerWebInterface(camera_.GetScenario().device.manufacturer)
                                            : nullptr) {}

FakeCameraServer::~FakeCameraServer() { Stop(); }

bool FakeCameraServer::Start() {
  if (!options_.logPath.empty()) logFile_.open(options_.logPath, std::ios::app);
  if (camera_.GetScenario().refuseTcp) return ReservePort(options_.bindAddress, options_.port, port_);
  if (options_.tlsCertificatePath.empty())
    http_ = std::make_unique<httplib::Server>();
  else
    http_ = std::make_unique<httplib::SSLServer>(options_.tlsCertificatePath.c_str(), options_.tlsKeyPath.c_str());
  if (!http_->is_valid()) return false;  // certificate or key unreadable
  http_->new_task_queue = [] { return new ElasticTaskQueue(); };
  // Replies go out in several writes; without this every exchange waits out a delayed ACK.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_timeout(kKeepAliveSeconds);
  http_->set_payload_max_length(kMaxRequestBytes);
  auto listenFd = std::make_shared<int>(-1);  // the options run on the listening socket only
  http_->set_socket_options([listenFd](int sock) {
    httplib::default_socket_options(sock);
    *listenFd = sock;
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  // A request without Content-Length or Transfer-Encoding has no body (RFC 7230, 3.3.3), as the
  // cameras' web servers take it; the server library would wait for the connection to close, so such
  // a request is answered before any body is read.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
      return httplib::Server::HandlerResponse::Unhandled;
    Handle(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  http_->Post(".*", handler);
  http_->Get(".*", handler);
  http_->Put(".*", handler);
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.bindAddress);
    if (port_ <= 0) return false;
  } else {
    if (!http_->bind_to_port(options_.bindAddress, options_.port)) return false;
    port_ = options_.port;
  }
  if (*listenFd >= 0) ::listen(*listenFd, kListenBacklog);  // listen again: only the queue length changes
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!http_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kStartStep);
  serving_ = http_->is_running();
  return serving_;
}

void FakeCameraServer::Stop() {
  {
    // The flag changes under the mutex so that a handler which has just tested it, but is not yet
    // asleep, cannot miss the notification.
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopChanged_.notify_all();
  // Pull requests wait inside the broker, not on stopChanged_, so they need their own wake-up
  // before the join.
  events_.Stop();
  // False after a first Stop, when Start never got as far as the thread, and with refused TCP;
  // this lets the destructor call Stop again.
  if (thread_.joinable()) {
    http_->stop();
    thread_.join();
  }
  serving_ = false;
}

// Returns true when the delay ran its course and false when Stop cut it short, in which case the
// caller gives up answering. A zero or negative bound returns at once.
bool FakeCameraServer::Hold(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !stopChanged_.wait_for(lock, std::min(bound, kLongestDelay), [this] { return stopping_; });
}

void FakeCameraServer::HoldUntilStop() {
  std::unique_lock<std::mutex> lock(stopMutex_);
  stopChanged_.wait(lock, [this] { return stopping_; });  // Stop() always comes: the camera owns the wait
}

bool FakeCameraServer::Listed(const std::set<std::string>& set, const std::string& service,
                              const std::string& operation) const {
  // Scenario sets may name an operation for one service or for all of them: "media/GetProfiles"
  // hits one, "GetProfiles" hits media and media2 alike.
  return set.count(service + "/" + operation) > 0 || set.count(operation) > 0;
}

FakeCameraServer::Outcome FakeCameraServer::DigestChallenge(bool stale) {
  Outcome out;
  out.status = kStatusUnauthorized;
  // Each scheme gets its own WWW-Authenticate header, so basicAuth offers Digest and Basic
  // together while basicOnly leaves Digest out. The stale flag tells a client that its nonce was
  // the problem, and that it may retry with the new one without asking for the password again.
  if (!camera_.GetScenario().basicOnly) out.headers.emplace_back("WWW-Authenticate", digest_.DigestChallenge(stale));
  if (camera_.GetScenario().basicAuth || camera_.GetScenario().basicOnly)
    out.headers.emplace_back("WWW-Authenticate", DigestAuthenticator::BasicChallenge());
  FaultSpec fault;
  fault.code = "env:Sender";
  fault.subcode = "ter:NotAuthorized";
  fault.reason = "Sender not Authorized";
  out.body = soap::Envelope(soap::FaultBody(fault));
  return out;
}

// A status of 0 means the request passed; anything else is the refusal to send as it stands. The
// forms of login are alternatives, so one accepted form is enough even if another one failed.
FakeCameraServer::Outcome FakeCameraServer::Authenticate(const httplib::Request& request, pugi::xml_node envelope,
                                                         RequestRecord& record) {
  const std::string user = camera_.User();
  const std::string password = camera_.Password();
  const std::string authorization = request.get_header_value("Authorization");
  const AuthMode mode = options_.auth;
  const Scenario& scenario = camera_.GetScenario();
  const bool httpAllowed = mode == AuthMode::Digest || mode == AuthMode::Any;
  // A camera that refuses Digest answers still challenges with Digest; only the token logs in.
  const bool wsseAllowed = mode == AuthMode::Wsse || mode == AuthMode::Any || (httpAllowed && scenario.refuseDigest);
  // When the scenario rules Digest out, the header is not examined and counts as refused, which
  // leads to a fresh challenge further down.
  const DigestAuthenticator::Verdict digest = httpAllowed && !scenario.refuseDigest && !scenario.basicOnly
                                                  ? digest_.CheckDigest(authorization, request.method, request.target,
                                                                        user, password, scenario.singleUseDigestNonces)
                                                  : DigestAuthenticator::Verdict::Refused;
  const bool digestOk = digest == DigestAuthenticator::Verdict::Accepted;
  const bool basicOk = httpAllowed && (scenario.basicAuth || scenario.basicOnly) &&
                       DigestAuthenticator::VerifyBasic(authorization, user, password);
  // The token is checked even when this mode does not accept it, because the difference between no
  // token and a bad one decides below how to refuse. Its age is measured on the camera clock, so
  // clockOffsetSeconds makes clients that ignore the skew fail.
  const auto wsse = WsSecurityVerifier::Check(envelope, user, password, camera_.Now(),
                                              std::chrono::seconds(options_.wsseToleranceSeconds));
  const bool wsseOk = wsseAllowed && wsse == WsSecurityVerifier::Result::Valid;
  if (mode == AuthMode::None || digestOk || basicOk || wsseOk) {
    record.authenticated = true;
    return {0, {}, {}};
  }
  if (digest == DigestAuthenticator::Verdict::Stale) return DigestChallenge(true);
  // A refused HTTP answer, or no credentials at all on a camera that takes Digest: challenge again.
  if (httpAllowed && (!authorization.empty() || !wsseAllowed || wsse == WsSecurityVerifier::Result::NoToken))
    return DigestChallenge();
  // Reached in Wsse mode, and with a bad token but no Authorization header where both forms are
  // accepted. The client gets a SOAP fault without a challenge, since another HTTP login attempt
  // is not what is missing.
  FaultSpec fault;
  fault.code = "env:Sender";
  fault.subcode = "ter:NotAuthorized";
  fault.reason = "Sender not Authorized";
  return {soap::FaultStatus(fault), soap::Envelope(soap::FaultBody(fault)), {}};
}

FakeCameraServer::Outcome FakeCameraServer::Serve(const httplib::Request& request, RequestRecord& record) {
  if (!camera_.GetScenario().lapiDocuments.empty() && LapiResources::IsLapiPath(request.path))
    return ServeLapi(request, record);
  if (maker_ && maker_->Serves(MergeSlashes(request.path))) return ServeMaker(request, record);
  if (request.method == "GET" && request.path == kSnapshotPath) return ServeSnapshot(request, record);
  if (request.method == "GET") return ServePage(request, record);
  if (request.method == "POST" && request.path == kFirmwareUploadPath) return ServeFirmwareUpload(request, record);
  if (!KnownPath(request.path)) return {kStatusNotFound, "Not Found", {}};
  if (request.method != "POST") return {kStatusMethodNotAllowed, "Method Not Allowed", {{"Allow", "POST"}}};
  const bool digestAnswer = request.get_header_value("Authorization").rfind("Digest ", 0) == 0;
  if ((request.body.empty() && camera_.GetScenario().closeOnBodilessPost) ||
      (digestAnswer && camera_.GetScenario().hangUpOnDigest)) {
    HangUp(request);
    return {0, {}, {}};
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(request.body.data(), request.body.size())) {
    // HTTP authentication comes before the SOAP layer: clients send an empty body until challenged.
    Outcome refusal = Authenticate(request, pugi::xml_node(), record);
    if (refusal.status != 0) return refusal;
    FaultSpec fault;
    fault.code = "env:Sender";
    fault.subcode = "ter:WellFormed";
    fault.reason = "The request is not well-formed XML";
    return {soap::FaultStatus(fault), soap::Envelope(soap::FaultBody(fault)), {}};
  }
  const pugi::xml_node envelope = doc.document_element();
  const pugi::xml_node op = BodyElement(envelope);
  record.operation = std::string(soap::LocalName(op));
  record.service = OperationTable::ServiceOfNamespace(soap::NamespaceOf(op));
  record.wsseSent =
      static_cast<bool>(soap::Child(soap::Child(soap::Child(envelope, "Header"), "Security"), "UsernameToken"));
  Identified(record);
  if (soap::LocalName(envelope) != "Envelope" || soap::NamespaceOf(envelope) != soap::kEnvelopeNs || !op) {
    FaultSpec fault;
    fault.code = "env:VersionMismatch";
    fault.subcode = "ter:WrongSOAPVersion";
    fault.reason = "A SOAP 1.2 envelope is expected";
    return {soap::FaultStatus(fault), soap::Envelope(soap::FaultBody(fault)), {}};
  }
  const Scenario& scenario = camera_.GetScenario();
  if (!scenario.unauthenticated.count(record.operation)) {
    Outcome refusal = Authenticate(request, envelope, record);
    if (refusal.status != 0) return refusal;
  } else {
    record.authenticated = true;
  }

  if (Listed(scenario.closeConnection, record.service, record.operation)) return {kCloseWithoutReply, {}, {}};
  if (Listed(scenario.neverAnswer, record.service, record.operation)) {
    HoldUntilStop();
    return {0, {}, {}};
  }
  for (const std::string& key : {record.service + "/" + record.operation, record.operation}) {
    auto delay = scenario.delaysMs.find(key);
    if (delay == scenario.delaysMs.end()) continue;
    if (!Hold(std::chrono::milliseconds(delay->second))) return {0, {}, {}};
    break;
  }
  FaultSpec scripted;
  if (camera_.TakeFault(record.service, record.operation, scripted)) {
    const OperationReply reply = FaultReply(scripted);
    return {reply.status, soap::Envelope(reply.body), {}};
  }

  for (const std::string& key : {record.service + "/" + record.operation, record.operation}) {
    auto text = scenario.replies.find(key);
    if (text != scenario.replies.end()) return {200, text->second, {}, kSoapContentType};
  }

  OperationReply reply;
  const OperationHandler handler = OperationTable::Instance().Find(record.service, record.operation);
  if (scenario.ownPathOnly.count(record.service) > 0 && request.path != ServicePath(record.service)) {
    // The service behind this path does not know the operation.
    reply = FaultReply("env:Receiver", "ter:ActionNotSupported", "Optional Action Not Implemented");
  } else if (handler == nullptr) {
    reply = FaultReply("env:Receiver", "ter:ActionNotSupported", "Optional Action Not Implemented");
  } else {
    OperationContext context{op,          envelope,
                             camera_,     events_,
                             options_,    SchemeOf(options_) + options_.bindAddress + ":" + std::to_string(port_),
                             request.path};
    reply = handler(context);
  }
  std::string text = soap::Envelope(reply.body);
  if (Listed(scenario.malformed, record.service, record.operation)) {
    text.resize(text.size() / 2);  // cut in the middle of the envelope
  } else if (Listed(scenario.oversized, record.service, record.operation)) {
    const size_t target = static_cast<size_t>(std::max<int64_t>(0, scenario.oversizedBytes));
    const std::string open = "<!--", close = "-->";
    if (target > text.size() + open.size() + close.size())
      text += open + std::string(target - text.size() - open.size() - close.size(), ' ') + close;
  }
  return {reply.status, std::move(text), {}};
}

std::string FakeCameraServer::FishEyePage(const httplib::Request& request) const {
  const Scenario::FishEye& lens = camera_.GetScenario().fishEye;
  // An empty result means "not this page" to ServePage. The account name is part of the path, so
  // for user "admin" the page is /cgi-bin/admin/param.cgi?action=list.
  if (lens.width <= 0 || request.path != "/cgi-bin/" + camera_.User() + "/param.cgi" ||
      request.get_param_value("action") != "list")
    return {};
  // The parameter list a fish-eye camera's web interface answers, one "key=value" per CRLF line.
  const std::string view = "root.Fisheye.F0.View." + lens.view;
  return "root.Fisheye.F0.Location=Ceiling\r\nroot.Fisheye.F0.View=" + lens.view + "\r\n" + view +
         ".Width=" + std::to_string(lens.width) + "\r\n" + view + ".Height=" + std::to_string(lens.height) + "\r\n" +
         view + ".CenterX=" + std::to_string(lens.centerX) + "\r\n" + view +
         ".CenterY=" + std::to_string(lens.centerY) + "\r\n" + view + ".Diameter=" + std::to_string(lens.diameter) +
         "\r\nroot.Network.HTTP.Port=80\r\n";
}

FakeCameraServer::Outcome FakeCameraServer::ServePage(const httplib::Request& request, RequestRecord& record) {
  const auto& pages = camera_.GetScenario().httpPages;
  // Like most embedded web servers, the camera takes "//cgi-bin/x" for "/cgi-bin/x".
  auto page = pages.find(MergeSlashes(request.target));
  // An entry that includes the query wins; otherwise the path alone is tried, so a page scripted
  // as "/cgi-bin/x" answers for every query string.
  if (page == pages.end()) page = pages.find(MergeSlashes(request.path));
  const std::string fishEye = FishEyePage(request);
  // Unknown pages give 404 before credentials are asked for, whereas ServeSnapshot authenticates
  // first. A scripted page takes precedence over the fish-eye list.
  if (page == pages.end() && fishEye.empty()) return {kStatusNotFound, "Not Found", {}};
  if (!WebAuthenticated(request)) return DigestChallenge();
  record.authenticated = true;
  return {200, page != pages.end() ? page->second : fishEye, {}};
}

FakeCameraServer::Outcome FakeCameraServer::ServeLapi(const httplib::Request& request, RequestRecord& record) {
  record.service = "lapi";
  // The path stands in for an operation name, so tests can pass it to WaitForRequests and
  // RequestsFor.
  record.operation = request.path;
  Identified(record);
  if (!WebAuthenticated(request)) return DigestChallenge();
  record.authenticated = true;
  const LapiResources::Answer answer = lapi_.Handle(request.method, request.path, request.body);
  return {answer.status, answer.body, {}};
}

FakeCameraServer::Outcome FakeCameraServer::ServeMaker(const httplib::Request& request, RequestRecord& record) {
  record.service = maker_->Name();
  record.operation = WithoutPasswords(request.target);
  Identified(record);
  WebRequest web{request.method, MergeSlashes(request.target), {}, request.body, false};
  for (const auto& [name, value] : request.headers) web.headers.emplace_back(name, value);
  const WebReply reply = maker_->Handle(web, {camera_.User(), camera_.Password(), options_.auth != AuthMode::None});
  record.authenticated = reply.authenticated;
  record.openSessions = reply.openSessions;
  Outcome out{reply.status, reply.body, reply.headers, reply.contentType};
  return out;
}

// The operation stays empty in the record, so an upload is found in the log by its path. The
// payload limit set in Start applies here too: an image above 1 MiB is turned away by cpp-httplib
// before this runs.
FakeCameraServer::Outcome FakeCameraServer::ServeFirmwareUpload(const httplib::Request& request,
                                                                RequestRecord& record) {
  if (!WebAuthenticated(request)) return DigestChallenge();
  record.authenticated = true;
  // The image is taken as it stands (the log keeps its bytes); the camera would now flash and reboot.
  return {200, {}, {}};
}

bool FakeCameraServer::WebAuthenticated(const httplib::Request& request) {
  if (options_.auth == AuthMode::None) return true;
  // The web interface takes HTTP authentication only, whatever the ONVIF services accept.
  const std::string authorization = request.get_header_value("Authorization");
  const Scenario& scenario = camera_.GetScenario();
  // Digest is accepted unless the scenario is Basic only, and Basic when the scenario offers it.
  // The result is a plain yes or no, so a stale nonce is answered here with an ordinary challenge.
  return (!scenario.basicOnly &&
          digest_.VerifyDigest(authorization, request.method, request.target, camera_.User(), camera_.Password())) ||
         ((scenario.basicAuth || scenario.basicOnly) &&
          DigestAuthenticator::VerifyBasic(authorization, camera_.User(), camera_.Password()));
}

FakeCameraServer::Outcome FakeCameraServer::ServeSnapshot(const httplib::Request& request, RequestRecord& record) {
  record.operation = "snapshot";
  if (!WebAuthenticated(request)) return DigestChallenge();
  record.authenticated = true;
  const auto profiles = camera_.Profiles();
  // A missing token parameter reads as an empty string and normally ends in the 404 below. The
  // picture takes its size from the profile found.
  const std::string token = request.get_param_value("token");
  const auto profile =
      std::find_if(profiles.begin(), profiles.end(), [&](const ProfileSpec& p) { return p.token == token; });
  if (profile == profiles.end()) return {kStatusNotFound, "Not Found", {}};
  return {200, SnapshotJpeg(profile->width, profile->height), {}, "image/jpeg"};
}

void FakeCameraServer::Handle(const httplib::Request& request, httplib::Response& response) {
  RequestRecord record;
  record.method = request.method;
  record.path = request.path;
  record.soapAction = SoapActionOf(request);
  record.body = request.body;
  // The record's map keeps one value per name, so when a header is repeated the first one is
  // retained.
  for (const auto& [name, value] : request.headers) record.headers.emplace(name, value);
  const std::string authorization = request.get_header_value("Authorization");
  record.authorizationSent = request.has_header("Authorization");
  // Without a space find returns npos and the whole value is taken; a missing header gives an
  // empty scheme.
  record.authorizationScheme = authorization.substr(0, authorization.find(' '));
  // Logged before Serve runs, so a request that is delayed or never answered shows up in the log
  // while it is still pending.
  const int64_t sequence = Arrived(record);
  Outcome out;
  // An exception from a handler becomes a SOAP fault, so the reply is still filled in and Finish
  // still runs.
  try {
    out = Serve(request, record);
  } catch (const std::exception& e) {
    out = {soap::FaultStatus(FaultSpec{}),
           soap::Envelope(soap::FaultBody(FaultSpec{"env:Receiver", "ter:Action", e.what(), 0, 0, {}})),
           {}};
  }
  // The record keeps the internal codes 0 and -1, although the HTTP response object is given 503
  // in both cases.
  record.status = out.status;
  if (out.status == kCloseWithoutReply) {
    ShutDownConnectionOf(request);
    response.status = kStatusUnavailable;  // never reaches the client: the connection is gone
  } else if (out.status == 0) {
    response.status = kStatusUnavailable;  // the camera stopped before answering
  } else {
    response.status = out.status;
    for (const auto& [name, value] : out.headers) response.headers.emplace(name, value);
    // Outcomes without a content type are told apart by their first five characters: a body with
    // an XML declaration goes out as SOAP, the rest as plain text.
    const bool soapBody = out.body.compare(0, 5, "<?xml") == 0;
    const std::string type = !out.contentType.empty() ? out.contentType : soapBody ? kSoapContentType : "text/plain";
    response.set_content(out.body, type);
  }
  Finish(sequence, record);
}

int64_t FakeCameraServer::Arrived(RequestRecord& record) {
  std::lock_guard<std::mutex> lock(logMutex_);
  // Number and log position are assigned under one lock, so the log is in sequence order. The
  // number is also written to the caller's record, by which Identified finds the entry again.
  record.sequence = nextSequence_++;
  log_.push_back(record);
  logChanged_.notify_all();
  return record.sequence;
}

void FakeCameraServer::Identified(const RequestRecord& record) {
  std::lock_guard<std::mutex> lock(logMutex_);
  // Searches from the back because the entry is usually among the latest. If ClearLog removed it
  // meanwhile, nothing matches and nothing is added back.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->sequence != record.sequence) continue;
    it->operation = record.operation;
    it->service = record.service;
    it->wsseSent = record.wsseSent;
    break;
  }
  logChanged_.notify_all();
}

void FakeCameraServer::Finish(int64_t sequence, const RequestRecord& record) {
  std::lock_guard<std::mutex> lock(logMutex_);
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->sequence != sequence) continue;
    *it = record;
    it->sequence = sequence;
    break;
  }
  if (logFile_.is_open()) {
    Json::Value line;
    line["seq"] = Json::Int64(sequence);
    line["method"] = record.method;
    line["path"] = record.path;
    line["service"] = record.service;
    line["operation"] = record.operation;
    line["soap_action"] = record.soapAction;
    line["authorization_scheme"] = record.authorizationScheme;  // never the header's value
    line["wsse"] = record.wsseSent;
    line["authenticated"] = record.authenticated;
    line["status"] = record.status;
    line["body"] = RedactedBody(record.body);
    if (record.openSessions >= 0) line["open_sessions"] = record.openSessions;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    logFile_ << Json::writeString(writer, line) << "\n";
    logFile_.flush();
  }
  logChanged_.notify_all();
}

std::vector<RequestRecord> FakeCameraServer::Log() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return log_;
}

// The sequence counter is not reset, so numbers stay unique across a clear and a late Finish
// cannot hit a newer entry.
void FakeCameraServer::ClearLog() {
  std::lock_guard<std::mutex> lock(logMutex_);
  log_.clear();
}

bool FakeCameraServer::WaitForRequests(const std::string& operation, size_t count,
                                       std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lock(logMutex_);
  return logChanged_.wait_for(lock, bound, [&] {
    // Counts what is in the log now, including requests from before the call, so tests that want
    // new ones clear the log first. SOAP and LAPI requests count from Identified on, snapshots
    // only once finished. A count of 0 succeeds at once, and false means the bound ran out.
    return static_cast<size_t>(std::count_if(
               log_.begin(), log_.end(), [&](const RequestRecord& r) { return r.operation == operation; })) >= count;
  });
}

}  // namespace fakecam
