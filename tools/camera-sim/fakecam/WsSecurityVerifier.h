// The camera's check of a WS-Security UsernameToken: PasswordDigest = Base64(SHA-1(nonce + Created +
// password)) for the one account, with Created within a tolerance of the camera's own clock.
#pragma once

#include <pugixml.hpp>

#include <chrono>
#include <string>

namespace fakecam {

class WsSecurityVerifier {
 public:
  enum class Result {
    NoToken,        // the envelope has no UsernameToken
    Valid,          // user, digest and Created time all good
    WrongUser,      // another user name
    WrongPassword,  // digest does not match (or a plain-text password was sent)
    Malformed,      // nonce not Base64, Created missing or unparsable
    Stale,          // Created too far from the camera clock
  };

  // Checks the UsernameToken of the envelope's Header/Security.
  static Result Check(pugi::xml_node envelope, const std::string& user, const std::string& password,
                      std::chrono::system_clock::time_point cameraNow, std::chrono::seconds tolerance);
  static const char* Name(Result result);
  // The PasswordDigest a client computes (for tests and for the camera's own check).
  static std::string PasswordDigest(const std::string& rawNonce, const std::string& created,
                                    const std::string& password);
};

}  // namespace fakecam
