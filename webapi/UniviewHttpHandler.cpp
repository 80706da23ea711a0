#include "webapi/UniviewHttpHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "httpauth/DigestAuth.h"
#include "platform/DebugOutput.h"
#include "webapi/CurlExchange.h"
#include "webapi/ReplyBodySink.h"
#include "webapi/ReplyHeaders.h"
#include "webapi/RequestHeaderLines.h"

namespace {

using webapi::CurlExchange;

// The statuses the client tells apart.
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;
// Agent name of the LAPI session.
constexpr std::string_view kAgentName = "TnvULAPI";
// Header lines of every request, each only when the request does not carry that header yet. The
// Digest request spells its connection line without a blank, the Basic request with one.
constexpr std::string_view kDigestConnectionLine = "Connection:keep-alive";
constexpr std::string_view kBasicConnectionLine = "Connection: keep-alive";
constexpr std::string_view kFixedLines[] = {
    "Cache-Control: no-cache",
    "Accept: text/html, application/xhtml+xml",
    "Accept-Encoding: gzip, deflate",
};
// The challenge header and the scheme word of a Basic offer in it.
constexpr std::string_view kChallengeHeader = "WWW-Authenticate:";
constexpr std::string_view kBasicScheme = "basic";
// Level of the Basic request's lines in the plug-in's logger (error).
constexpr int kErrorLevel = 3;

std::atomic<UniviewHttpHandler::LogSink>& LogSinkSlot() {
  static std::atomic<UniviewHttpHandler::LogSink> sink{nullptr};
  return sink;
}

void LogBasic(const std::string& text) {
  const UniviewHttpHandler::LogSink sink = LogSinkSlot().load();
  if (sink != nullptr) sink(kErrorLevel, text.c_str());
}

// A diagnostic text with one number in it.
std::string WithNumber(const char* format, int number) {
  char text[96];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

webapi::RequestHeaderLines HeaderLines(bool digest) {
  webapi::RequestHeaderLines lines;
  lines.AddIfNew(digest ? kDigestConnectionLine : kBasicConnectionLine);
  for (std::string_view line : kFixedLines) lines.AddIfNew(line);
  return lines;
}

// True when one of the block's challenges names the Basic scheme (letter case ignored).
bool OffersBasic(std::string_view block) {
  for (std::size_t at = 0; at < block.size();) {
    std::size_t end = block.find('\n', at);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(at, end - at);
    at = end + 1;
    if (line.size() < kChallengeHeader.size() ||
        !webapi::SameFieldName(line.substr(0, kChallengeHeader.size()), kChallengeHeader))
      continue;
    line.remove_prefix(kChallengeHeader.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() >= kBasicScheme.size() &&
        webapi::SameFieldName(line.substr(0, kBasicScheme.size()), kBasicScheme) &&
        (line.size() == kBasicScheme.size() || line[kBasicScheme.size()] == ' ' || line[kBasicScheme.size()] == '\r'))
      return true;
  }
  return false;
}

// One send of the request into the reply field: only a 200 reply is read, at most the field's
// size less its terminating zero.
class ReplyIntoResponse {
 public:
  explicit ReplyIntoResponse(const webapi::HttpSettings& settings)
      : buffer_(std::make_unique<char[]>(kLapiBodyBytes)), sink_(buffer_, size_, settings.maxReplyBytes) {
    sink_.OnlyStatus(kOk);
  }
  int Send(CurlExchange& exchange, const webapi::RequestHeaderLines& headers) {
    size_ = kLapiBodyBytes;
    sink_.Reset();
    exchange.Send(headers, sink_);
    return sink_.Status();
  }
  const std::string& HeaderBlock() const { return sink_.HeaderBlock(); }
  void CopyTo(LapiRequest& request) {
    sink_.Finish();
    const std::size_t n = std::min<std::size_t>(size_, kLapiBodyBytes - 1);
    std::memcpy(request.response, buffer_.get(), n);
    request.response[n] = '\0';
  }

 private:
  std::unique_ptr<char[]> buffer_;
  std::uint32_t size_ = kLapiBodyBytes;
  webapi::ReplyBodySink sink_;
};

}  // namespace

UniviewHttpHandler::UniviewHttpHandler(webapi::HttpSettings settings)
    : verbNames_{{kLapiPost, "POST"}, {kLapiGet, "GET"}, {kLapiPut, "PUT"}}, settings_(settings) {}

void UniviewHttpHandler::SetLogSink(LogSink sink) { LogSinkSlot().store(sink); }

std::string UniviewHttpHandler::BuildDigestAuthorization(std::string_view challenge, std::string_view uri,
                                                         std::int32_t verb, const LapiRequest& request) {
  const auto name = verbNames_.find(verb);
  const std::string_view method = name != verbNames_.end() ? std::string_view(name->second) : std::string_view();
  // One fetch-and-add: two answers built at the same moment never share a count.
  const std::int32_t count = counter_.fetch_add(1);
  return webapi::BuildDigestAuthorization(challenge, uri, method, request.userName ? request.userName : "",
                                          request.password ? request.password : "", count, webapi::DigestForm::Lapi);
}

bool UniviewHttpHandler::SendHttpRequestUseDigest(std::int32_t verb, const std::string& url,
                                                  LapiRequest& request) noexcept {
  try {
    return Send(verb, url, request, true);
  } catch (const std::exception&) {
    platform::DebugPrintf("[ONVIF_64] SendHttpRequestUseDigest failed: %d\n", errno);
  } catch (...) {
    platform::DebugPrintf("[ONVIF_64] SendHttpRequestUseDigest failed: %d\n", errno);
  }
  return false;
}

bool UniviewHttpHandler::SendHttpRequestUseBasic(std::int32_t verb, const std::string& url,
                                                 LapiRequest& request) noexcept {
  try {
    return Send(verb, url, request, false);
  } catch (const CurlExchange::TransportError&) {
    LogBasic(WithNumber("[UniviewHttpHandler] SendHttpRequestUseBasic failed: %d\n", errno));
  } catch (...) {
    LogBasic(WithNumber("[UniviewHttpHandler] SendHttpRequestUseBasic failed: %d\n", errno));
  }
  return false;
}

bool UniviewHttpHandler::Send(std::int32_t verb, const std::string& url, LapiRequest& request, bool digest) {
  std::memset(request.response, 0, sizeof request.response);
  // Only the verbs with a method name can be answered; any other is refused before sending.
  const auto name = verbNames_.find(verb);
  if (name == verbNames_.end()) return false;
  // POST and PUT send the whole body field, the JSON text followed by zero bytes.
  const bool withBody = verb == kLapiPost || verb == kLapiPut;
  const void* body = withBody ? request.body : nullptr;
  const std::uint32_t bodyLength = withBody ? std::uint32_t(sizeof request.body) : 0;

  std::unique_ptr<CurlExchange> exchange;
  try {
    exchange = std::make_unique<CurlExchange>(kAgentName, settings_, url, name->second, body, bodyLength);
  } catch (const CurlExchange::TransportError&) {
    if (!digest) {
      LogBasic("URL parsing failed");
      return false;
    }
    throw;
  }
  ReplyIntoResponse reply(settings_);
  int status = reply.Send(*exchange, HeaderLines(digest));
  if (status == kUnauthorized && (digest || OffersBasic(reply.HeaderBlock()))) {
    const std::string challenge = reply.HeaderBlock();
    const std::string user = request.userName ? request.userName : "";
    const std::string password = request.password ? request.password : "";
    webapi::RequestHeaderLines lines = HeaderLines(digest);
    lines.AddIfNew(digest ? BuildDigestAuthorization(challenge, exchange->Object(), verb, request)
                          : webapi::BuildBasicAuthorization(user, password));
    // The answer goes out on a connection of its own, as the camera closed or may close the first.
    exchange = std::make_unique<CurlExchange>(kAgentName, settings_, url, name->second, body, bodyLength);
    status = reply.Send(*exchange, lines);
  }
  if (status != kOk) {
    if (!digest) LogBasic(WithNumber("HTTP response status: %d", status));
    return false;
  }
  reply.CopyTo(request);
  return true;
}

UniviewHttpHandler& GetUniviewHttpHandler() {
  static UniviewHttpHandler handler;
  return handler;
}
