/*
 * Runs a small RTSP server on a loopback port, on its own thread, whose answers come from a
 * handler given by the test. Serve accepts one client at a time, ServeConnection gathers its
 * bytes, and Take cuts them into requests and interleaved packets, records them and sends the
 * handler's replies. The test's thread reads those records, waits on them, or writes and closes
 * from its side. mutex_ guards the records and the client's state, changed_ announces news, and
 * the eventfd wake_ ends the thread.
 */
#include "tests/rtspclient/ScriptedRtspServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "rtspclient/InterleavedFramer.h"

namespace rtspclient::test {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// The server's thread looks at its wake-up descriptor at least this often, whatever poll says.
constexpr int kPollMs = 1000;
constexpr size_t kReadBytes = 64 * 1024;

bool SameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char, which a byte above 0x7f would be
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

RtspRequest ParseRequest(std::string_view message) {
  RtspRequest request;
  const size_t headerEnd = message.find(kHeaderEnd);
  const std::string_view header = message.substr(0, headerEnd);
  request.body = std::string(message.substr(headerEnd + kHeaderEnd.size()));
  size_t lineEnd = header.find(kLineEnd);
  const std::string_view first = header.substr(0, lineEnd);
  const size_t space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) {
    const size_t second = first.find(' ', space + 1);
    request.uri =
        std::string(first.substr(space + 1, second == std::string_view::npos ? first.npos : second - space - 1));
  }
  // lineEnd is the end of the line before the one being read. The header text was cut before its
  // closing blank line, so the last field has no line end after it: the search gives npos, that
  // field is still taken, and the loop ends.
  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + kLineEnd.size();
    lineEnd = header.find(kLineEnd, start);
    const std::string_view line =
        header.substr(start, lineEnd == std::string_view::npos ? header.npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(Trimmed(line.substr(0, colon))),
                                 std::string(Trimmed(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace

// The first field of that name wins; an absent field and an empty one both give "".
std::string RtspRequest::Header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (SameWithoutCase(field, name)) return value;
  }
  return "";
}

ScriptedRtspServer::ScriptedRtspServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // a free port
  socklen_t length = sizeof(address);
  // getsockname replaces port 0 in address with the port the system chose, which port_ then holds
  // for Uri.
  if (listener_ < 0 || wake_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
    throw std::runtime_error("the scripted RTSP server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since Serve uses both descriptors at once.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedRtspServer::~ScriptedRtspServer() {
  const uint64_t one = 1;
  // An eventfd takes writes of eight bytes. Nothing reads the count back, so wake_ stays readable
  // and whichever poll the thread reaches next sees it.
  if (write(wake_, &one, sizeof(one)) != sizeof(one)) std::terminate();  // the thread would never end
  // Joined before the descriptors close, because the thread still polls them.
  thread_.join();
  close(listener_);
  close(wake_);
}

std::string ScriptedRtspServer::Uri(std::string_view path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

void ScriptedRtspServer::Serve() {
  // One connection after the other, as a camera takes a client back after closing on it.
  while (true) {
    pollfd accepting[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (true) {
      if (poll(accepting, 2, kPollMs) < 0 && errno != EINTR) return;
      if ((accepting[1].revents & POLLIN) != 0) return;
      if ((accepting[0].revents & POLLIN) != 0) break;
    }
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    {
      std::lock_guard lock(mutex_);
      client_ = client;
      closed_ = false;
      ++connections_;
    }
    changed_.notify_all();
    const bool woken = ServeConnection(client);
    {
      // The descriptor is closed under the lock, together with client_ = -1, so a Write or Close
      // on another thread cannot reach a number the system has already given to something else.
      std::lock_guard lock(mutex_);
      closed_ = true;
      client_ = -1;
      close(client);
    }
    changed_.notify_all();
    if (woken) return;
  }
}

// Returns true only when wake_ ended it, which makes Serve return too; false means just this
// connection is over and the next may come.
bool ScriptedRtspServer::ServeConnection(int client) {
  // Holds the bytes of a unit that has not fully arrived until later reads complete it; a new
  // connection starts empty.
  std::string pending;
  std::string chunk(kReadBytes, '\0');
  pollfd reading[2] = {{client, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (true) {
    if (poll(reading, 2, kPollMs) < 0 && errno != EINTR) return false;
    if ((reading[1].revents & POLLIN) != 0) return true;
    // A hang-up or error also goes on to recv, which reports the end.
    if ((reading[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t got = recv(client, chunk.data(), chunk.size(), 0);
    if (got <= 0) return false;
    pending.append(chunk.data(), static_cast<size_t>(got));
    if (!Take(pending)) return false;
  }
}

int ScriptedRtspServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// Handles every complete unit in pending and leaves the rest for the next read. False means that a
// reply asked for the connection to be closed.
bool ScriptedRtspServer::Take(std::string& pending) {
  while (true) {
    size_t needed = 0;
    const auto unit = InterleavedFramer::Next(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), needed);
    if (!unit) return true;
    const std::string bytes = pending.substr(unit->offset, unit->length);
    pending.erase(0, unit->consumed);
    if (unit->kind == InterleavedUnit::Kind::kPacket) {
      std::lock_guard lock(mutex_);
      packets_.push_back({unit->channel, bytes});
      changed_.notify_all();
    } else if (unit->kind == InterleavedUnit::Kind::kMessage) {
      const RtspRequest request = ParseRequest(bytes);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      changed_.notify_all();
      // Called without mutex_, so the handler may use the server's locking methods. The request is
      // already recorded, so a waiting test can see it before the reply goes out.
      const ScriptedReply reply = handler_(request);
      std::lock_guard lock(mutex_);
      // Both parts go out under one lock, so a Write from the test cannot land between them.
      if (!reply.text.empty()) WriteLocked(reply.text);
      if (!reply.after.empty()) WriteLocked(reply.after);
      if (reply.close) return false;
    }
  }
}

bool ScriptedRtspServer::WriteLocked(std::string_view bytes) {
  if (client_ < 0 || closed_) return false;
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // departed client into an error instead of a SIGPIPE that would end the test program.
    const ssize_t sent = send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool ScriptedRtspServer::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  return WriteLocked(bytes);
}

void ScriptedRtspServer::Close() {
  std::lock_guard lock(mutex_);
  if (client_ < 0 || closed_) return;
  // The server's thread reads the end and lets the descriptor go.
  shutdown(client_, SHUT_RDWR);
  // Makes later writes fail at once, even before the server's thread has noticed the end.
  closed_ = true;
}

std::vector<RtspRequest> ScriptedRtspServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<InterleavedPacket> ScriptedRtspServer::Packets() const {
  std::lock_guard lock(mutex_);
  return packets_;
}

// The condition runs with mutex_ held, so it should look at the lists passed in, not call Requests
// or Packets. False means the bound passed with the condition still unmet.
bool ScriptedRtspServer::WaitFor(std::chrono::milliseconds bound,
                                 const std::function<bool(const std::vector<RtspRequest>&,
                                                          const std::vector<InterleavedPacket>&)>& condition) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return condition(requests_, packets_); });
}

// Each line in headers must bring its own line end, as the blank line follows directly. The CSeq
// is copied from the request so the client can match the answer.
std::string ScriptedRtspServer::Reply(const RtspRequest& request, int status, std::string_view reason,
                                      std::string_view headers, std::string_view body) {
  std::string text = "RTSP/1.0 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  text += "CSeq: " + request.Header("CSeq") + "\r\n";
  text += headers;
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n";
  text += body;
  return text;
}

// The length goes high byte first in 16 bits, so bytes may hold at most 65535: 300 bytes give 0x01
// 0x2c.
std::string ScriptedRtspServer::Frame(uint8_t channel, std::string_view bytes) {
  std::string frame = {'$', static_cast<char>(channel), static_cast<char>((bytes.size() >> 8) & 0xff),
                       static_cast<char>(bytes.size() & 0xff)};
  frame += bytes;
  return frame;
}

}  // namespace rtspclient::test
