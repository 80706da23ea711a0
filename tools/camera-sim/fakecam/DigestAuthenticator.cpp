/*
 * Issues Digest and Basic challenges and checks the answers that clients send back.
 * DigestChallenge remembers the nonce it hands out, and VerifyDigest accepts an answer only for a
 * remembered nonce and only when the hash it computes from user, password, method and URI matches.
 * CheckDigest adds the single-use mode, in which a second right answer to a nonce is Stale instead
 * of Accepted. The two nonce lists share one mutex, while parsing and hashing run without it.
 */
#include "tools/camera-sim/fakecam/DigestAuthenticator.h"

#include <algorithm>
#include <cctype>

#include "tools/camera-sim/fakecam/CryptoText.h"

namespace fakecam {

namespace {
constexpr size_t kNonceBytes = 16;  // 128 random bits per nonce

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The space after the scheme is required, so "DigestX" does not pass, and callers may rely on the
// value being longer than the scheme name.
bool StartsWithScheme(const std::string& value, const std::string& scheme) {
  return value.size() > scheme.size() && Lower(value.substr(0, scheme.size())) == Lower(scheme) &&
         value[scheme.size()] == ' ';
}
}  // namespace

std::string DigestAuthenticator::DigestChallenge(bool stale) {
  const std::string nonce = crypto::RandomHex(kNonceBytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The oldest nonce goes first once more than 1024 are held; a late answer to it then fails
    // KnownNonce and is Refused, not Stale.
    nonces_.push_back(nonce);
    while (nonces_.size() > kRememberedNonces) nonces_.pop_front();
  }
  return std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" + nonce +
         "\", algorithm=MD5, stale=\"" + (stale ? "TRUE" : "FALSE") + "\"";
}

std::string DigestAuthenticator::BasicChallenge() { return std::string("Basic realm=\"") + kRealm + "\""; }

bool DigestAuthenticator::KnownNonce(const std::string& nonce) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(nonces_.begin(), nonces_.end(), nonce) != nonces_.end();
}

// Search and insertion happen under one lock, so of two simultaneous answers with the same nonce
// only one is told that it came first.
bool DigestAuthenticator::FirstUse(const std::string& nonce) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(usedNonces_.begin(), usedNonces_.end(), nonce) != usedNonces_.end()) return false;
  usedNonces_.push_back(nonce);
  while (usedNonces_.size() > kRememberedNonces) usedNonces_.pop_front();
  return true;
}

std::map<std::string, std::string> DigestAuthenticator::ParseParameters(const std::string& authorization) {
  std::map<std::string, std::string> params;
  // Reading starts at the first space, which skips the scheme; a value without a space has no
  // parameters.
  size_t pos = authorization.find(' ');
  if (pos == std::string::npos) return params;
  while (pos < authorization.size()) {
    while (pos < authorization.size() && (authorization[pos] == ' ' || authorization[pos] == ',')) ++pos;
    const size_t eq = authorization.find('=', pos);
    if (eq == std::string::npos) break;
    std::string name = Lower(authorization.substr(pos, eq - pos));
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    pos = eq + 1;
    std::string value;
    // Quoted values are read character by character because they may hold commas, as in
    // uri="/a,b", and a backslash makes the next character literal. An unclosed quote takes the
    // rest of the text and ends the outer loop.
    if (pos < authorization.size() && authorization[pos] == '"') {
      ++pos;
      while (pos < authorization.size() && authorization[pos] != '"') {
        if (authorization[pos] == '\\' && pos + 1 < authorization.size()) ++pos;
        value.push_back(authorization[pos++]);
      }
      ++pos;  // closing quote
    } else {
      const size_t end = authorization.find(',', pos);
      value = authorization.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      pos = end == std::string::npos ? authorization.size() : end;
    }
    params[name] = value;
  }
  return params;
}

bool DigestAuthenticator::VerifyDigest(const std::string& authorization, const std::string& method,
                                       const std::string& requestUri, const std::string& user,
                                       const std::string& password) {
  if (!StartsWithScheme(authorization, "Digest")) return false;
  auto params = ParseParameters(authorization);
  // This reference stays valid although later lookups insert empty strings for missing names,
  // because std::map does not move its elements.
  const std::string& nonce = params["nonce"];
  if (params["username"] != user || params["realm"] != kRealm || nonce.empty() || !KnownNonce(nonce)) return false;
  if (params["uri"] != requestUri) return false;
  const std::string algorithm = Lower(params["algorithm"]);
  if (!algorithm.empty() && algorithm != "md5") return false;
  const std::string ha1 = crypto::Md5Hex(user + ":" + kRealm + ":" + password);
  const std::string ha2 = crypto::Md5Hex(method + ":" + requestUri);
  std::string expected;
  const std::string& qop = params["qop"];
  if (qop == "auth") {
    if (params["nc"].empty() || params["cnonce"].empty()) return false;
    expected = crypto::Md5Hex(ha1 + ":" + nonce + ":" + params["nc"] + ":" + params["cnonce"] + ":auth:" + ha2);
  } else if (qop.empty()) {
    expected = crypto::Md5Hex(ha1 + ":" + nonce + ":" + ha2);  // RFC 2069 answer
  } else {
    return false;  // auth-int was not offered
  }
  return crypto::ConstantTimeEquals(Lower(params["response"]), expected);
}

DigestAuthenticator::Verdict DigestAuthenticator::CheckDigest(const std::string& authorization,
                                                              const std::string& method, const std::string& requestUri,
                                                              const std::string& user, const std::string& password,
                                                              bool singleUseNonces) {
  // The credentials are checked first, so a wrong password does not use up a nonce. Without
  // single-use mode FirstUse is not called at all.
  if (!VerifyDigest(authorization, method, requestUri, user, password)) return Verdict::Refused;
  if (!singleUseNonces || FirstUse(ParseParameters(authorization)["nonce"])) return Verdict::Accepted;
  return Verdict::Stale;
}

bool DigestAuthenticator::VerifyBasic(const std::string& authorization, const std::string& user,
                                      const std::string& password) {
  if (!StartsWithScheme(authorization, "Basic")) return false;
  std::string decoded;
  // The 6 characters skipped are "Basic" and the space that StartsWithScheme has just confirmed.
  if (!crypto::Base64Decode(authorization.substr(6), decoded)) return false;
  return crypto::ConstantTimeEquals(decoded, user + ":" + password);
}

}  // namespace fakecam
