// One SOAP POST over libcurl, whole body in one request, with the Authorization value the caller
// computed (libcurl answers no challenge itself); bounded by a time limit and cancellable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "onvifclient/OnvifDeviceContext.h"

namespace onvif {

class ConnectionPool;
class RequestCanceller;

struct SoapHttpRequest {
  std::string url;
  std::string action;       // SOAP action for the Content-Type parameter
  std::string contentType;  // set: sent as is instead of the SOAP content type (uploads)
  std::string body;
  std::string authorization;  // set: sent as the Authorization header (a Digest answer or Basic)
  long timeoutMs = 0;
  std::shared_ptr<RequestCanceller> canceller;
  std::shared_ptr<ConnectionPool> connections;  // set: the connection is taken from and left in it
};

struct SoapHttpResult {
  int error = 0;    // kErr* of the transfer; 0 when an HTTP reply arrived
  long status = 0;  // HTTP status of the final reply
  std::string body;
  std::vector<std::string> digestChallenges;  // values of the reply's WWW-Authenticate Digest headers
  bool challengeBasic = false;                // a WWW-Authenticate header offered Basic
  std::string location;                       // Location header of the last reply
  bool oversized = false;                     // the body passed kMaxReplyBytes
};

class SoapHttpClient {
 public:
  // Sends the request and waits for its reply; never throws.
  static SoapHttpResult Post(const SoapHttpRequest& request);
};

}  // namespace onvif
