/*
 * Decides whether a request's UsernameToken proves knowledge of the account's password. Check
 * pulls the token out with the soap lookups, parses its parts, then tests user, digest and time in
 * that order; the first failure is the Result. PasswordDigest supplies the expected digest, and
 * Name turns a Result into text. Nothing is kept between calls.
 */
#include "tools/camera-sim/fakecam/WsSecurityVerifier.h"

#include "tools/camera-sim/fakecam/CryptoText.h"
#include "tools/camera-sim/fakecam/SoapText.h"

namespace fakecam {

namespace {
constexpr const char* kDigestTypeSuffix = "#PasswordDigest";  // Type attribute of a digest password
}

std::string WsSecurityVerifier::PasswordDigest(const std::string& rawNonce, const std::string& created,
                                               const std::string& password) {
  return crypto::Base64Encode(crypto::Sha1(rawNonce + created + password));
}

WsSecurityVerifier::Result WsSecurityVerifier::Check(pugi::xml_node envelope, const std::string& user,
                                                     const std::string& password,
                                                     std::chrono::system_clock::time_point cameraNow,
                                                     std::chrono::seconds tolerance) {
  // Lookups go by local name, so the client's choice of prefixes doesn't matter. A missing Header
  // or Security yields an empty node and ends as NoToken.
  const pugi::xml_node token = soap::Child(soap::Child(soap::Child(envelope, "Header"), "Security"), "UsernameToken");
  if (!token) return Result::NoToken;
  const std::string username = soap::ChildText(token, "Username");
  const pugi::xml_node passwordNode = soap::Child(token, "Password");
  // A missing Password or Type reads as an empty string, too short for the digest suffix, and ends
  // as WrongPassword.
  const std::string type = passwordNode.attribute("Type").as_string();
  const std::string created = soap::ChildText(token, "Created");
  std::string nonce;
  // The nonce is hashed as decoded bytes, but Created as the text received: reformatting the
  // parsed time could change the digest.
  if (!crypto::Base64Decode(soap::ChildText(token, "Nonce"), nonce) || created.empty()) return Result::Malformed;
  std::chrono::system_clock::time_point createdTime;
  if (!soap::ParseIsoTime(created, createdTime)) return Result::Malformed;
  if (username != user) return Result::WrongUser;
  // Only digests are accepted: a camera does not take a clear-text password over plain HTTP.
  if (type.size() < std::char_traits<char>::length(kDigestTypeSuffix) ||
      type.compare(type.size() - std::char_traits<char>::length(kDigestTypeSuffix), std::string::npos,
                   kDigestTypeSuffix) != 0)
    return Result::WrongPassword;
  const std::string sent = passwordNode.text().as_string();
  if (!crypto::ConstantTimeEquals(sent, PasswordDigest(nonce, created, password))) return Result::WrongPassword;
  // Subtracting the earlier time keeps the distance non-negative, so clocks may differ either way.
  // With a 5 s tolerance, exactly 5 s passes and 6 s is Stale.
  const auto distance = createdTime > cameraNow ? createdTime - cameraNow : cameraNow - createdTime;
  if (distance > tolerance) return Result::Stale;
  return Result::Valid;
}

const char* WsSecurityVerifier::Name(Result result) {
  switch (result) {
    case Result::NoToken: return "no token";
    case Result::Valid: return "valid";
    case Result::WrongUser: return "wrong user";
    case Result::WrongPassword: return "wrong password";
    case Result::Malformed: return "malformed token";
    case Result::Stale: return "created time outside the camera clock's tolerance";
  }
  return "?";
}

}  // namespace fakecam
