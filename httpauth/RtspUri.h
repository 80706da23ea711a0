// Splitting the user information out of an RTSP URI, so that credentials travel only in
// properties and never appear in a logged URI.
#pragma once

#include <string>
#include <string_view>

namespace webapi {

class RtspUri {
 public:
  // the URI with any "user[:password]@" replaced by "***@" and the values of credential-like query
  // parameters by "***" (for logs)
  static std::string Redact(std::string_view uri);
  // the URI without its user information
  static std::string WithoutUserInfo(std::string_view uri);
  // the percent-decoded user and password of the user information; false when there is none
  static bool UserInfo(std::string_view uri, std::string& user, std::string& password);
  // the host part ("" when the URI has none); brackets of an IPv6 literal removed
  static std::string Host(std::string_view uri);
  // the port, or the RTSP default when the URI names none
  static int Port(std::string_view uri);

 private:
  // Offsets of the authority after "scheme://": [begin, end), with the host part from hostBegin
  // (begin when there is no user information, else one past the user information's "@").
  struct Authority {
    size_t begin = 0;
    size_t hostBegin = 0;
    size_t end = 0;
    bool HasUserInfo() const { return hostBegin != begin; }
  };
  // false when the text has no "scheme://"
  static bool FindAuthority(std::string_view uri, Authority& authority);
};

}  // namespace webapi
