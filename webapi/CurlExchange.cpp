#include "webapi/CurlExchange.h"

#include <curl/curl.h>

#include <mutex>
#include <new>

namespace webapi {
namespace {

using Clock = std::chrono::steady_clock;

// Schemes an HTTP connection can speak; anything else (file:, ftp:, ...) is refused.
constexpr const char* kAllowedSchemes = "http,https";
// A curl time-out of 0 would mean "none", so an exhausted budget still waits at least this long.
constexpr long kMinimumTimeoutMs = 1;
// The method libcurl sends when told nothing else.
constexpr std::string_view kDefaultVerb = "GET";

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  (void)list.release();
  list.reset(grown);
}

// Our lines for libcurl, then the removal of the headers libcurl would add by itself.
CurlList WireList(const RequestHeaderLines& headers, std::uint32_t bodyLength) {
  CurlList list;
  for (const std::string& line : headers.Lines()) {
    // "Name:" with nothing after it would make libcurl drop the header; "Name;" sends it empty.
    const std::size_t colon = line.find(':');
    const bool emptyValue = line.find_first_not_of(" \t", colon + 1) == std::string::npos;
    Append(list, emptyValue ? line.substr(0, colon) + ";" : line);
  }
  if (!headers.Has("Accept")) Append(list, "Accept:");
  if (bodyLength > 0 && !headers.Has("Content-Type")) Append(list, "Content-Type:");
  if (!headers.Has("Expect")) Append(list, "Expect:");
  return list;
}

}  // namespace

struct CurlExchange::Handles {
  std::unique_ptr<CURL, CurlDeleter> easy{curl_easy_init()};
  std::unique_ptr<CURLU, CurlDeleter> url{curl_url()};
  char errorText[CURL_ERROR_SIZE] = {};

  std::string Part(CURLUPart part) const {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK || text == nullptr) return {};
    std::string copy(text);
    curl_free(text);
    return copy;
  }
};

CurlExchange::CurlExchange(std::string_view agentName, const HttpSettings& settings, const std::string& url,
                           std::string_view verb, const void* body, std::uint32_t bodyLength)
    : agentName_(agentName),
      settings_(settings),
      verb_(verb),
      body_(body),
      bodyLength_(bodyLength),
      deadline_(Clock::now() + std::chrono::milliseconds(settings.totalTimeoutMs)) {
  InitCurlOnce();
  handles_ = std::make_unique<Handles>();
  if (!handles_->easy || !handles_->url) throw std::bad_alloc();
  const CURLUcode parsed = curl_url_set(handles_->url.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (parsed != CURLUE_OK) throw TransportError(curl_url_strerror(parsed));
  object_ = handles_->Part(CURLUPART_PATH);
  const std::string query = handles_->Part(CURLUPART_QUERY);
  if (!query.empty()) object_ += "?" + query;
  urlPassword_ = handles_->Part(CURLUPART_PASSWORD);
  // The connection is opened without credentials: a user part in the URL is not sent.
  curl_url_set(handles_->url.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(handles_->url.get(), CURLUPART_PASSWORD, nullptr, 0);
}

CurlExchange::~CurlExchange() = default;

void CurlExchange::Send(const RequestHeaderLines& headers, ReplyBodySink& sink) {
  CURL* h = handles_->easy.get();
  curl_easy_reset(h);
  const CurlList list = WireList(headers, bodyLength_);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
  const long timeoutMs = left > kMinimumTimeoutMs ? long(left) : kMinimumTimeoutMs;

  curl_easy_setopt(h, CURLOPT_CURLU, handles_->url.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedSchemes);
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, agentName_.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct access, whatever the environment says
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, handles_->errorText);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  if (!settings_.trustedCertificatesFile.empty())
    curl_easy_setopt(h, CURLOPT_CAINFO, settings_.trustedCertificatesFile.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ReplyBodySink::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ReplyBodySink::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // A request that says which encodings it accepts may get a compressed reply: decode it, so the
  // caller always reads the body as the camera meant it (our own header line is what goes out).
  if (headers.Has("Accept-Encoding")) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (bodyLength_ > 0) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength_));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  // With a body libcurl would say POST, without one GET: name the verb whenever that is not it.
  if (bodyLength_ > 0 || verb_ != kDefaultVerb) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb_.c_str());

  handles_->errorText[0] = '\0';
  const CURLcode result = curl_easy_perform(h);
  if (sink.TooLarge()) throw ReplyTooLarge(*sink.TooLarge());
  const bool cutByUs = result == CURLE_WRITE_ERROR && sink.StoppedByUs();
  // A camera that closes before the announced length just gives fewer bytes.
  const bool shortBody = result == CURLE_PARTIAL_FILE && sink.HeadersDone();
  if (result != CURLE_OK && !cutByUs && !shortBody)
    throw TransportError(handles_->errorText[0] != '\0' ? handles_->errorText : curl_easy_strerror(result));
}

}  // namespace webapi
