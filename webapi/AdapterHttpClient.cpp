/*
 * Sends one blocking request for an adapter and repeats it once with a Digest answer when the
 * profile allows that and the camera replies 401. The profile decides header order, 401 handling
 * and when reply headers are handed back. The Digest counter carries over from one request to the
 * next without a lock, so calls on one client must not overlap. Exceptions end here as a debug
 * line, a reply size of zero and false.
 */
#include "webapi/AdapterHttpClient.h"

#include <cerrno>
#include <exception>
#include <string_view>

#include "httpauth/DigestAuth.h"
#include "platform/DebugOutput.h"
#include "webapi/CurlExchange.h"
#include "webapi/ReplyBodySink.h"
#include "webapi/RequestHeaderLines.h"

namespace webapi {
namespace {

// The statuses the request tells apart.
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;
// Stands in for a secret in a diagnostic line.
constexpr std::string_view kRedaction = "***";

// The request methods the adapters name; any other verb text is sent as GET.
constexpr std::string_view kVerbs[] = {"GET", "POST", "PUT", "DELETE"};

// Matching is case-sensitive, so "post" goes out as GET. The returned view points at a literal and
// stays valid after verb is gone.
std::string_view MappedVerb(const std::string& verb) {
  for (std::string_view known : kVerbs)
    if (verb == known) return known;
  return kVerbs[0];
}

// Replaces every occurrence of secret in text, so a password never reaches the debugger output.
std::string Redacted(std::string text, std::string_view secret) {
  // An empty secret matches at every position, so the loop below would insert marks without end.
  if (secret.empty()) return text;
  // The search resumes behind the inserted mark: with the secret "*", "a*b" becomes "a***b" and
  // the scan moves on instead of matching its own stars.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRedaction.size()))
    text.replace(at, secret.size(), kRedaction);
  return text;
}

}  // namespace

AdapterHttpClient::AdapterHttpClient(AdapterKind kind, HttpSettings settings)
    : profile_(ProfileOf(kind)), settings_(settings) {}

AdapterHttpClient::AdapterHttpClient(const AdapterHttpProfile& profile, HttpSettings settings)
    : profile_(profile), settings_(settings) {}

bool AdapterHttpClient::SendHttpRequest(const std::string& url, const std::string& verb, const std::string& user,
                                        const std::string& password, const void* body, std::uint32_t bodyLength,
                                        std::unique_ptr<char[]>& replyBuffer, std::uint32_t& replySize,
                                        const std::string& extraHeaders, std::string& replyHeaders,
                                        const std::string& extraHeaders2) noexcept {
  // Declared outside the try block so that the TransportError handler can still remove it from the
  // message.
  std::string urlPassword;
  try {
    if (body == nullptr) bodyLength = 0;
    const std::string_view method = MappedVerb(verb);
    const AdapterRequestTexts texts{user, password, extraHeaders, extraHeaders2, bodyLength};
    CurlExchange exchange(profile_.agentName, settings_, url, method, body, bodyLength);
    urlPassword = exchange.UrlPassword();

    ReplyBodySink sink(replyBuffer, replySize, settings_.maxReplyBytes);
    const bool answersDigest = profile_.digest != DigestPolicy::None;
    // A 401 that will be answered is not read: its body is of no use.
    if (answersDigest) sink.SkipStatus(kUnauthorized);
    exchange.Send(RequestHeaderLines::ForAdapter(profile_, texts, {}), sink);

    // The challenge is answered once; a second 401 is not retried and ends as false.
    if (answersDigest && sink.Status() == kUnauthorized) {
      const std::string authorization =
          BuildDigestAuthorization(sink.HeaderBlock(), exchange.Object(), method, user, password, digestCounter_);
      ++digestCounter_;
      sink.Reset();
      // Lifts the skip set for the first reply, because under BodyWhatever the body of a second
      // 401 is wanted too.
      sink.SkipStatus(0);
      if (profile_.digest == DigestPolicy::BodyOnlyOn200) sink.OnlyStatus(kOk);
      exchange.Send(RequestHeaderLines::ForAdapter(profile_, texts, authorization), sink);
      // This return comes before replyHeaders is assigned, so the caller's string keeps its old
      // content even when headersOnEveryStatus is set.
      if (profile_.digest == DigestPolicy::BodyOnlyOn200 && sink.Status() != kOk) {
        replySize = 0;
        return false;
      }
    }
    sink.Finish();
    if (sink.Status() == kOk || profile_.headersOnEveryStatus) replyHeaders = sink.HeaderBlock();
    return sink.Status() == kOk;
  } catch (const CurlExchange::TransportError& e) {
    replySize = 0;
    platform::DebugPrintf("[IPCamCGI] SendHttpRequest CInternetException: %s\n",
                          Redacted(Redacted(e.what(), urlPassword), password).c_str());
  } catch (const CurlExchange::ReplyTooLarge& e) {
    replySize = 0;
    platform::DebugPrintf("[IPCamCGI] SendHttpRequest reply too large: %llu bytes\n",
                          static_cast<unsigned long long>(e.Length()));
  } catch (const std::exception& e) {
    replySize = 0;
    platform::DebugPrintf("[IPCamCGI] SendHttpRequest exception: %s\n", e.what());
  } catch (...) {
    replySize = 0;
    platform::DebugPrintf("[IPCamCGI] SendHttpRequest error: %d\n", errno);
  }
  return false;
}

}  // namespace webapi
