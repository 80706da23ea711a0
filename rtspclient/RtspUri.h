// Splitting the user information out of an RTSP URI, so that credentials travel only in
// properties and never appear in a logged URI.
#pragma once

#include <string>
#include <string_view>

namespace rtspclient {

class RtspUri {
 public:
  // the URI with any "user[:password]@" replaced by "***@" (for logs)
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
  // offsets of the authority: [begin, end) after "scheme://"; false when there is no authority
  static bool Authority(std::string_view uri, size_t& begin, size_t& end);
};

}  // namespace rtspclient
