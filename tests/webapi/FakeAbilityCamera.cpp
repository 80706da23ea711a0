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
// The login key and IV the camera shares with its clients (the adapter's defaults).
constexpr const char* kLoginKey = "5e0a7d2c9b14f63e8a0d5c7b2e91f4a6d38c0b5e7a12f9d46c8e0b3a5f72d19c";
constexpr const char* kLoginIv = "b7e4c19a2f5d830e6a1c4b97d2f08e53";

std::vector<unsigned char> Hex(const std::string& text) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(std::uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string UrlDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> Query(const std::string& target) {
  std::map<std::string, std::string> items;
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return items;
  std::size_t at = q + 1;
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string item = target.substr(at, end - at);
    const std::size_t eq = item.find('=');
    if (!item.empty())
      items[UrlDecode(item.substr(0, eq))] = eq == std::string::npos ? "" : UrlDecode(item.substr(eq + 1));
    at = end + 1;
  }
  return items;
}

// The camera's side of the login: Pwd decrypts to "%02d" and the password.
std::string DecryptPassword(const std::string& base64) {
  std::vector<unsigned char> cipher(base64.size());
  const int n =
      EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
  if (n <= 0) return {};
  int length = n;
  for (std::size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i) --length;
  const auto key = Hex(kLoginKey);
  const auto iv = Hex(kLoginIv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<unsigned char> plain(std::size_t(length) + 32);
  int out = 0, last = 0;
  const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1 &&
                  EVP_DecryptUpdate(ctx, plain.data(), &out, cipher.data(), length) == 1 &&
                  EVP_DecryptFinal_ex(ctx, plain.data() + out, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? std::string(reinterpret_cast<char*>(plain.data()), std::size_t(out + last)) : std::string();
}

}  // namespace

std::string FakeAbilityCamera::CertificateFile() {
  return std::string(VISTREL_WEBAPI_FIXTURE_DIR) + "/ability_test_cert.pem";
}

FakeAbilityCamera::FakeAbilityCamera(bool https, std::map<std::string, std::string> parameters)
    : https_(https), parameters_(std::move(parameters)) {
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

std::map<std::string, std::string> FakeAbilityCamera::Parameters() const {
  std::lock_guard lock(mutex_);
  return parameters_;
}

void FakeAbilityCamera::SetSessionText(const std::string& text) {
  std::lock_guard lock(mutex_);
  sessionText_ = text;
}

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
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::map<std::string, std::string> query = Query(request.target);
  if (path == "/cgi-bin/pwdgrp.cgi" && query["action"] == "login") {
    const std::string plain = DecryptPassword(query["Pwd"]);
    const std::string expected =
        (std::strlen(kPassword) < 10 ? "0" : "") + std::to_string(std::strlen(kPassword)) + kPassword;
    if (query["Name"] != kUser || query["Salt"] != kLoginKey || plain != expected) return "Error: login\n";
    return "SessionID=" + sessionText_;
  }
  if (request.sessionId != kSession) return "Error: session\n";
  if (path == "/cgi-bin/param.cgi" && query["action"] == "list") {
    std::string text;
    for (const auto& [name, value] : parameters_) text += name + "=" + value + "\n";
    return text;
  }
  if (path == "/cgi-bin/param.cgi" && query["action"] == "update") {
    for (const auto& [name, value] : query)
      if (name != "action") parameters_["root." + name] = value;
    return "OK\n";
  }
  if (path == "/cgi-bin/date.cgi") {
    parameters_["clock"] = request.target.substr(request.target.find('?') + 1);
    return "OK\n";
  }
  return "OK\n";
}

}  // namespace webapi_test
