/*
 * Accepts notification connections on one background thread, reads each request to its end and
 * answers it with an empty 200 reply. Start opens the socket and an eventfd and launches the
 * thread; Run waits on both and hands each connection to Serve. Stop writes to the eventfd, which
 * the waits in Run and in Serve both watch. It closes the descriptors after the join, so the
 * thread never works on a closed one.
 */
#include "onvifclient/NotificationListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DebugOutput.h"

namespace onvif {

namespace {
constexpr int kListenBacklog = 64;                     // pending connections the kernel queues for us
constexpr int kTimerTickMs = 1000;                     // longest idle wait of the receive thread
constexpr int kClientReadTimeoutMs = 2000;             // a sender that stalls longer is dropped
constexpr std::size_t kReadChunk = 4096;               // bytes read per recv
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;  // notifications are small; more is dropped unread
constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Bytes the request still announces after its header, or npos while the header is incomplete.
std::size_t RemainingBody(const std::string& received) {
  const auto headerEnd = received.find("\r\n\r\n");  // blank line ending the header
  if (headerEnd == std::string::npos) return std::string::npos;
  // Stays 0 when the header names no length, so such a request is complete at its blank line.
  std::size_t length = 0;
  // Header names have no fixed case, so the search runs on a lowercase copy.
  std::string lower = received.substr(0, headerEnd);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (const auto at = lower.find("content-length:"); at != std::string::npos)
    length = std::strtoul(lower.c_str() + at + sizeof "content-length:" - 1, nullptr, 10);
  // With a header of 100 bytes, blank line included, a length of 50 and 120 bytes received, 20
  // body bytes are here and 30 remain.
  const std::size_t have = received.size() - (headerEnd + sizeof "\r\n\r\n" - 1);
  return have >= length ? 0 : length - have;
}
}  // namespace

NotificationListener::~NotificationListener() { Stop(); }

bool NotificationListener::Start(int port) {
  // A second Start changes nothing, even for another port; Stop has to come first.
  if (thread_.joinable()) return true;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (listenFd_ < 0 || wakeFd_ < 0) {
    // Stop checks each descriptor by itself, so it also clears up when just one of them was
    // opened.
    Stop();
    return false;
  }
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, kListenBacklog) != 0) {
    platform::DebugPrintf("[ONVIF_64] notification listener bind to port %d failed: %s\n", port, std::strerror(errno));
    Stop();
    return false;
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  // Read back from the socket, because port 0 lets the kernel choose one.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void NotificationListener::Stop() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Nothing reads the eventfd, so it stays readable: it first ends a wait in Serve and then the
    // next one in Run.
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
  port_ = 0;
}

int NotificationListener::Port() const { return port_; }

void NotificationListener::Run() {
  for (;;) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, kTimerTickMs);
    // An interrupted wait goes on to another round; a different error ends the thread.
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        // Connections are served one after another; meanwhile the kernel queues further ones.
        Serve(client);
        ::close(client);
      }
    }
  }
}

void NotificationListener::Serve(int client) {
  std::string received;
  char chunk[kReadChunk];
  for (;;) {
    const std::size_t remaining = RemainingBody(received);
    if (remaining == 0) break;
    if (received.size() > kMaxRequestBytes) return;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {client, POLLIN, 0}};
    if (::poll(fds, 2, kClientReadTimeoutMs) <= 0 || fds[0].revents) return;
    const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
    if (got <= 0) return;
    // Only the header is kept for parsing; body bytes are counted and dropped.
    if (RemainingBody(received) == std::string::npos) {
      received.append(chunk, static_cast<std::size_t>(got));
    } else {
      // One space stands for each body byte, so the size still tells how much has arrived.
      received.append(static_cast<std::size_t>(got), ' ');
    }
  }
  // Leaves out the closing zero of the text. MSG_NOSIGNAL makes a connection closed by the sender
  // an error return instead of a SIGPIPE that ends the process.
  [[maybe_unused]] const auto sent = ::send(client, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
}

}  // namespace onvif
