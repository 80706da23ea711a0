// HTTP authentication of one context: the Authorization value each request starts with, and what a
// refusal's challenge asks of the next try. The camera's Digest challenge and its nonce count live
// in the context under its field lock (never held across a request), so the pull thread and the
// host's calls answer one challenge with distinct nonce counts.
#pragma once

#include <string>
#include <string_view>

#include "onvifclient/OnvifDeviceContext.h"
#include "onvifclient/SoapHttpClient.h"

namespace onvif {

// What one request carried.
struct SentAuthorization {
  HttpAuth form = HttpAuth::None;
  std::string value;  // the Authorization header value ("" for none)
  std::string nonce;  // the Digest nonce answered
};

// What a refused reply's challenge asks of the next try.
enum class ChallengeKind {
  None,       // no challenge this client can answer
  NewNonce,   // Digest with a nonce other than the one answered, or stale=true: answer it
  SameNonce,  // Digest with the very nonce just answered: the answer itself was refused
  BasicOnly,  // Basic offered and no Digest
};

class HttpAuthenticator {
 public:
  // The Authorization for method on url in the given form: a Digest answer to the context's stored
  // challenge with the next nonce count, Basic, or none (also for Digest before any challenge).
  static SentAuthorization Next(OnvifDeviceContext& ctx, HttpAuth form, std::string_view method, std::string_view url,
                                std::string_view user, std::string_view password);
  // Stores a 401 reply's Digest challenge in the context (a new nonce starts its count afresh) and
  // says what it asks for, measured against what the refused request carried.
  static ChallengeKind Learn(OnvifDeviceContext& ctx, const SoapHttpResult& result, const SentAuthorization& sent);
  // The request target of an absolute URL (path and query; "/" when it has none), as the Digest
  // answer names it.
  static std::string RequestTarget(std::string_view url);
};

}  // namespace onvif
