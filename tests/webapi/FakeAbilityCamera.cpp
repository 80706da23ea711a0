#include "tests/webapi/FakeAbilityCamera.h"

#include "tests/webapi/RecordingHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace webapi_test {
namespace {

constexpr int kReadTimeoutMs = 2000;
constexpr std::size_t kChunk = 4096;
constexpr unsigned char kTlsHandshake = 0x16;  // first byte of a TLS ClientHello

}  // namespace

std::string FakeAbilityCamera::CertificateFile() {
  return std::string(VISTREL_WEBAPI_FIXTURE_DIR) + "/ability_test_cert.pem";
}

FakeAbilityCamera::FakeAbilityCamera(bool https, std::map<std::string, std::string> parameters)
    : https_(https), camera_(std::move(parameters), kSession) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  const std::string key = std::string(VISTREL_WEBAPI_FIXTURE_DIR) + "/ability_test_key.pem";
  if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, CertificateFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("test certificate cannot be loaded");
  tls_ = ctx;
  server_.Start([this](int connection) {
    timeval timeout{kReadTimeoutMs / 1000, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Serve(connection);
  });
}

FakeAbilityCamera::~FakeAbilityCamera() {
  server_.Stop();  // no connection is served once the certificate goes
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::vector<AbilityRequest> FakeAbilityCamera::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::map<std::string, std::string> FakeAbilityCamera::Parameters() const { return camera_.Parameters(); }

void FakeAbilityCamera::SetSessionText(const std::string& text) { camera_.SetSessionText(text); }

void FakeAbilityCamera::Serve(int connection) {
  unsigned char first = 0;
  if (::recv(connection, &first, 1, MSG_PEEK) != 1) return;
  SSL* ssl = nullptr;
  if (first == kTlsHandshake) {
    if (!https_) return;  // a plain web server drops what it cannot read
    ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);  // the client refused the certificate
      return;
    }
  }
  const auto receive = [&](char* data, std::size_t size) -> long {
    return ssl ? SSL_read(ssl, data, int(size)) : long(::recv(connection, data, size, 0));
  };
  std::string received;
  char chunk[kChunk];
  while (received.find("\r\n\r\n") == std::string::npos) {
    const long n = receive(chunk, sizeof chunk);
    if (n <= 0) break;
    received.append(chunk, std::size_t(n));
  }
  AbilityRequest request;
  request.secure = ssl != nullptr;
  const std::size_t lineEnd = received.find("\r\n");
  const std::string line = received.substr(0, lineEnd);
  const std::size_t blank = line.find(' ');
  request.method = line.substr(0, blank);
  request.target = line.substr(blank + 1, line.rfind(' ') - blank - 1);
  request.sessionId = "<absent>";
  const std::size_t header = received.find("\r\nSessionid: ");
  if (header != std::string::npos) {
    const std::size_t start = header + std::strlen("\r\nSessionid: ");
    request.sessionId = received.substr(start, received.find("\r\n", start) - start);
  }
  const std::string body = Answer(request);
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  if (ssl) {
    SSL_write(ssl, reply.data(), int(reply.size()));
    SSL_shutdown(ssl);
    SSL_free(ssl);
  } else {
    (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::shutdown(connection, SHUT_WR);
  }
}

std::string FakeAbilityCamera::Answer(const AbilityRequest& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  fakecam::WebRequest web{request.method, request.target, {}, {}, request.secure};
  if (request.sessionId != "<absent>") web.headers.emplace_back("Sessionid", request.sessionId);
  return camera_.Handle(web, {kUser, kPassword}).body;
}

}  // namespace webapi_test
