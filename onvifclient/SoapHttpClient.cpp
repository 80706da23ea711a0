/*
 * Performs one HTTP POST over libcurl and reduces its outcome to a kErr* code, the HTTP status and
 * the reply's data. Post puts headers and options on an easy handle and drives it through a multi
 * handle in short waits, so that a canceller can end the transfer early. Meanwhile libcurl calls
 * OnHeader and OnBody, which fill the same result through TransferState. After the loop the
 * outcome becomes one CURLcode, which MapCurlError translates. The handle pair goes back to the
 * pool only after CURLE_OK; otherwise it is freed with its connection.
 */
#include "onvifclient/SoapHttpClient.h"

#include <strings.h>

#include <curl/curl.h>

#include "httpauth/DigestAuth.h"
#include "onvifclient/ClientSettings.h"
#include "onvifclient/ConnectionPool.h"
#include "onvifclient/OnvifRecords.h"
#include "onvifclient/RequestCanceller.h"
#include "platform/Settings.h"

namespace onvif {

namespace {

struct TransferState {
  SoapHttpResult* result = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t bytes = size * count;
  // Checking before appending keeps the stored body at kMaxReplyBytes or less; a body of exactly
  // that size still passes. The flag lets MapCurlError tell this deliberate stop from another
  // write error.
  if (state->result->body.size() + bytes > kMaxReplyBytes) {
    state->result->oversized = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  state->result->body.append(data, bytes);
  return bytes;
}

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
  const size_t prefixLength = std::char_traits<char>::length(prefix);
  // libcurl does not null-terminate header lines, so the length is compared first and strncasecmp
  // then stays within the line.
  return length >= prefixLength && strncasecmp(text, prefix, prefixLength) == 0;
}

std::string HeaderValue(const char* line, size_t length, size_t nameLength) {
  // For "Location: /a\r\n" with nameLength 9 this holds " /a\r\n", and the trimming below leaves
  // "/a".
  std::string value(line + nameLength, length - nameLength);
  const auto begin = value.find_first_not_of(" \t");
  const auto end = value.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? std::string() : value.substr(begin, end - begin + 1);
}

size_t OnHeader(char* line, size_t size, size_t count, void* user) {
  auto* result = static_cast<TransferState*>(user)->result;
  const size_t length = size * count;
  if (StartsWithNoCase(line, length, "HTTP/")) {
    // A new reply (after an interim 1xx): only the last one's headers count.
    result->digestChallenges.clear();
    result->challengeBasic = false;
    result->location.clear();
    result->body.clear();
  } else if (StartsWithNoCase(line, length, "WWW-Authenticate:")) {
    const std::string value = HeaderValue(line, length, sizeof "WWW-Authenticate:" - 1);
    // A reply may carry several Digest challenges, for instance one per hash algorithm, so they
    // are kept in order of arrival. The same value is also tested for Basic, independently of the
    // Digest test.
    if (StartsWithNoCase(value.c_str(), value.size(), "Digest")) result->digestChallenges.push_back(value);
    if (webapi::OffersBasic(value)) result->challengeBasic = true;
  } else if (StartsWithNoCase(line, length, "Location:")) {
    result->location = HeaderValue(line, length, sizeof "Location:" - 1);
  }
  // libcurl aborts the transfer when a header callback returns anything but the full length, so
  // lines that are of no interest are also reported as consumed.
  return length;
}

int MapCurlError(CURLcode code, CURL* easy, bool oversized) {
  switch (code) {
    case CURLE_OK: return kErrNone;
    // OnBody's stop at the size limit counts as an unusable reply, not as a failure to send.
    case CURLE_WRITE_ERROR: return oversized ? kErrParse : kErrSendFailed;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_SEND_ERROR:
    case CURLE_FAILED_INIT: return kErrSendFailed;
    case CURLE_OPERATION_TIMEDOUT: {
      // A request that went out (on a new connection or on a kept one, whose connect time is 0)
      // found no reply; one that never got a connection found no camera.
      curl_off_t connectTime = 0;
      long requestBytes = 0;
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
      curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
      return connectTime > 0 || requestBytes > 0 ? kErrNoReply : kErrNoConnection;
    }
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return kErrNoReply;
    // No progress callback is installed; Post supplies this code itself when the canceller ended
    // the loop.
    case CURLE_ABORTED_BY_CALLBACK: return kErrCancelled;
    // Failures to resolve the name, to connect or to complete the TLS handshake end up here.
    default: return kErrNoConnection;
  }
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

SoapHttpResult SoapHttpClient::Post(const SoapHttpRequest& request) {
  SoapHttpResult result;
  TransferState state{&result};
  // Without a pool a fresh pair is created for this call alone. In both cases the local handles
  // own the pair, so an early return frees it.
  TransferHandles handles = request.connections
                                ? request.connections->Take()
                                : TransferHandles{std::unique_ptr<CURLM, MultiDeleter>(curl_multi_init()),
                                                  std::unique_ptr<CURL, EasyDeleter>(curl_easy_init())};
  auto& easy = handles.easy;
  auto& multi = handles.multi;
  if (!easy || !multi) {
    result.error = kErrSendFailed;
    return result;
  }
  const std::string contentType =
      request.contentType.empty()
          ? "Content-Type: application/soap+xml; charset=utf-8; action=\"" + request.action + "\""
          : "Content-Type: " + request.contentType;
  curl_slist* headers = curl_slist_append(nullptr, contentType.c_str());
  // No "Expect: 100-continue" pause: cameras answer the POST directly.
  if (headers) headers = curl_slist_append(headers, "Expect:");
  if (headers && !request.authorization.empty())
    headers = curl_slist_append(headers, ("Authorization: " + request.authorization).c_str());
  // libcurl stores only the pointer to the header list, so the list must live until the transfer
  // is over; this owner frees it when Post returns.
  std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
  if (!headers) {
    result.error = kErrSendFailed;
    return result;
  }

  CURL* h = easy.get();
  // An easy handle keeps its options between transfers, so the URL, body, headers and callbacks
  // are set again for each request, also on a handle from the pool.
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
  // several threads run transfers.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // cameras are reached directly, whatever the environment says
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
  // POSTFIELDS is not copied, so request.body must stay unchanged during the transfer. The
  // explicit size lets a body with null bytes, such as an upload, go out whole.
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  // A longer overall limit does not lengthen the wait for a connection, which is capped at
  // kRequestTimeoutMs.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(request.timeoutMs, kRequestTimeoutMs));
  // A redirect is returned to the caller as its 3xx status and the location field.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  const bool verify = platform::Settings().verifyCameraCertificates;
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
    result.error = kErrSendFailed;
    return result;
  }
  // From here on every path must reach Leave, which is why the loop ends with break and not with
  // return.
  const std::uint64_t generation = request.canceller ? request.canceller->Enter(multi.get()) : 0;
  // Tested before the first perform, so a request that is already cancelled sends nothing.
  bool cancelled = request.canceller && request.canceller->IsCancelled(generation);
  bool multiFailed = false;
  while (!cancelled) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      multiFailed = true;
      break;
    }
    // This test precedes the one for completion, so a cancellation wins even when the reply has
    // just arrived in full.
    if (request.canceller && request.canceller->IsCancelled(generation)) {
      cancelled = true;
      break;
    }
    if (running == 0) break;
    // Waits for socket activity, but for one slice at most, so a cancellation is noticed even when
    // the camera stays silent.
    if (curl_multi_poll(multi.get(), nullptr, 0, kTransferWaitSliceMs, nullptr) != CURLM_OK) {
      multiFailed = true;
      break;
    }
  }
  // The canceller must let go of the multi handle before the pair is pooled or freed below.
  if (request.canceller) request.canceller->Leave(multi.get());

  CURLcode code = CURLE_OK;
  if (cancelled) {
    code = CURLE_ABORTED_BY_CALLBACK;
  } else if (multiFailed) {
    code = CURLE_SEND_ERROR;
  } else {
    int pending = 0;
    // Only one easy handle was added, so its completion message decides the code; the loop empties
    // the queue.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &pending))
      if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  // The easy handle has to be detached before the pair is reused or destroyed. Its transfer
  // information stays readable for the calls that follow.
  curl_multi_remove_handle(multi.get(), h);
  result.error = MapCurlError(code, h, result.oversized);
  if (result.error == kErrNone) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  // A transfer that ended well leaves its connection open for the camera's next request.
  if (code == CURLE_OK && request.connections) request.connections->Give(std::move(handles));
  return result;
}

}  // namespace onvif
