/*
 * Runs a small HTTP server on one background thread and checks the credentials that clients send.
 * The thread takes one connection at a time, reads the request, stores it under the mutex, wakes
 * waiting tests and only then asks the script for the reply. Because storing comes first, a client
 * that has its reply can rely on its request being in the list. One pipe ends the waits of both
 * the accept loop and a connection being served; the thread must be joined before the descriptors
 * are closed.
 */
#include "tests/webapi/RecordingHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace webapi_test {
namespace {

// Longest a client may take to finish sending a request.
constexpr int kRequestReadTimeoutMs = 5000;
// Longest a silent or held connection is kept before the server gives up on it.
constexpr int kHoldTimeoutMs = 10000;
// Read chunk of the server.
constexpr std::size_t kChunk = 4096;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a client that has left
// show up as an error here and not as a SIGPIPE that would end the test process; the rest is then
// dropped.
void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += std::size_t(n);
  }
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const std::string& line : headerLines) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
      const std::size_t start = line.find_first_not_of(' ', colon + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  }
  return "<absent>";
}

int RecordedRequest::CountHeader(const std::string& name) const {
  int count = 0;
  for (const std::string& line : headerLines) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) ++count;
  }
  return count;
}

ScriptedReply MakeReply(int status, const std::string& reason, std::vector<std::string> headers,
                        const std::string& body, bool omitLength) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  // Leaving the length out works by acting as if a header line had already given it.
  bool hasLength = omitLength;
  for (const std::string& h : headers) {
    bytes += h + "\r\n";
    if (Lower(h).rfind("content-length:", 0) == 0) hasLength = true;
  }
  if (!hasLength) bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  bytes += "Connection: close\r\n\r\n" + body;
  return {bytes, false, false};
}

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int pipeFds[2];
  // Port 0 lets the kernel choose, and getsockname reads the chosen port back into address. The
  // pipe comes last, so a failed step leaves only the listener to close here; the destructor does
  // not run after a throw.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
}

LoopbackServer::~LoopbackServer() {
  Stop();
  ::close(listener_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void LoopbackServer::Start(ServeFunction serve) {
  thread_ = std::thread([this, serve = std::move(serve)] {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;  // Stop wakes this wait
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      serve(connection);
      ::close(connection);
    }
  });
}

void LoopbackServer::Stop() {
  // Not joinable when Start was not called or the thread is already joined, so a second call, such
  // as the destructor's, does nothing.
  if (!thread_.joinable()) return;
  // Nothing reads this byte back, so the pipe stays readable and later waits on it end at once
  // too.
  const char stop = 1;
  (void)!::write(wakeWrite_, &stop, 1);
  thread_.join();
}

RecordingHttpServer::RecordingHttpServer(Script script) : script_(std::move(script)) {
  // The thread uses the script, the mutex and the list, so it starts only here, when the members
  // are all built.
  server_.Start([this](int connection) { Serve(connection); });
}

RecordingHttpServer::~RecordingHttpServer() = default;

std::vector<RecordedRequest> RecordingHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool RecordingHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, within, [&] { return requests_.size() >= count; });
}

// True when fd has data (or was closed); false on time-out or when the server is told to stop.
bool RecordingHttpServer::WaitReadable(int fd, int timeoutMs) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {server_.WakeFd(), POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) <= 0) return false;
  // The stop signal wins even when fd has data. A hang-up or error on fd counts as readable, so
  // that the caller's recv reports it.
  return (fds[1].revents & POLLIN) == 0 && fds[0].revents != 0;
}

void RecordingHttpServer::Serve(int connection) {
  std::string received;
  std::size_t headerEnd = std::string::npos;
  char chunk[kChunk];
  // The search covers everything received so far, since the blank line may be split over two
  // reads. A client that leaves before sending it is not recorded.
  while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (!WaitReadable(connection, kRequestReadTimeoutMs)) return;
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    received.append(chunk, std::size_t(n));
  }
  RecordedRequest request;
  std::size_t pos = 0;
  bool first = true;
  // For "GET / HTTP/1.1", "A: b" and the blank line, headerEnd is 20. The first line ends at 14
  // and pos moves to 16; the second ends at 20 and pos moves to 22, past headerEnd, so the blank
  // line is not stored as a header.
  while (pos < headerEnd) {
    const std::size_t end = received.find("\r\n", pos);
    const std::string line = received.substr(pos, end - pos);
    if (first)
      request.requestLine = line;
    else
      request.headerLines.push_back(line);
    first = false;
    pos = end + 2;
  }
  const std::string lengthText = request.Header("Content-Length");
  const std::size_t bodyLength = lengthText == "<absent>" ? 0 : std::stoul(lengthText);
  request.body = received.substr(headerEnd + 4);
  while (request.body.size() < bodyLength) {
    // A client that stalls or closes early is still recorded, with the shorter body.
    if (!WaitReadable(connection, kRequestReadTimeoutMs)) break;
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    request.body.append(chunk, std::size_t(n));
  }

  int index = 0;
  {
    std::lock_guard lock(mutex_);
    index = int(requests_.size());
    requests_.push_back(request);
  }
  arrived_.notify_all();

  // The lock is released by now, so a script may call Requests itself; under the lock that would
  // deadlock.
  const ScriptedReply reply = script_(request, index);
  if (!reply.silent) SendAll(connection, reply.bytes);
  if (reply.silent || reply.holdOpen) {
    // Wait until the client gives up and closes, or the server stops.
    while (WaitReadable(connection, kHoldTimeoutMs)) {
      if (::recv(connection, chunk, sizeof chunk, 0) <= 0) break;
    }
  } else {
    ::shutdown(connection, SHUT_WR);
  }
}

std::string DigestChallengeLine(const std::string& realm, const std::string& nonce) {
  return "WWW-Authenticate: Digest realm=\"" + realm + "\", qop=\"auth\", nonce=\"" + nonce +
         "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
}

DigestCheck CheckDigest(const RecordedRequest& request, const std::string& realm, const std::string& nonce,
                        const std::string& password) {
  DigestCheck check;
  const std::string line = request.Header("Authorization");
  if (line.rfind("Digest ", 0) != 0) return check;
  auto member = [&line](const std::string& name) {
    // The name must follow a space or comma, or a search for nonce would also hit cnonce. Group 2
    // is a quoted value, group 3 a bare one such as nc=00000001.
    const std::regex pattern("[ ,]" + name + "=(\"([^\"]*)\"|([^, ]*))");
    std::smatch match;
    if (!std::regex_search(line, match, pattern)) return std::string();
    return match[2].matched ? match[2].str() : match[3].str();
  };
  check.username = member("username");
  check.uri = member("uri");
  check.nc = member("nc");
  const std::string method = request.requestLine.substr(0, request.requestLine.find(' '));
  const std::string target =
      request.requestLine.substr(method.size() + 1, request.requestLine.rfind(' ') - method.size() - 1);
  const std::string ha1 = Md5Hex(check.username + ":" + realm + ":" + password);
  const std::string ha2 = Md5Hex(method + ":" + check.uri);
  const std::string expected =
      Md5Hex(ha1 + ":" + nonce + ":" + check.nc + ":" + member("cnonce") + ":" + member("qop") + ":" + ha2);
  // The hash is built from the uri the client named, so that uri must also equal the target in the
  // request line.
  check.valid = member("realm") == realm && member("nonce") == nonce && check.uri == target &&
                member("qop") == "auth" && member("response") == expected;
  return check;
}

bool CheckBasic(const RecordedRequest& request, const std::string& user, const std::string& password) {
  const std::string credentials = user + ":" + password;
  // Base64 turns 3 bytes into 4 characters and EVP_EncodeBlock adds a zero: the 12 characters of
  // "admin:secret" need 4 * 4 + 1 = 17 bytes. It returns 16, and the resize drops the zero.
  std::string encoded(4 * ((credentials.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(credentials.data()), int(credentials.size()));
  encoded.resize(std::size_t(length));
  return request.CountHeader("Authorization") == 1 && request.Header("Authorization") == "Basic " + encoded;
}

}  // namespace webapi_test
