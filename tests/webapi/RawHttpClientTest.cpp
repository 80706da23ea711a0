/*
 * Drives the raw socket client over loopback, against either a recording HTTP server with scripted
 * replies or a bare listening socket where a test has to hold the camera's end itself. Most
 * exchanges go through one helper that connects, sends a ready-made request, collects the reply
 * and closes the socket. The cases cover how a reply ends (by close, full buffer or time-out), the
 * request size limit, and what happens to the caller's socket variable when a connection fails or
 * is replaced.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"
#include "webapi/RawHttpClient.h"

using namespace webapi;
using namespace webapi_test;

namespace {

// The reply buffer the PTZ interface passes.
constexpr std::int32_t kCapacity = 4096;
// Socket time-out of the tests: short, so the waits on a held connection stay quick.
constexpr std::int32_t kTimeoutMs = 300;

// The text goes out as it stands, so it has to bring its own blank line to end the headers.
constexpr const char* kRequest =
    "GET /cgi-bin/ptz.cgi?move=left HTTP/1.1\r\nHost: camera\r\nAuthorization: Basic YWRtaW46cHc=\r\n\r\n";

// The starting values are markers: -1 is no possible byte count, and the 'z' filling shows where
// the client wrote and whether it set the closing zero.
struct RawOutcome {
  bool connected = false;
  bool result = false;
  std::int32_t received = -1;
  std::vector<char> reply = std::vector<char>(kCapacity, 'z');
};

// Sends only when the connect succeeded, so after a failure the marker values remain. A socket
// still held in the variable at the end is closed here, which lets tests call this repeatedly
// without leaking descriptors.
RawOutcome Exchange(const RecordingHttpServer& server, const std::string& request, std::int32_t timeoutMs = kTimeoutMs,
                    HttpSettings settings = {}) {
  RawHttpClient client(settings);
  RawOutcome out;
  int socket = kNoSocket;
  out.connected = client.Connect(&socket, "127.0.0.1", server.Port(), timeoutMs);
  if (out.connected)
    out.result = client.SendRequest(&socket, request.c_str(), out.reply.data(), kCapacity, &out.received);
  if (socket != kNoSocket) ::close(socket);
  return out;
}

// A bare listening socket on 127.0.0.1, for tests that need to see the connections themselves.
struct Listener {
  // Backlog enough for the two connections a test opens.
  static constexpr int kBacklog = 4;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Stays 0 when a step of the setup fails, so a test must check it before connecting.
  int port = 0;

  Listener() {
    // The port is left at zero, which lets the system choose a free one; getsockname then reads
    // back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, kBacklog) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
};

}  // namespace

TEST(RawHttpClient, SendsTheTextUnchangedAndReadsUntilTheCameraCloses) {
  const std::string body(300, 'p');
  RecordingHttpServer server([&](const RecordedRequest&, int) { return MakeReply(200, "OK", {}, body); });
  const RawOutcome out = Exchange(server, kRequest);
  ASSERT_TRUE(out.connected);
  EXPECT_TRUE(out.result);
  const std::string expected = MakeReply(200, "OK", {}, body).bytes;
  // The count covers the whole reply, status line and headers included, not just the body.
  EXPECT_EQ(out.received, std::int32_t(expected.size()));
  // The string is built up to the first zero, so this also proves that the client ended the text:
  // without the zero the 'z' filling would follow.
  EXPECT_EQ(std::string(out.reply.data()), expected);
  ASSERT_EQ(server.Requests().size(), 1u);
  const RecordedRequest r = server.Requests()[0];
  EXPECT_EQ(r.requestLine, "GET /cgi-bin/ptz.cgi?move=left HTTP/1.1");
  EXPECT_EQ(r.headerLines, (std::vector<std::string>{"Host: camera", "Authorization: Basic YWRtaW46cHc="}));
}

TEST(RawHttpClient, StatusOtherThan200OkGivesFalseThoughBytesArrived) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return MakeReply(401, "Unauthorized", {}, "no"); });
  const RawOutcome out = Exchange(server, kRequest);
  EXPECT_FALSE(out.result);
  EXPECT_GT(out.received, 0);
}

TEST(RawHttpClient, ALongReplyKeepsCapacityLessOneBytesAndAZero) {
  const std::string body(5000, 'q');
  RecordingHttpServer server([&](const RecordedRequest&, int) { return MakeReply(200, "OK", {}, body); });
  const RawOutcome out = Exchange(server, kRequest);
  EXPECT_TRUE(out.result);
  // One byte of the 4096 is kept for the zero, so 4095 bytes of the longer reply are stored and
  // the zero sits at index 4095. Being cut short does not make the exchange fail.
  EXPECT_EQ(out.received, kCapacity - 1);
  EXPECT_EQ(out.reply[std::size_t(kCapacity - 1)], '\0');
}

TEST(RawHttpClient, AShortReplyOnAConnectionLeftOpenFailsAfterTheReceiveTimeOut) {
  RecordingHttpServer server([](const RecordedRequest&, int) {
    ScriptedReply reply = MakeReply(200, "OK", {}, "short");
    reply.holdOpen = true;
    return reply;
  });
  const auto start = std::chrono::steady_clock::now();
  const RawOutcome out = Exchange(server, kRequest);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(out.result);
  // The lower bound is half the time-out, to allow for timer slack, and the upper one is generous
  // for slow machines. Together they show a wait that is real but limited.
  EXPECT_GE(elapsed, std::chrono::milliseconds(kTimeoutMs / 2)) << "it did wait for the camera";
  EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(RawHttpClient, ALongReplyOnAConnectionLeftOpenStillCounts) {
  // 2500 bytes are past the 2000 that count as enough and still below the buffer's 4096, so it is
  // the time-out that ends the read, not a full buffer.
  const std::string body(2500, 'r');
  RecordingHttpServer server([&](const RecordedRequest&, int) {
    ScriptedReply reply = MakeReply(200, "OK", {}, body);
    reply.holdOpen = true;
    return reply;
  });
  const RawOutcome out = Exchange(server, kRequest);
  EXPECT_TRUE(out.result) << "at least 2000 bytes arrived before the time-out";
}

TEST(RawHttpClient, AZeroTimeOutFallsBackToTheSettingInsteadOfWaitingForever) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return ScriptedReply{{}, true, false}; });
  HttpSettings settings;
  settings.rawSocketTimeoutMs = kTimeoutMs;
  const auto start = std::chrono::steady_clock::now();
  // For a socket option, a receive time-out of zero means no limit. The 0 passed here must
  // therefore be replaced by the 300 ms from the settings, or the silent server would hold the
  // client.
  const RawOutcome out = Exchange(server, kRequest, 0, settings);
  EXPECT_FALSE(out.result);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(RawHttpClient, ARequestLongerThanItsBufferIsRefusedWhole) {
  RecordingHttpServer server([](const RecordedRequest&, int) { return MakeReply(200, "OK", {}, "ok"); });
  const std::string head = "GET /";
  const std::string tail = " HTTP/1.0\r\n\r\n";
  const std::string fits =
      head + std::string(std::size_t(RawHttpClient::kMaxRequestChars) - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(fits.size(), 2047u);
  EXPECT_TRUE(Exchange(server, fits).result);
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(2)));
  // The recorded line lacks the two line ends that close the request, 4 characters in all, so 2043
  // remain.
  EXPECT_EQ(server.Requests()[0].requestLine.size(), fits.size() - 4);

  // One letter more makes 2048. The request must be refused as a whole, since a cut one would lose
  // its blank line and leave the server waiting.
  const std::string tooLong = head + std::string(2048 - head.size() - tail.size(), 'a') + tail;
  const RawOutcome out = Exchange(server, tooLong);
  EXPECT_TRUE(out.connected);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(server.Requests().size(), 1u) << "nothing of the long request was sent";
}

TEST(RawHttpClient, AHostThatDoesNotResolveLeavesNoSocket) {
  RawHttpClient client;
  int socket = kNoSocket;
  // The top-level name "invalid" is reserved and never resolves, so the test doesn't depend on the
  // network it runs in.
  EXPECT_FALSE(client.Connect(&socket, "camera.invalid", 80, kTimeoutMs));
  EXPECT_EQ(socket, kNoSocket);
}

TEST(RawHttpClient, ARefusedConnectionLeavesNoSocket) {
  int port = 0;
  {
    // The server exists just to obtain a port number. It is gone at the end of the block, so the
    // connect below meets a port on which it no longer listens.
    RecordingHttpServer closed([](const RecordedRequest&, int) { return MakeReply(200, "OK", {}, ""); });
    port = closed.Port();
  }
  RawHttpClient client;
  int socket = kNoSocket;
  EXPECT_FALSE(client.Connect(&socket, "127.0.0.1", port, kTimeoutMs));
  EXPECT_EQ(socket, kNoSocket);
}

TEST(RawHttpClient, ASecondConnectClosesTheFirstSocket) {
  const Listener listener;
  ASSERT_GT(listener.port, 0);
  const int port = listener.port;

  RawHttpClient client;
  int socket = kNoSocket;
  // The system completes the connection from the listen queue before accept is called, which is
  // why one thread can play both ends.
  ASSERT_TRUE(client.Connect(&socket, "127.0.0.1", port, kTimeoutMs));
  const int first = ::accept(listener.fd, nullptr, nullptr);
  // The variable still holds the first socket; the client has to close that one before it stores
  // the new one, or the descriptor would leak.
  ASSERT_TRUE(client.Connect(&socket, "127.0.0.1", port, kTimeoutMs));
  const int second = ::accept(listener.fd, nullptr, nullptr);
  // If the first connection were still open, recv would give up after two seconds with -1 and the
  // test would fail instead of hanging. A result of 0 means that the other end closed.
  const timeval wait{2, 0};
  ::setsockopt(first, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char byte;
  EXPECT_EQ(::recv(first, &byte, 1, 0), 0) << "the first connection was closed";
  ::close(socket);
  ::close(first);
  ::close(second);
}

TEST(RawHttpClient, SendingToAClosedPeerFailsWithoutSignal) {
  const Listener listener;
  ASSERT_GT(listener.port, 0);

  RawHttpClient client;
  int socket = kNoSocket;
  ASSERT_TRUE(client.Connect(&socket, "127.0.0.1", listener.port, kTimeoutMs));
  ::close(::accept(listener.fd, nullptr, nullptr));
  // A small send to a closed peer can still succeed, because the data just goes into the socket
  // buffer. A megabyte keeps the client sending until the peer's reset arrives.
  const std::vector<char> lots(1 << 20, 'x');
  // Without MSG_NOSIGNAL the broken pipe would end the test process here.
  EXPECT_FALSE(client.SendAll(&socket, lots.data(), std::int32_t(lots.size())));
  ::close(socket);
}

TEST(RawHttpClient, SendAllRefusesWhenThereIsNoSocket) {
  RawHttpClient client;
  // With no connection made, the call has to return false on the marker value alone.
  const int socket = kNoSocket;
  EXPECT_FALSE(client.SendAll(&socket, "x", 1));
}
