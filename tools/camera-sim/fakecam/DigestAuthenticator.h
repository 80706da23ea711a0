// HTTP authentication the way a camera does it: RFC 2617 Digest (MD5, qop="auth") challenges with
// nonces of its own, answer checks against the one account, and Basic only when asked for.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace fakecam {

class DigestAuthenticator {
 public:
  static constexpr const char* kRealm = "IP Camera";  // realm cameras commonly announce
  // Nonces remembered for answers; older ones are forgotten like a camera's nonce table.
  static constexpr size_t kRememberedNonces = 1024;

  // What a Digest answer amounts to.
  enum class Verdict {
    Accepted,  // right credentials for one of our nonces
    Stale,     // right credentials, but for a nonce that was already used (single-use nonces only)
    Refused,   // anything else
  };

  // WWW-Authenticate value of a fresh Digest challenge (a new nonce is remembered); stale=true
  // tells the client that its credentials were right and only the nonce must change.
  std::string DigestChallenge(bool stale = false);
  // WWW-Authenticate value of a Basic challenge.
  static std::string BasicChallenge();
  // True when the Authorization value is a Digest answer for user/password to one of our nonces,
  // for this method and request URI.
  bool VerifyDigest(const std::string& authorization, const std::string& method, const std::string& requestUri,
                    const std::string& user, const std::string& password);
  // Same; with singleUseNonces a nonce is good for one accepted answer (as some cameras do), a
  // second right answer to it is Stale.
  Verdict CheckDigest(const std::string& authorization, const std::string& method, const std::string& requestUri,
                      const std::string& user, const std::string& password, bool singleUseNonces);
  // True when the Authorization value is Basic with exactly user:password.
  static bool VerifyBasic(const std::string& authorization, const std::string& user, const std::string& password);
  // Parameters of a Digest Authorization value (names in lower case, quotes removed).
  static std::map<std::string, std::string> ParseParameters(const std::string& authorization);

 private:
  bool KnownNonce(const std::string& nonce);
  // Marks a nonce used; false when it was used before.
  bool FirstUse(const std::string& nonce);

  std::mutex mutex_;
  std::deque<std::string> nonces_;
  std::deque<std::string> usedNonces_;  // single-use mode: nonces already accepted
};

}  // namespace fakecam
