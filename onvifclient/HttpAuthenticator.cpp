/*
 * Builds the Authorization value of a request and reads from a refused reply which form the next
 * try should take. Next draws on the challenge and count in the context; Learn puts them there and
 * compares the challenge with what was sent. The lock covers just the copying, so the digest is
 * computed outside it.
 */
#include "onvifclient/HttpAuthenticator.h"

#include <mutex>

namespace onvif {

SentAuthorization HttpAuthenticator::Next(OnvifDeviceContext& ctx, HttpAuth form, std::string_view method,
                                          std::string_view url, std::string_view user, std::string_view password) {
  SentAuthorization sent;
  if (form == HttpAuth::Basic) {
    sent.form = form;
    sent.value = webapi::BasicAnswer(user, password);
    return sent;
  }
  if (form != HttpAuth::Digest) return sent;
  webapi::DigestOffer offer;
  std::uint32_t nonceCount = 0;
  {
    std::lock_guard lock(*ctx.fieldsMutex);
    // Before any challenge the request goes out bare, and sent.form stays None, by which Learn
    // later sees that no nonce was answered.
    if (ctx.digestOffer.nonce.empty()) return sent;
    offer = ctx.digestOffer;
    // Raised under the same lock as the copy, so two threads cannot answer one nonce with the same
    // count. The first answer uses 1.
    nonceCount = ++ctx.digestNonceCount;
  }
  sent.form = form;
  sent.nonce = offer.nonce;
  sent.value = webapi::DigestAnswer(offer, method, RequestTarget(url), user, password, nonceCount);
  return sent;
}

ChallengeKind HttpAuthenticator::Learn(OnvifDeviceContext& ctx, const SoapHttpResult& result,
                                       const SentAuthorization& sent) {
  webapi::DigestOffer offer;
  if (!webapi::ChooseDigestOffer(result.digestChallenges.data(), result.digestChallenges.size(), offer)) {
    // Basic sends the password readable: only for a camera that offered nothing else.
    const bool basicAlone = result.challengeBasic && result.digestChallenges.empty();
    return basicAlone ? ChallengeKind::BasicOnly : ChallengeKind::None;
  }
  {
    std::lock_guard lock(*ctx.fieldsMutex);
    // Another request of this context may have stored this nonce already; its count goes on.
    if (ctx.digestOffer.nonce != offer.nonce || ctx.digestOffer.realm != offer.realm ||
        ctx.digestOffer.algorithm != offer.algorithm) {
      ctx.digestOffer = offer;
      ctx.digestNonceCount = 0;
    }
  }
  // An answer to another nonce, or one the camera calls stale, says nothing against the password,
  // so a new answer is worth sending.
  if (sent.form != HttpAuth::Digest || sent.nonce != offer.nonce || offer.stale) return ChallengeKind::NewNonce;
  return ChallengeKind::SameNonce;
}

std::string HttpAuthenticator::RequestTarget(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t path = url.find_first_of("/?#", authorityStart);
  if (path == std::string_view::npos || url[path] == '#') return "/";
  std::string_view target = url.substr(path);
  // After the authority, "/a?b=1#c" gives "/a?b=1", and "?b=1" gives "/?b=1".
  target = target.substr(0, target.find('#'));
  if (target.front() == '?') return "/" + std::string(target);
  return std::string(target);
}

}  // namespace onvif
